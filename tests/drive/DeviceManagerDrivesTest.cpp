// The device manager over software recorders reached through the
// pass-through transport, as the engine runs it with emulated drives.
#include "engine/drive/device/DeviceManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/drive/group/MRWDeviceDecorator.h"
#include "engine/drive/group/MultiDevice.h"
#include "engine/drive/transport/SPTIDriver.h"
#include "engine/support/time/KManualClock.h"
#include "platform/emulated/EmulatedStorage.h"
#include "platform/recorder/SoftwareRecorder.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/WideText.h"

using RavIZA::DeviceManager;

namespace {

// The three drives differ in what they can write: E lists its media, F has no writes line and
// still counts as a writer, and G has an empty one and is a reader only. The address appears in
// the device name, where 1:0:1:0 becomes [1;1;0].
constexpr const char* kDrives = R"([E:]
vendor = KORVANE
product = E RECORDER
revision = 1.00
address = 1:0:0:0
writes = CD-R CD-RW DVD+R
medium = DVD+R
[F:]
vendor = KORVANE
product = F RECORDER
revision = 1.00
address = 1:0:1:0
medium = DVD+RW
[G:]
vendor = KORVANE
product = G READER
revision = 1.00
address = 2:0:0:0
writes =
medium = CD-ROM
backing = g.img
)";

// The image and the markers near its end are placed from this size. It must leave kMarkedBlock
// clear of them.
constexpr uint32_t kDiscBlocks = 2048;
constexpr uint32_t kMarkedBlock = 1280; // where logical block 0 of a Mount Rainier disc lies

// The manager wraps a device in this decorator when it finds a Mount Rainier disc, so the type
// tells what it has noticed.
bool IsMountRainier(DrvLib::MMDevice* device)
{
    return dynamic_cast<DrvLib::MRWDeviceDecorator*>(device) != nullptr;
}

// Each test gets its own folder, emulated drives, clock and manager. The manager is built but not
// started, so a test calls Initialize and Rescan itself.
class DeviceManagerDrivesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = m_dir.File("drives.txt");
        std::ofstream(path) << kDrives;
        // g.img must be there before the storage is read, since the drive list names it as backing
        // for G. Both streams are temporaries, so the files are closed by the end of their
        // statements.
        std::ofstream(m_dir.File("g.img"), std::ios::binary) << std::string(300 * 2048, '\0');
        m_storage = Platform::EmulatedStorage::FromFile(path);
        ASSERT_TRUE(m_storage->Problems().empty()) << m_storage->Problems().front();
        RavIZA::TransportFactories factories;
        // The lambda looks up m_storage when a driver is asked for, so the storage must outlive
        // the manager.
        factories.passThrough = [this](CallBacks* cb) -> DrvLib::DriverRef {
            return KMakeRef<DrvLib::SPTIDriver>(cb, *m_storage);
        };
        m_manager = std::make_unique<DeviceManager>(&m_callbacks, factories);
    }
    // Ends the manager while the storage, callbacks and clock it works with still exist.
    void TearDown() override { m_manager.reset(); }

    std::shared_ptr<Platform::SoftwareRecorder> Recorder(const char* drive)
    {
        // Gives null if the drive is not a software recorder.
        return std::dynamic_pointer_cast<Platform::SoftwareRecorder>(m_storage->Recorder(drive));
    }

    // A closed CD-RW formatted for Mount Rainier, with a mark in the block
    // that logical block 0 maps to.
    std::string MountRainierImage()
    {
        std::string image(std::size_t(kDiscBlocks) * 2048, '\0');
        std::memcpy(&image[std::size_t(kMarkedBlock) * 2048], "LOGICAL ZERO", 12);
        // The markers lie at blocks 2016 and 1760, counted back from the end of the disc.
        std::memcpy(&image[std::size_t(kDiscBlocks - 32) * 2048], "SIP", 3);
        std::memcpy(&image[std::size_t(kDiscBlocks - 288) * 2048], "SDT", 3);
        std::string path = m_dir.File("mrw.img");
        std::ofstream(path, std::ios::binary) << image;
        return path;
    }

    // Moves the clock on a pass at a time until the condition holds; gives
    // up after some real seconds.
    bool AfterPasses(const std::function<bool()>& condition)
    {
        // Uses the real clock, because the manual one is moved on by this very loop and would not
        // measure a hang.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            // One poll interval makes a pass due, and the short real sleep gives the list thread
            // time to run it.
            m_clock.Advance(DeviceManager::kPollIntervalMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The order of the members matters: the scope refers to the clock and must be destroyed before
    // it, and the manager comes last so that it goes first.
    KManualClock m_clock;
    KClockScope m_clockScope{m_clock};
    TempDir m_dir;
    FakeCallBacks m_callbacks;
    std::unique_ptr<Platform::EmulatedStorage> m_storage;
    std::unique_ptr<DeviceManager> m_manager;
};

TEST_F(DeviceManagerDrivesTest, ListsNamesSelectsAndOpensRecorders)
{
    m_manager->Initialize(false, nullptr);
    ASSERT_FALSE(m_manager->Rescan(0));
    // No read device has been chosen yet, so the first drive in the list is used.
    EXPECT_EQ(Text(m_manager->GetReadDeviceName()), "E:  [1;0;0] KORVANE E RECORDER 1.00");

    const auto writers = m_manager->GetDeviceNames(true);
    ASSERT_EQ(writers.size(), 2u);
    EXPECT_EQ(Text(writers[0]), "E:  [1;0;0] KORVANE E RECORDER 1.00");
    EXPECT_EQ(Text(writers[1]), "F:  [1;1;0] KORVANE F RECORDER 1.00");
    EXPECT_EQ(m_manager->GetDeviceNames(false).size(), 3u);

    // A device can be chosen by its full name or, as in the next call, by its drive letter.
    ASSERT_EQ(m_manager->SetBurnDevice(writers[1]), 0);
    ASSERT_EQ(m_manager->AddBurnDevice(KString(u"E:")), 0);
    auto group = m_manager->OpenBurnDevice();
    // Two chosen recorders open as one group. Members keep the order in which they were added, so
    // F with its DVD+RW comes before E.
    auto* multi = dynamic_cast<DrvLib::MultiDevice*>(group.get());
    ASSERT_NE(multi, nullptr);
    ASSERT_EQ(multi->GetMemberCount(), 2);
    EXPECT_EQ(multi->GetMember(0).GetMediumType(), DrvLib::MediumType::DVDPlusRW);
    EXPECT_EQ(multi->GetMember(1).GetMediumType(), DrvLib::MediumType::DVDPlusR);

    ASSERT_EQ(m_manager->SetReadDevice(KString(u"G:")), 0);
    auto reader = m_manager->OpenReadDevice();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetMediumType(), DrvLib::MediumType::CDROM);
}

TEST_F(DeviceManagerDrivesTest, ListThreadNoticesAMediumChange)
{
    // As the engine starts it: the thread first, then the transport.
    m_manager->Initialize(false, nullptr);
    ASSERT_FALSE(m_manager->Rescan(0));
    // Index 1 is E:, which starts with a DVD+R and so has no wrapper.
    EXPECT_FALSE(IsMountRainier(m_manager->OpenDeviceByIndex(1).get()));

    std::string error;
    ASSERT_TRUE(Recorder("E:")->ChangeMedium(Platform::MediumKind::CdRw, MountRainierImage(),
                                             Platform::MediumState::Closed, kDiscBlocks, error))
        << error;
    // The device is opened again on every try, since the wrapper can appear only after a pass has
    // seen the new disc.
    ASSERT_TRUE(AfterPasses([&] { return IsMountRainier(m_manager->OpenDeviceByIndex(1).get()); }));

    // Reads through the device handed out now take logical addresses.
    auto device = m_manager->OpenDevice(-2);
    ASSERT_TRUE(IsMountRainier(device.get()));
    DrvLib::ScsiBuffer block(2048);
    // Logical block 0 must come from block 1280 of the image, where the mark was put. Without the
    // mapping the read would return zeros.
    ASSERT_TRUE(device->Read10(0, 1, block));
    EXPECT_EQ(std::memcmp(block.Data(), "LOGICAL ZERO", 12), 0);
    // The device is given back before the disc is taken out.
    device.reset();

    ASSERT_TRUE(Recorder("E:")->ChangeMedium(Platform::MediumKind::None, "", Platform::MediumState::Blank, 0, error))
        << error;
    // With the drive empty the wrapper must go away again, so the change is noticed in both
    // directions.
    EXPECT_TRUE(AfterPasses([&] { return !IsMountRainier(m_manager->OpenDeviceByIndex(1).get()); }));
}

} // namespace
