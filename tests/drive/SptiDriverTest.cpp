/*
 * Runs the SPTI driver and its devices against three emulated drives, and once against the storage
 * layer of the host. The fixture scans first, and each test then opens devices by their index in
 * the sorted list: 0 is D:, 1 is E:, 2 is F:. Commands travel from the device through a storage
 * handle to the emulated drive, and the recording storage in between counts opens and open
 * handles. Those counters let the tests check handle lifetime, auto-close and locking, which the
 * return values alone would not show.
 */
#include "engine/drive/commands/SenseCode.h"
#include "engine/drive/transport/DriveLetterServices.h"
#include "engine/drive/transport/SPTIDevice.h"
#include "engine/drive/transport/SPTIDriver.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/drive/jobs/TaskList.h"
#include "tests/drive/SptiStorageFixture.h"
#include "tests/testkit/ScriptedCommandChannel.h"
#include "tests/testkit/PackedField.h"

#include <cstring>
#include <memory>
#include <string>

using namespace DrvLib;

namespace {

// Cuts each UTF-16 unit down to one char and stops at the zero unit, so it suits only
// zero-terminated ASCII text such as bus names.
std::string Narrow(const char16_t* units)
{
    std::string out;
    for (; *units; ++units)
        out += static_cast<char>(*units);
    return out;
}

} // namespace

// Starts every test with a finished scan of all three drives.
class SptiDriverTest : public EmulatedDrivesTest {
protected:
    void SetUp() override
    {
        // The base creates m_storage, so it has to run before the listing order is set, and the
        // order has to be set before Scan reads the list.
        EmulatedDrivesTest::SetUp();
        m_storage->reverseListing = true; // enumeration order F, E, D
        m_driver = KMakeRef<SPTIDriver>(&m_callbacks, *m_storage);
        ASSERT_TRUE(m_driver->Scan());
        ASSERT_EQ(m_driver->GetCount(), 3);
    }

    // CreateDevice hands out a raw pointer that the caller must delete; the unique_ptr takes that
    // over. The static_cast relies on this driver creating SPTIDevice objects.
    std::unique_ptr<SPTIDevice> Open(int index)
    {
        return std::unique_ptr<SPTIDevice>(static_cast<SPTIDevice*>(m_driver->CreateDevice(index)));
    }

    // Declared in the derived class, so it is released before the callbacks and the storage of the
    // base, which the driver was given by pointer and reference.
    DriverRef m_driver;
};

TEST_F(SptiDriverTest, ScanListsDrivesInLetterOrderWithInquiryAndAddresses)
{
    struct Expected {
        const char* drive;
        uint8_t port, target, lun;
        const char* product;
    };
    // Without a readable address, the target counts the drives in the
    // order they were found: E: before D:.
    const Expected expected[] = {
        {"D:", 255, 1, 0, "D RECORDER      "},
        {"E:", 255, 0, 0, "E RECORDER      "},
        {"F:", 1, 2, 0, "F RECORDER      "},
    };
    // F: is found first but has an address of its own, so it takes no number from the fallback
    // count; E: then gets 0 and D: gets 1.
    for (int i = 0; i < 3; ++i) {
        const DeviceDescriptor& d = m_driver->GetDescriptor(i);
        SCOPED_TRACE(expected[i].drive);
        EXPECT_EQ(Text(d.driveString), expected[i].drive);
        EXPECT_EQ(d.hostAdapter, expected[i].port);
        EXPECT_EQ(d.target, expected[i].target);
        EXPECT_EQ(d.lun, expected[i].lun);
        EXPECT_STREQ(d.product, expected[i].product);
    }
    const SptiDescriptor& f = static_cast<SPTIDriver&>(*m_driver).GetSptiDescriptor(2);
    EXPECT_STREQ(f.vendor, "FVENDOR ");
    EXPECT_STREQ(f.revision, "1.10");
    EXPECT_EQ(f.devicePath, Platform::EmulatedStorage::InterfacePathOf('F'));
    // The low five bits are the peripheral device type; the mask drops the qualifier above them.
    EXPECT_EQ(f.inquiry[0] & 0x1F, 5); // MMC device
    EXPECT_EQ(std::memcmp(f.inquiry + 8, "FVENDOR ", 8), 0);
    // The area is longer than the data checked above; its tail must be zeros rather than leftover
    // memory.
    for (int i = 56; i < SptiDescriptor::kInquiryAreaBytes; ++i)
        ASSERT_EQ(f.inquiry[i], 0) << i;

    KString log;
    // The runs of blanks come from the padded fields: vendor fills 8 characters and product 16,
    // each followed by one separator.
    EXPECT_EQ(Text(f.ToLogText(log)), "F: [1:2:0] FVENDOR  F RECORDER       1.10");
    EXPECT_EQ(m_driver->GetInterfaceMode(), kInterfaceSpti);

    // A second scan starts the fallback count afresh; every scan INQUIRY is
    // bounded to a few seconds and no handle is left open.
    ASSERT_TRUE(m_driver->Scan());
    // A count carried over from the first scan would give E: target 2 here.
    EXPECT_EQ(m_driver->GetDescriptor(1).target, 0);
    // Three drives times two scans, with one INQUIRY for each drive and scan.
    EXPECT_EQ(m_storage->inquiryTimeouts.size(), 6u);
    for (uint32_t seconds : m_storage->inquiryTimeouts)
        EXPECT_LE(seconds, 10u);
    EXPECT_EQ(m_storage->openHandles, 0);
}

TEST_F(SptiDriverTest, DevicesAnswerCommandsAndHoldTheirDriver)
{
    auto device = Open(2);
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->IsHandleOpen());
    KString letter;
    EXPECT_EQ(Text(device->GetDriveLetter(letter)), "F:");
    EXPECT_EQ(Text(m_driver->GetDriveString(device.get())), "F:");
    EXPECT_EQ(device->GetDriver(), m_driver.get());

    uint8_t inquiry[kInquiryBytes] = {};
    ASSERT_TRUE(device->Inquiry(inquiry));
    // The product name occupies 16 bytes from offset 16 of the INQUIRY data.
    EXPECT_EQ(std::memcmp(inquiry + 16, "F RECORDER      ", 16), 0);
    EXPECT_TRUE(device->TestUnitReady(5000));
    EXPECT_EQ(device->GetLastStatus().completion, kCompletionDone);
    EXPECT_EQ(device->GetMediumType(), MediumType::CDR);

    // A failing command: CHECK CONDITION with the drive's sense bytes.
    ScsiBuffer block(2048);
    EXPECT_FALSE(device->Read10(100000, 1, block));
    const StatusTriple status = device->GetLastStatus();
    EXPECT_EQ(status.completion, kCompletionError);
    EXPECT_EQ(status.hostAdapter, 0);
    EXPECT_EQ(status.target, 2);
    // The low four bits of byte 2 are the sense key; 0 would mean that no sense was reported.
    EXPECT_NE(device->GetSenseData()[2] & 0x0F, 0);

    // A device outlives the manager's reference to the driver.
    EXPECT_EQ(m_driver->UseCount(), 2);
    // A bare pointer that adds no reference. It stays valid only while the device holds the
    // driver, so it must not be used after device.reset().
    const Driver* held = device->GetDriver();
    m_driver.reset();
    EXPECT_EQ(held->UseCount(), 1);
    EXPECT_TRUE(device->TestUnitReady(5000));
    device.reset(); // drops the last reference

    // Another transport's device is not this driver's.
    ScriptedCommandChannel channel;
    TargetPhysicalDevice other(channel, MakeDescriptor("E:", "V", "P"));
    SPTIDriver fresh(&m_callbacks, *m_storage);
    // The foreign device has E: in its own descriptor, and still the answer is empty.
    EXPECT_TRUE(Text(fresh.GetDriveString(&other)).empty());
}

TEST_F(SptiDriverTest, AutoCloseOpensAndClosesPerCommand)
{
    auto device = Open(0);
    ASSERT_TRUE(device);
    device->SetAutoClose(true); // closes the open handle at once
    EXPECT_FALSE(device->IsHandleOpen());
    const int before = m_storage->opens;
    EXPECT_TRUE(device->TestUnitReady(5000));
    EXPECT_TRUE(device->TestUnitReady(5000));
    // Each of the two commands opened its own handle.
    EXPECT_EQ(m_storage->opens - before, 2);
    EXPECT_FALSE(device->IsHandleOpen());

    device->SetAutoClose(false);
    EXPECT_TRUE(device->TestUnitReady(5000));
    EXPECT_TRUE(device->TestUnitReady(5000));
    // One more open for two commands: the first opens the handle and the second finds it still
    // open.
    EXPECT_EQ(m_storage->opens - before, 3);
    EXPECT_TRUE(device->IsHandleOpen());
}

TEST_F(SptiDriverTest, AHandleThatCannotBeReopenedKeepsNoStaleSense)
{
    auto device = Open(0);
    ASSERT_TRUE(device);
    ScsiBuffer sector(2048);
    // Leaves real sense data behind, so that the later check can tell whether it was replaced.
    ASSERT_FALSE(device->Read10(0x7FFFFFF0, 1, sector));
    ASSERT_EQ(ErrorCodeFromDeviceSense(*device), ErrSenseLogicalBlockAddressOutOfRange);

    device->SetAutoClose(true);
    // Turning auto-close on has already closed the handle, so the next command must open one and
    // is refused.
    m_storage->refuseOpens = true;
    EXPECT_FALSE(device->TestUnitReady(5000));
    // Sense left over from the read would still report the address error here.
    EXPECT_EQ(ErrorCodeFromDeviceSense(*device), ErrCommandNotDelivered);
    EXPECT_EQ(device->GetLastStatus().completion, kCompletionError);
}

TEST_F(SptiDriverTest, ASecondExclusiveLockIsRefused)
{
    // Two devices on the same drive, each with its own handle, so the second competes with the
    // first for the lock.
    auto first = Open(1);
    auto second = Open(1);
    ASSERT_TRUE(first && second);
    TaskList tasks(false, false);
    EXPECT_EQ(first->BeginExclusiveUse(tasks), 0);
    EXPECT_EQ(second->BeginExclusiveUse(tasks), ErrDeviceLocked);
    EXPECT_EQ(first->EndExclusiveUse(tasks), 0);
    EXPECT_EQ(second->BeginExclusiveUse(tasks), 0);
    EXPECT_EQ(second->EndExclusiveUse(tasks), 0);

    // The lock is taken on the current handle, never on a new one.
    second->SetAutoClose(true);
    // The first device has released its lock by now, so this refusal comes from the second having
    // no open handle.
    EXPECT_EQ(second->BeginExclusiveUse(tasks), ErrDeviceLocked);
}

TEST_F(SptiDriverTest, DeviceInformationNamesTheBusAndTransferMode)
{
    struct Case {
        int index;
        const char* bus;
        int32_t mode;
    };
    // SATA has no name of its own but is ATA-like.
    const Case cases[] = {{0, "ATAPI", kAtaModePio}, {1, "", kAtaModeDma}, {2, "USB", kAtaModeNotAta}};
    for (const Case& c : cases) {
        auto device = Open(c.index);
        ASSERT_TRUE(device);
        auto info = std::make_unique<DeviceInformation>();
        // Filling with EEh exposes fields the call leaves untouched: the empty bus name of index 1
        // passes only if its terminating zero is really written.
        std::memset(info.get(), 0xEE, sizeof *info);
        EXPECT_TRUE(device->GetDeviceInformation(*info));
        SCOPED_TRACE(c.index);
        EXPECT_EQ(Narrow(info->connectionInterface), c.bus);
        EXPECT_EQ(FieldValue(info->ataTransferMode), c.mode);
    }

    // Without a volume behind the letter: no bus name, mode unknown.
    KString bus(u"kept");
    // No drive has the letter Q. The failed query must leave the caller's string as it was.
    EXPECT_FALSE(GetBusTypeName(*m_storage, u'Q', bus));
    EXPECT_EQ(Text(bus), "kept");
    EXPECT_EQ(GetAtaTransferMode(*m_storage, u'Q'), kAtaModeUnknown);
}

TEST_F(SptiDriverTest, MediaChangeNotificationGoesByDriveLetter)
{
    auto device = Open(2);
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->SetMediaChangeNotification(false));
    EXPECT_TRUE(device->SetMediaChangeNotification(true));
    EXPECT_TRUE(SetMediaChangeNotificationByLetter(*m_storage, KString(u"D:"), false));
    EXPECT_FALSE(SetMediaChangeNotificationByLetter(*m_storage, KString(u"Q:"), false));
    // The calls by letter closed whatever they opened for themselves.
    EXPECT_EQ(m_storage->openHandles, 1); // only the device's own
}

// Uses the storage layer of the host, so the number of drives is not fixed: the test passes with
// none and checks each one that is listed.
TEST(SptiLinuxBackendTest, MachineWithoutOpticalDrivesListsNothing)
{
    auto kernel = Platform::CreateStorageLayer(nullptr, nullptr);
    FakeCallBacks callbacks;
    auto driver = KMakeRef<SPTIDriver>(&callbacks, *kernel);
    EXPECT_TRUE(driver->Scan());
    // Real drives may exist on some machines; whatever is listed must be
    // complete and openable.
    for (int i = 0; i < driver->GetCount(); ++i) {
        EXPECT_EQ(driver->GetDescriptor(i).driveString.GetLength(), 2);
        // The caller owns the new device; deleting it at once also lets go of its reference to the
        // driver.
        delete driver->CreateDevice(i);
    }
}
