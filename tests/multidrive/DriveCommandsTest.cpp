// The command blocks the component sends, and the queries built on them.
#include "tests/multidrive/MultidriveKit.h"

#include "discformat/MmcOpcodes.h"
#include "tools/multidrive/DriveCommands.h"
#include "tools/multidrive/MediumQueries.h"

#include <cstring>
#include <functional>

using namespace Multidrive;
using namespace MultidriveTest;

namespace {

// Starts each test with one drive scanned and selected, and with its commands recorded. The drive
// can write every kind listed, so a test may change the medium without building another drive. The
// constructor uses EXPECT because the ASSERT macros return from the function and cannot be used in
// a constructor.
class CommandsTest : public ::testing::Test {
protected:
    explicit CommandsTest(const char* medium = "DVD+RW")
        : m_drives(std::string("[E:]\nwrites = CD-R CD-RW DVD-R DVD-RW DVD+R DVD+RW BD-R BD-RE\nmedium = ") + medium +
                       "\ncapacity = 4000\n",
                   true)
    {
        m_device.storage = &m_drives.Storage();
        EXPECT_TRUE(ScanDevices(m_device, false, "", ""));
        EXPECT_TRUE(SelectDeviceEntry(m_device, 0));
    }

    // The block of the last command sent.
    std::vector<uint8_t> LastCdb()
    {
        const auto cdbs = m_drives.Capture("E:")->Cdbs();
        // If nothing was sent the result is empty, and the comparison fails instead of reading the
        // back of an empty list.
        return cdbs.empty() ? std::vector<uint8_t>() : cdbs.back();
    }

    // Declared before the device because the device keeps a pointer into it; members are destroyed
    // in reverse order, so the storage outlives its user.
    Drives m_drives;
    TSCSIDevice m_device;
};

} // namespace

TEST_F(CommandsTest, EachCommandSendsItsBlock)
{
    uint8_t buffer[2048] = {};
    // The four-byte header announces 8 bytes of descriptor, and the rest of the array supplies
    // them as zeros: 12 bytes in all, the length passed along.
    const uint8_t formatList[12] = {0x00, 0x82, 0x00, 0x08};
    struct Case {
        const char* name;
        std::function<void(TSCSIDevice&)> send;
        // Numbers in the blocks are big-endian. Address 0x01020304 fills bytes 2 to 5 as 1, 2, 3,
        // 4, and speed 1385 is 0x0569, hence 05 69. A speed of 0 is sent as FF FF, the maximum. In
        // ModeSense10 the flag adds 0x80 to page 0x2A, giving 0xAA, which asks for the default
        // values instead of the current ones.
        std::vector<uint8_t> cdb;
    } cases[] = {
        {"TestUnitReady", [](TSCSIDevice& d) { TestUnitReady(d); }, {0x00, 0, 0, 0, 0, 0}},
        {"Rezero", [](TSCSIDevice& d) { Rezero(d); }, {0x01, 0, 0, 0, 0, 0}},
        {"FormatUnit", [&](TSCSIDevice& d) { FormatUnit(d, 0x11, formatList, 12); }, {0x04, 0x11, 0, 0, 0, 0}},
        {"Inquiry", [](TSCSIDevice& d) { Inquiry(d); }, {0x12, 0, 0, 0, 64, 0}},
        {"LoadMedium", [](TSCSIDevice& d) { LoadMedium(d, true); }, {0x1B, 1, 0, 0, 3, 0}},
        {"EjectMedium", [](TSCSIDevice& d) { EjectMedium(d, false); }, {0x1B, 0, 0, 0, 2, 0}},
        {"AllowRemoval", [](TSCSIDevice& d) { AllowRemoval(d); }, {0x1E, 0, 0, 0, 0, 0}},
        {"ReadFormatCapacities", [](TSCSIDevice& d) { ReadFormatCapacities(d); }, {0x23, 0, 0, 0, 0, 0, 0, 0, 124, 0}},
        {"Read10", [&](TSCSIDevice& d) { Read10(d, 0x01020304, 1, buffer); }, {0x28, 0, 1, 2, 3, 4, 0, 0, 1, 0}},
        {"Write10", [&](TSCSIDevice& d) { Write10(d, 0x10, 1, 2048, buffer); }, {0x2A, 0, 0, 0, 0, 0x10, 0, 0, 1, 0}},
        {"SyncCache", [](TSCSIDevice& d) { SyncCache(d, true); }, {0x35, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"ReadTOC", [&](TSCSIDevice& d) { ReadTOC(d, 4, 0, 30, buffer, true); }, {0x43, 2, 4, 0, 0, 0, 0, 0, 30, 0}},
        {"GetConfiguration",
         [&](TSCSIDevice& d) { GetConfiguration(d, buffer, 112, 0x002A); },
         {0x46, 2, 0x00, 0x2A, 0, 0, 0, 0, 112, 0}},
        {"ReadDiscState", [&](TSCSIDevice& d) { ReadDiscState(d, buffer, 42); }, {0x51, 0, 0, 0, 0, 0, 0, 0, 42, 0}},
        {"ReadTrackInformation",
         [](TSCSIDevice& d) { ReadTrackInformation(d, 7); },
         {0x52, 1, 0, 0, 0, 7, 0, 0, 38, 0}},
        {"ReserveTrack", [](TSCSIDevice& d) { ReserveTrack(d, 0x01020304); }, {0x53, 0, 0, 0, 0, 1, 2, 3, 4, 0}},
        {"ModeSense10",
         [&](TSCSIDevice& d) { ModeSense10(d, buffer, 128, true, 0x2A); },
         {0x5A, 0, 0xAA, 0, 0, 0, 0, 0, 128, 0}},
        {"CloseTrackSession",
         [](TSCSIDevice& d) { CloseTrackSession(d, true, 2, 0, 0, 255); },
         {0x5B, 1, 2, 0, 0, 255, 0, 0, 0, 0}},
        {"CloseTrackOrSession",
         [](TSCSIDevice& d) { CloseTrackOrSession(d, false, false); },
         {0x5B, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
        {"ReadBufferCapacity", [](TSCSIDevice& d) { ReadBufferCapacity(d); }, {0x5C, 0, 0, 0, 0, 0, 0, 0, 32, 0}},
        {"Blank", [](TSCSIDevice& d) { Blank(d, true); }, {0xA1, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"SetStreaming",
         [](TSCSIDevice& d) { SetStreamingPerformance(d, 1000, 1385, 2770); },
         {0xB6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 28, 0}},
        {"SetCDSpeed maximum",
         [](TSCSIDevice& d) { SetCDSpeed(d, 0, 0); },
         {0xBB, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
        {"SetCDSpeed",
         [](TSCSIDevice& d) { SetCDSpeed(d, 1385, 0); },
         {0xBB, 1, 0x05, 0x69, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
        {"SendDVDRTimestamp",
         [](TSCSIDevice& d) { SendDVDRTimestamp(d, std::chrono::system_clock::now()); },
         {0xBF, 0, 0, 0, 0, 0, 0, 0x0F, 0, 22, 0, 0}},
    };
    for (const Case& c : cases) {
        c.send(m_device);
        // The helpers' results are ignored, as only the bytes sent matter here. If a helper sends
        // more than one command, this compares the last one.
        EXPECT_EQ(LastCdb(), c.cdb) << c.name;
    }
}

TEST_F(CommandsTest, WriteParametersFollowTheMedium)
{
    struct Case {
        TMedium medium;
        bool keepOpen;
        // 0x40 is the underrun bit, 0x20 marks the link size as valid, and the low digit is the
        // write type. So 0x60 has both bits with type 0, 0x41 has no valid link size and type 1,
        // and the dual-layer 0x22 goes without underrun protection.
        uint8_t writeTypeByte; // with the link-size-valid and underrun-free bits
        // The top two bits tell whether a further session may follow. CD-R gives 0xC4 when kept
        // open and 0x04 when closed, but DVD-R gives 0xE5 either way, so the wish to keep a disc
        // open does not change the byte for every medium.
        uint8_t trackModeByte;
        uint8_t linkSize;
        uint8_t packetSize;
    } cases[] = {
        {mtDVDR, false, 0x60, 0xE5, 16, 16},     {mtDVDR, true, 0x60, 0xE5, 16, 16},
        {mtDVDPLUSR, false, 0x62, 0x04, 0, 0},   {mtDVDPLUSR, true, 0x62, 0xE4, 16, 16},
        {mtDVDPLUSRW, false, 0x62, 0x04, 16, 0}, {mtDVDPLUSRDL, true, 0x22, 0xC4, 0, 0},
        {mtDVDRWSR, false, 0x60, 0xC5, 16, 16},  {mtCDR, true, 0x41, 0xC4, 0, 0},
        {mtCDR, false, 0x41, 0x04, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.medium) + (c.keepOpen ? " open" : " closed"));
        ASSERT_TRUE(SetWriteParameters(m_device, false, true, c.medium, c.keepOpen));
        const std::vector<uint8_t> sent = m_drives.Capture("E:")->LastOut();
        // An 8-byte mode parameter header comes before the page, and the checks below read the
        // page up to byte 15.
        ASSERT_GE(sent.size(), 8u + 16u);
        const uint8_t* page = sent.data() + 8;
        EXPECT_EQ(page[0], 0x05);
        EXPECT_EQ(page[2], c.writeTypeByte);
        EXPECT_EQ(page[3], c.trackModeByte);
        EXPECT_EQ(page[4], 0x08);
        EXPECT_EQ(page[5], c.linkSize);
        EXPECT_EQ(page[13], c.packetSize);
        // The pause length is a big-endian pair: 150 frames are two seconds at 75 frames a second.
        EXPECT_EQ(page[14] << 8 | page[15], 150);
    }
}

TEST_F(CommandsTest, TheMediumTypeComesFromTheProfileOrTheFallbacks)
{
    auto recorder = m_drives.Recorder("E:");
    struct Case {
        const char* medium;
        // With GET CONFIGURATION rejected there is no profile to read, so the type has to come
        // from the other queries; both CD cases take that way.
        bool rejectConfiguration;
        TMedium expected;
    } cases[] = {
        {"DVD-RW", false, mtDVDRWSR}, {"DVD-RW-RO", false, mtDVDRWRO}, {"BD-RE", false, mtBDRE},
        {"DVD+R", false, mtDVDPLUSR}, {"CD-RW", true, mtCDRW},         {"CD-R", true, mtCDR},
        {"none", false, mtUNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.medium);
        Platform::MediumKind kind{};
        ASSERT_TRUE(Platform::MediumKindFromName(c.medium, kind));
        std::string error;
        ASSERT_TRUE(recorder->ChangeMedium(kind, "", Platform::MediumState::Blank, 4000, error)) << error;
        TestUnitReady(m_device); // takes the medium change
        // The rejection is set to last for ever, so without this the one made for a CD case would
        // still be active in the next round.
        recorder->Faults().Clear();
        if (c.rejectConfiguration)
            recorder->Faults().FailCommand(Mmc::GetConfiguration, {0x05, 0x20, 0x00}, Platform::kForever);
        // With no disc in the drive the answer is mtUNKNOWN, not the type of the disc that was
        // there before.
        EXPECT_EQ(GetMediumType(m_device), c.expected);
    }
}

TEST_F(CommandsTest, CapabilitiesAndSizesOfAFormattedDisc)
{
    ASSERT_TRUE(ReadCapabilities(m_device));
    EXPECT_TRUE(m_device.dc.Write_DVDPLUSRW);
    EXPECT_TRUE(m_device.dc.Write_BDRE);
    EXPECT_GT(m_device.ModePage2A.DeviceMaxWriteSpeed, 0);
    EXPECT_EQ(MaximumWriteSpeed(m_device), m_device.MaxWriteSpeed);

    // A volume of 1,000 blocks on the disc leaves the rest free.
    std::vector<uint8_t> descriptor(2048, 0);
    // A minimal primary volume descriptor: type 1, the mark CD001, and the volume size in
    // little-endian order from byte 80. 1000 is 0x03E8, so the bytes are E8 and 03.
    descriptor[0] = 1;
    std::memcpy(descriptor.data() + 1, "CD001", 5);
    descriptor[80] = 1000 & 0xFF;
    descriptor[81] = 1000 >> 8;
    // ISO 9660 puts its first volume descriptor in sector 16, which is where the size is looked
    // up.
    ASSERT_TRUE(Write10(m_device, 16, 1, 2048, descriptor.data()));
    EXPECT_EQ(ISOVolumeSize(m_device), 1000u);
    // The free space follows from the size the volume claims, not from what was written: one
    // sector was sent to the disc, yet 1000 count as used.
    EXPECT_EQ(FreeBlocksOnDisc(m_device), TotalBlocksOnDisc(m_device) - 1000);
}
