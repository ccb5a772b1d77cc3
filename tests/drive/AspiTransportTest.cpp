#include "engine/drive/transport/ASPIDevice.h"
#include "engine/drive/transport/ASPIDriver.h"
#include "engine/drive/transport/AspiErrorText.h"
#include "engine/drive/transport/SPTIDevice.h"
#include "engine/drive/transport/SPTIDriver.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/logging/KLogger.h"
#include "engine/support/time/KManualClock.h"
#include "platform/recorder/SoftwareRecorder.h"
#include "tests/aspilayer/TestAspiLayerSetup.h"
#include "tests/drive/DriveTestLog.h"
#include "tests/drive/SptiStorageFixture.h"
#include "tests/testkit/PackedField.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace DrvLib;

namespace {

// Sends a command of the stand-in layer to an emulated recorder.
int ExecuteOnTarget(void* context, const uint8_t* cdb, uint8_t cdbLength, int direction, uint8_t* data, uint32_t length,
                    uint8_t* sense)
{
    Platform::PassThroughRequest request;
    request.cdb = cdb;
    request.cdbLength = cdbLength;
    // The layer's direction code is 1 for data from the unit and 2 for data to it; other values
    // become a command without data.
    request.direction = direction == 1   ? Platform::DataDirection::In
                        : direction == 2 ? Platform::DataDirection::Out
                                         : Platform::DataDirection::None;
    request.data = data;
    request.dataLength = length;
    request.timeoutSeconds = 10;
    const auto result = static_cast<Platform::IScsiTarget*>(context)->Execute(request);
    // An undelivered command has no SCSI status, so it gives -1 and leaves the caller's sense
    // bytes as they were.
    if (!result.delivered)
        return -1;
    // The cap keeps a longer sense answer inside the caller's kAspiSenseBytes; a shorter one
    // leaves the rest of that area untouched.
    std::memcpy(sense, result.sense, std::min<size_t>(result.senseLength, kAspiSenseBytes));
    return result.scsiStatus;
}

// Answers every INQUIRY with peripheral byte 25h (a CD/DVD unit that is
// not connected).
int DisconnectedUnit(void*, const uint8_t*, uint8_t, int, uint8_t* data, uint32_t length, uint8_t*)
{
    // 25h is 001 00101 in binary: qualifier 1 in the top three bits, device type 5 below. The
    // command itself is not looked at, and the test on data and length covers commands that
    // transfer nothing.
    if (data && length)
        data[0] = 0x25;
    return 0;
}

} // namespace

class AspiTransportTest : public EmulatedDrivesTest {
protected:
    void TearDown() override
    {
        // Drivers and devices are locals of the test bodies, so they are gone before the modules
        // are closed here. Each handle stored by InstallLayer is closed once.
        for (void* module : m_modules)
            ::dlclose(module);
    }

    // Puts the stand-in layer into the test folder as `name` and sets it up.
    void InstallLayer(const char* name, uint8_t supportStatus = kAspiReady, uint8_t adapters = 2)
    {
        // The layer is stored under its mapped name, for example WNASPI32.DLL as libwnaspi32.so.
        // Copying onto an existing file throws, so a test can install each name only once.
        const std::string path = m_dir.File(AspiLayerFileName(name));
        std::filesystem::copy_file(KORVANE_TEST_ASPI_LAYER, path);
        // Each copy is a separate file and so a module with its own state, and RTLD_LOCAL keeps
        // their equal symbol names apart. Opening the same file again while this handle is held
        // gives the same module, which is how settings made here reach a later opener.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(module) << ::dlerror();
        m_modules.push_back(module);
        m_hold = reinterpret_cast<TestAspiHoldEntry>(::dlsym(module, "TestAspiHold"));
        m_pending = reinterpret_cast<TestAspiPendingEntry>(::dlsym(module, "TestAspiPending"));
        // D: and E: answer disk information with their letters; F: is found
        // through the volumes' SCSI addresses.
        m_units = {
            {0, 0, 0, 3, m_emulated->Recorder("D:").get(), &ExecuteOnTarget},
            {0, 1, 0, 4, m_emulated->Recorder("E:").get(), &ExecuteOnTarget},
            {0, 3, 1, kAspiNoDriveLetter, nullptr, &DisconnectedUnit},
            {1, 2, 0, kAspiNoDriveLetter, m_emulated->Recorder("F:").get(), &ExecuteOnTarget},
        };
        // The setup carries a pointer to the unit table, not the rows, so the table is a member
        // that lasts through the test body. In the rows the fourth number is the drive letter
        // counted from A: as 0, so 3 means D: and 4 means E:.
        const TestAspiSetup setup{supportStatus, adapters, m_units.data(), uint32_t(m_units.size())};
        reinterpret_cast<TestAspiConfigureEntry>(::dlsym(module, "TestAspiConfigure"))(&setup);
    }

    // Searches the test folder only, so a layer must have been installed by InstallLayer to be
    // found. The result is empty on failure, and the reason goes to `failure` if the caller passed
    // one.
    DriverRef Create(int mode, KString* failure = nullptr)
    {
        return ASPIDriver::Create(&m_callbacks, mode, *m_storage, {m_dir.Path().string()}, failure);
    }

    // Called with 1 it makes the layer keep requests unfinished, with 0 it lets them complete.
    // This pointer and m_pending refer to the module installed last.
    TestAspiHoldEntry m_hold = nullptr;
    TestAspiPendingEntry m_pending = nullptr;

private:
    std::vector<TestAspiUnit> m_units;
    std::vector<void*> m_modules;
};

// With an empty folder creation fails; with ASAPI.DLL as the only layer, the ASPI mode settles for
// it. The Frog mode then still finds nothing in the same folder.
TEST_F(AspiTransportTest, LayersAreTriedByNameInTheModesOrder)
{
    KString failure;
    EXPECT_FALSE(Create(kInterfaceAspi, &failure));
    EXPECT_EQ(Text(failure), "ASPI library not found!");

    InstallLayer("ASAPI.DLL");
    auto driver = Create(kInterfaceAspi);
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->GetInterfaceMode(), kInterfaceAspi);
    EXPECT_STREQ(static_cast<ASPIDriver&>(*driver).Layer().Name(), "ASAPI.DLL");

    // Mode 2 takes only its own layer.
    EXPECT_FALSE(Create(kInterfaceFrogAspi, &failure));
    EXPECT_EQ(Text(failure), "ASPI library not found!");
}

// A layer that is found but not ready gives another text than a missing one. The FROGASPI copy is
// still in the folder in the second half, yet the ASPI mode reports the state of WNASPI32.
TEST_F(AspiTransportTest, ALayerThatIsNotReadyGivesNoDriver)
{
    KString failure;
    InstallLayer("FROGASPI.DLL", kAspiNoAdapters);
    EXPECT_FALSE(Create(kInterfaceFrogAspi, &failure));
    EXPECT_EQ(Text(failure), "No host adapters found");

    InstallLayer("WNASPI32.DLL", 0x02);
    EXPECT_FALSE(Create(kInterfaceAspi, &failure));
    EXPECT_EQ(Text(failure), "Error initializing ASPI library");
}

TEST_F(AspiTransportTest, ScanProbesEveryAddressAndFindsLetters)
{
    InstallLayer("WNASPI32.DLL");
    auto driver = Create(kInterfaceAspi);
    ASSERT_TRUE(driver);
    ASSERT_TRUE(driver->Scan());
    ASSERT_EQ(driver->GetCount(), 3); // the unit answering 25h is left out
    struct Expected {
        const char* drive;
        uint8_t ha, target;
        const char* product;
    };
    // The rows are in scan order, by adapter and then by target. The layer gives no letter for the
    // unit at 1,2,0, so "F:" can only come from matching that address to a volume. Product names
    // are 16 characters, padded with spaces.
    const Expected expected[] = {
        {"D:", 0, 0, "D RECORDER      "}, {"E:", 0, 1, "E RECORDER      "}, {"F:", 1, 2, "F RECORDER      "}};
    for (int i = 0; i < 3; ++i) {
        const DeviceDescriptor& d = driver->GetDescriptor(i);
        SCOPED_TRACE(expected[i].drive);
        EXPECT_EQ(Text(d.driveString), expected[i].drive);
        EXPECT_EQ(d.hostAdapter, expected[i].ha);
        EXPECT_EQ(d.target, expected[i].target);
        EXPECT_EQ(d.lun, 0);
        EXPECT_STREQ(d.product, expected[i].product);
    }
    // Valid indexes are 0 to 2; the count itself is already out of range and gives null.
    EXPECT_EQ(driver->CreateDevice(3), nullptr);

    // No adapters answering: an empty list, and still a successful scan.
    InstallLayer("FROGASPI.DLL", kAspiReady, 0);
    auto frog = Create(kInterfaceFrogAspi);
    ASSERT_TRUE(frog);
    EXPECT_TRUE(frog->Scan());
    EXPECT_EQ(frog->GetCount(), 0);
}

TEST_F(AspiTransportTest, CommandsAnswerAsThroughPassThrough)
{
    InstallLayer("WNASPI32.DLL");
    auto aspi = Create(kInterfaceAspi);
    ASSERT_TRUE(aspi && aspi->Scan());
    DriverRef spti = KMakeRef<SPTIDriver>(&m_callbacks, *m_storage);
    ASSERT_TRUE(spti->Scan());
    ASSERT_EQ(aspi->GetCount(), spti->GetCount());

    for (int i = 0; i < spti->GetCount(); ++i) {
        // CreateDevice returns a bare pointer that the caller must delete, hence the unique_ptr
        // around each result.
        std::unique_ptr<MMDevice> a(aspi->CreateDevice(i));
        std::unique_ptr<MMDevice> s(spti->CreateDevice(i));
        ASSERT_TRUE(a && s);
        SCOPED_TRACE(Text(s->GetDescriptor().driveString));
        KString letter;
        EXPECT_EQ(Text(a->GetDriveLetter(letter)), Text(s->GetDescriptor().driveString));

        uint8_t inquiryA[kInquiryBytes] = {}, inquiryS[kInquiryBytes] = {};
        EXPECT_TRUE(a->Inquiry(inquiryA));
        EXPECT_TRUE(s->Inquiry(inquiryS));
        EXPECT_EQ(std::memcmp(inquiryA, inquiryS, kInquiryBytes), 0);
        // Taken before the next call on this device, because a later command would replace the
        // last status.
        const StatusTriple done = a->GetLastStatus();
        EXPECT_EQ(done.completion, kAspiCompleted);
        EXPECT_EQ(a->GetMediumType(), s->GetMediumType());

        uint8_t discA[kDiscInformationBytes] = {}, discS[kDiscInformationBytes] = {};
        // Only equal outcomes are required here, not success. The zeroed buffers keep the
        // comparison below meaningful if neither call fills them.
        EXPECT_EQ(a->ReadDiscInformation(discA), s->ReadDiscInformation(discS));
        EXPECT_EQ(std::memcmp(discA, discS, sizeof discA), 0);

        auto infoA = std::make_unique<DeviceInformation>();
        auto infoS = std::make_unique<DeviceInformation>();
        // Bytes that the calls do not fill must be equal on both sides, so both records start from
        // zero.
        std::memset(infoA.get(), 0, sizeof *infoA);
        std::memset(infoS.get(), 0, sizeof *infoS);
        EXPECT_TRUE(a->GetDeviceInformation(*infoA));
        EXPECT_TRUE(s->GetDeviceInformation(*infoS));
        EXPECT_EQ(
            std::memcmp(infoA->connectionInterface, infoS->connectionInterface, sizeof infoA->connectionInterface), 0);
        EXPECT_EQ(FieldValue(infoA->ataTransferMode), FieldValue(infoS->ataTransferMode));
        EXPECT_TRUE(a->SetMediaChangeNotification(false));
    }
}

TEST_F(AspiTransportTest, FailedCommandsCarryStatusSenseAndLogTheirText)
{
    InstallLayer("WNASPI32.DLL");
    auto driver = Create(kInterfaceAspi);
    ASSERT_TRUE(driver && driver->Scan());
    std::unique_ptr<MMDevice> device(driver->CreateDevice(2)); // F:, a blank CD-R
    ASSERT_TRUE(device);
    auto recorder = std::static_pointer_cast<Platform::SoftwareRecorder>(m_emulated->Recorder("F:"));
    // Each READ(10) (28h) now fails with sense key 3 and code 11h. The fault lasts forever so that
    // a repeated read could not succeed and hide it.
    recorder->Faults().FailCommand(0x28, {3, 0x11, 0}, Platform::kForever);

    // Sense key 3 chooses text 123, as the table in the last test shows. The callbacks must hold
    // that text for the log to contain "Medium error".
    m_callbacks.texts[123] = KString(BuiltInErrorText(123));
    GetLogger()->Clear();
    ScsiBuffer block(2048);
    EXPECT_FALSE(device->Read10(0, 1, block));
    const StatusTriple status = device->GetLastStatus();
    EXPECT_EQ(status.completion, kAspiError);
    // Host status 0 with target status 2 (CHECK CONDITION) means that the command reached the unit
    // and failed there, so the sense bytes hold the cause: the key in the low four bits of byte 2,
    // the code in byte 12.
    EXPECT_EQ(status.hostAdapter, 0);
    EXPECT_EQ(status.target, 2);
    EXPECT_EQ(device->GetSenseData()[2] & 0x0F, 3);
    EXPECT_EQ(device->GetSenseData()[12], 0x11);

    const auto lines = EngineLogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Medium error"), lines.end());
}

TEST_F(AspiTransportTest, AWaitThatExpiresLeavesTheRequestToTheLayer)
{
    InstallLayer("WNASPI32.DLL");
    auto driver = Create(kInterfaceAspi);
    ASSERT_TRUE(driver && driver->Scan());
    std::unique_ptr<ASPIDevice> device(static_cast<ASPIDevice*>(driver->CreateDevice(0)));
    ASSERT_TRUE(device);

    KManualClock clock;
    KClockScope scope(clock);
    struct Case {
        uint32_t timeoutMs;
        int64_t waitMs;
    };
    // A timeout of 5000 ms is really waited for 10000 ms, while 4800000 ms is waited for exactly
    // as given.
    for (const Case c : {Case{5000, 10000}, Case{4800000, 4800000}}) {
        SCOPED_TRACE(c.timeoutMs);
        // The hold must be on before the command starts, or the layer could complete it before the
        // wait expires.
        m_hold(1);
        std::atomic<bool> finished{false};
        bool result = true;
        // ExecuteCommand blocks until the clock moves, so it needs its own thread. `finished` is
        // atomic because it is read while that thread runs; `result` is read only after the join.
        std::thread command([&] {
            CommandBlock ready(0x00, 6);
            result = device->ExecuteCommand(ready, c.timeoutMs, nullptr, false);
            finished = true;
        });
        // The clock may move only once the command is waiting; an earlier advance would not count
        // towards its wait.
        ASSERT_TRUE(KManualClock::AwaitWaiters(1));
        clock.Advance(c.waitMs - 1);
        // The clock stands 1 ms before the deadline, at 9999 ms in the first case. The short real
        // sleep gives a command that woke too early time to show itself.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(finished);
        clock.Advance(1);
        command.join();
        EXPECT_FALSE(result);
        const StatusTriple status = device->GetLastStatus();
        EXPECT_EQ(status.completion, kAspiError);
        EXPECT_EQ(status.hostAdapter, kAspiHostTimeout);

        // The late completion lands in the abandoned request, not in the
        // device's next one.
        EXPECT_EQ(m_pending(), 1u);
        m_hold(0);
        // The layer completes the released request in real time, so the test polls, with a bound
        // of 1000 rounds so that a stuck request cannot hang it.
        for (int i = 0; i < 1000 && m_pending() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The late completion must not overwrite the timeout already reported, and the device must
        // still accept a new command.
        EXPECT_EQ(device->GetLastStatus().hostAdapter, kAspiHostTimeout);
        EXPECT_TRUE(device->TestUnitReady(5000));
    }
}

TEST(AspiErrorTextTest, StatusAndSenseChooseTheMessage)
{
    struct Case {
        uint8_t status, hostStatus, targetStatus;
        uint8_t sense0, sense2;
        int code;
    };
    // Completion 04h leads on to the other bytes: host status 09h gives 108, target status 08h
    // gives 118, and target status 02h or 00h turns to the sense data. There the first byte counts
    // without its top bit, so F1h is accepted like 71h, while 45h gives the general code 101. With
    // 70h, key 3 gives 123; the flag bits 80h, 40h and 20h have codes of their own, and a byte of
    // 0 gives 200.
    const Case cases[] = {
        {0x01, 0, 0, 0, 0, 0},
        {0x00, 0, 0, 0, 0, 0},
        {0x02, 0, 0, 0, 0, 138},
        {0x04, 0x09, 0, 0, 0, 108},
        {0x04, 0x13, 0, 0, 0, 116},
        {0x04, 0x05, 0, 0, 0, 101},
        {0x04, 0, 0x08, 0, 0, 118},
        {0x04, 0, 0x28, 0, 0, 120},
        {0x04, 0, 0x04, 0, 0, 101},
        {0x80, 0, 0, 0, 0, 3},
        {0x82, 0, 0, 0, 0, 103},
        {0xE6, 0, 0, 0, 0, 107},
        {0x42, 0, 0, 0, 0, 101},
        {0x04, 0, 0x02, 0, 0x03, 0},
        {0x04, 0, 0x02, 0x45, 0x03, 101},
        {0x04, 0, 0x02, 0x70, 0x03, 123},
        {0x04, 0, 0x02, 0xF1, 0x05, 3},
        {0x04, 0, 0x02, 0x70, 0x80, 134},
        {0x04, 0, 0x02, 0x70, 0x40, 123},
        {0x04, 0, 0x02, 0x70, 0x20, 136},
        {0x04, 0, 0x02, 0x70, 0x00, 200},
        {0x04, 0, 0x00, 0x70, 0x09, 117},
        {0x04, 0, 0x02, 0x70, 0x0F, 133},
    };
    for (const Case& c : cases) {
        uint8_t sense[kAspiSenseBytes] = {c.sense0, 0, c.sense2};
        EXPECT_EQ(AspiErrorTextCode(c.status, c.hostStatus, c.targetStatus, sense), c.code)
            << int(c.status) << "/" << int(c.hostStatus) << "/" << int(c.targetStatus) << " sense " << int(c.sense0)
            << "," << int(c.sense2);
    }
    uint8_t sense[kAspiSenseBytes] = {0x70, 0, 0x02};
    // Without callbacks the text comes from the built-in list; sense key 2 is "Not ready".
    EXPECT_EQ(Text(AspiErrorText(nullptr, 0x04, 0, 0x02, sense)), "Not ready");
    EXPECT_EQ(AspiLayerFileName("WNASPI32.DLL"), "libwnaspi32.so");
}
