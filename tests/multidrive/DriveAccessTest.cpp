// Finding drives, selecting one and sending it commands: through the
// storage layer's pass-through and through an ASPI layer loaded by name.
#include "tests/multidrive/MultidriveKit.h"

#include "discformat/MmcOpcodes.h"
#include "tests/aspilayer/TestAspiLayerSetup.h"
#include "tools/multidrive/DriveCommands.h"
#include "tools/multidrive/MediumQueries.h"

#include <cstring>
#include <dlfcn.h>
#include <sstream>

using namespace Multidrive;
using namespace MultidriveTest;

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    // getline removes only the line feed, so a carriage return stays at the end of each line; the
    // expected texts below include it.
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Hex bytes between "| " and the closing "aa:bb" of a log line.
size_t LoggedDataBytes(const std::string& line)
{
    const size_t bar = line.find("| ");
    const size_t sense = line.rfind(':');
    // SIZE_MAX can equal neither of the expected counts, so a line without the separators fails
    // the test instead of passing as one without data.
    if (bar == std::string::npos || sense == std::string::npos || sense < bar)
        return SIZE_MAX;
    // The data ends two digits before the colon and each byte takes three characters, two digits
    // and a space. In "| 5a 5a 00:00" the bar is at 0 and the colon at 10, which gives (10 - 2 -
    // 2) / 3 = 2.
    return (sense - 2 - (bar + 2)) / 3;
}

} // namespace

TEST(DriveAccess, DrivesWithAnAddressComeFirstAndOneWithoutFollowsOnTheNextAdapter)
{
    Drives drives("[D:]\nvendor = ACME\nproduct = FAST WRITER\nrevision = 2.10\naddress = 1:0:3:0\nmedium = none\n"
                  "[E:]\nvendor = ACME\nproduct = SLOW WRITER\nrevision = 1.00\naddress = none\nmedium = none\n"
                  "[F:]\nvendor = BETA\nproduct = BD WRITER\nrevision = 3.00\naddress = 2:0:1:0\nmedium = none\n");
    TSCSIDevice d;
    d.storage = &drives.Storage();
    ASSERT_TRUE(ScanDevices(d, false, "", ""));
    ASSERT_EQ(d.NoOfDevices, 3);
    // Vendor, product and revision are padded with spaces to 8, 16 and 4 characters, each followed
    // by one more space, so the blanks in these texts are part of the format.
    EXPECT_STREQ(DeviceName(d, 0), "D: ACME     FAST WRITER      2.10 ");
    EXPECT_STREQ(DeviceName(d, 1), "F: BETA     BD WRITER        3.00 ");
    // E has no address of its own. It is listed after F and gets adapter 3, one past the highest
    // adapter in use (2), with target and unit 0; here only this entry shows the address before
    // its letter.
    EXPECT_STREQ(DeviceName(d, 2), "3:0:0,E: ACME     SLOW WRITER      1.00 ");
    EXPECT_EQ(DeviceName(d, 3), nullptr);
    EXPECT_EQ(d.Devices[0].haId, 1);
    EXPECT_EQ(d.Devices[0].target, 3);
    EXPECT_EQ(d.Devices[2].haId, 3);
    EXPECT_TRUE(d.UsingSPTI);

    ASSERT_TRUE(SelectDeviceEntry(d, 2));
    EXPECT_EQ(d.DriveLetter, 'E');
    EXPECT_STREQ(d.ProductID, "SLOW WRITER     ");
    // A selection that fails does not keep the previous one: entry 2 was selected, and afterwards
    // no adapter is. A caller must select again before sending commands.
    EXPECT_FALSE(SelectDeviceEntry(d, 3));
    EXPECT_EQ(d.HaID, kNoSelection);
}

TEST(DriveAccess, CommandsBeforeASelectionSendNothing)
{
    Drives drives("[E:]\nmedium = none\n", true);
    TSCSIDevice d;
    d.storage = &drives.Storage();
    ASSERT_TRUE(ScanDevices(d, false, "", ""));
    // Emptied after the scan, so that a block found at the end can only come from the call under
    // test.
    drives.Capture("E:")->Clear();
    // A marker in the sense data: a command refused for want of a selection must leave the last
    // sense result as it was.
    d.LastSenseInfo.AddSenseCode = 0x3A;
    TCommandBlock block{};
    block.SRB_CDBLen = 6;
    EXPECT_EQ(ExecSCSICommand(d, block), kBlockError);
    EXPECT_EQ(d.LastSenseInfo.AddSenseCode, 0x3A);
    EXPECT_TRUE(drives.Capture("E:")->Cdbs().empty());
}

TEST(DriveAccess, WithoutAnAspiLayerTheAspiScanFindsNothing)
{
    Drives drives("[E:]\nmedium = none\n");
    TSCSIDevice d;
    d.storage = &drives.Storage();
    // The storage layer does have a drive here, yet the scan does not fall back on it when the
    // ASPI layer cannot be loaded; it fails with an empty list.
    EXPECT_FALSE(ScanDevices(d, true, drives.Dir().File("NOSUCH.DLL"), ""));
    EXPECT_EQ(d.NoOfDevices, 0);
    EXPECT_FALSE(ScanDevices(d, true, drives.Dir().File("drives.txt"), ""));
    EXPECT_EQ(d.NoOfDevices, 0);
}

TEST(DriveAccess, TheCommandLogShowsEachCommandWithAtMostAHundredDataBytes)
{
    Drives drives("[E:]\nwrites = DVD+RW\nmedium = DVD+RW\ncapacity = 4000\n");
    TSCSIDevice d;
    d.storage = &drives.Storage();
    const std::string log = drives.Dir().File("commands.log");
    ASSERT_TRUE(ScanDevices(d, false, "", log));
    ASSERT_TRUE(SelectDeviceEntry(d, 0));
    // One sector is far more than the hundred bytes the log shows, so the cut is exercised.
    std::vector<uint8_t> sector(2048, 0x5A);
    ASSERT_TRUE(Write10(d, 0, 1, 2048, sector.data()));
    ASSERT_TRUE(TestUnitReady(d));
    CloseDriveHandle(d);

    const auto lines = Lines(TempDir::Read(log));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "GetHavlVersion\r");
    // Counting from the end keeps the test independent of how many commands the scan and the
    // selection logged before these two.
    const std::string& write = lines[lines.size() - 2];
    const std::string& ready = lines.back();
    EXPECT_NE(write.find(" WRITE (10)             (2a) {50:0a} - "), std::string::npos) << write;
    // 00800 is the transfer length in hexadecimal, 2048 bytes, given in full although the data is
    // cut. The 01 is byte 8 of the block, the low byte of the block count.
    EXPECT_NE(write.find("<01> [00800] 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 | 5a 5a"), std::string::npos)
        << write;
    EXPECT_EQ(LoggedDataBytes(write), 100u) << write;
    EXPECT_EQ(LoggedDataBytes(ready), 0u) << ready;
    EXPECT_EQ(ready.substr(ready.size() - 11), "| 00:00, 0\r") << ready;
}

namespace {

// Callback through which the test ASPI layer reaches an emulated recorder; the context is the
// recorder itself. Direction 1 reads from the drive, 2 writes to it, and other values move no
// data. It returns the SCSI status, or -1 with the sense buffer untouched if the command was not
// delivered. The sense buffer must hold kSenseBytes.
int ExecuteOnRecorder(void* context, const uint8_t* cdb, uint8_t cdbLength, int direction, uint8_t* data,
                      uint32_t length, uint8_t* sense)
{
    auto* target = static_cast<Platform::IScsiTarget*>(context);
    Platform::PassThroughRequest request;
    request.cdb = cdb;
    request.cdbLength = cdbLength;
    request.direction = direction == 1   ? Platform::DataDirection::In
                        : direction == 2 ? Platform::DataDirection::Out
                                         : Platform::DataDirection::None;
    request.data = data;
    request.dataLength = length;
    const Platform::PassThroughResult result = target->Execute(request);
    if (!result.delivered)
        return -1;
    std::memcpy(sense, result.sense, Platform::kSenseBytes);
    return result.scsiStatus;
}

} // namespace

TEST(DriveAccess, AnAspiLayerLoadedByNameListsAndDrivesTheRecorders)
{
    Drives drives("[E:]\nwrites = DVD+R\nmedium = DVD+R\ncapacity = 4000\naddress = 0:0:2:0\n"
                  "[F:]\nwrites = CD-R\nmedium = CD-RW\ncapacity = 4000\naddress = 0:0:5:0\n");
    // Opening the same library again by the same path yields the instance already loaded, so the
    // units configured here are the ones the component finds when it loads the layer.
    void* layer = ::dlopen(KORVANE_TEST_ASPI_LAYER, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(layer, nullptr) << ::dlerror();
    auto configure = reinterpret_cast<TestAspiConfigureEntry>(::dlsym(layer, "TestAspiConfigure"));
    ASSERT_NE(configure, nullptr);
    // The fourth value is the drive letter counted from A as 0, so 4 is E. 0x80 stands for no
    // letter and forces the lookup by address for F. The recorder pointers are borrowed, so the
    // drives must outlive their use by the layer.
    const TestAspiUnit units[] = {
        {0, 2, 0, 4, drives.Storage().Recorder("E:").get(), ExecuteOnRecorder},
        {0, 5, 0, 0x80, drives.Storage().Recorder("F:").get(), ExecuteOnRecorder},
    };
    const TestAspiSetup setup{0x01, 1, units, 2};
    configure(&setup);

    QueueOwner owner;
    FastWaits waits;
    THavlockPro component(&owner, &drives.Storage(), &waits);
    ASSERT_TRUE(component.InitializeASPI(true, KORVANE_TEST_ASPI_LAYER, ""));
    ASSERT_EQ(component.DeviceCount(), 2);
    // The layer names E's letter itself; F's is found by its address.
    EXPECT_EQ(component.GetDeviceName(0), "0:2:0,E: KORVANE  SOFT RECORDER    1.00 ");
    EXPECT_EQ(component.GetDeviceName(1), "0:5:0,F: KORVANE  SOFT RECORDER    1.00 ");

    ASSERT_TRUE(component.SelectDevice(0));
    // 40 whole sectors and 100 bytes: the burn has to fill up a 41st sector with zeros.
    const std::string iso = drives.Dir().Write("image.iso", std::string(40 * 2048 + 100, 'a'));
    std::optional<bool> failed;
    component.OnWriteDone = [&failed](const void*, uint8_t, bool writeFailed) { failed = writeFailed; };
    ASSERT_TRUE(component.BurnISOImage(iso));
    ASSERT_TRUE(owner.RunMessages(1));
    EXPECT_EQ(failed, std::optional<bool>(false));
    std::string expected(40 * 2048 + 100, 'a');
    expected.resize(41 * 2048, '\0');
    EXPECT_EQ(drives.DiscBytes("E:").substr(0, expected.size()), expected);

    // The layer must let go of the units before the array and the recorders they point to are
    // destroyed, and this has to come before dlclose because configure points into the library.
    const TestAspiSetup none{0x01, 1, nullptr, 0};
    configure(&none);
    ::dlclose(layer);
}
