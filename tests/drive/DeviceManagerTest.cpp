/*
 * Drives the device manager through fake transports, drives and images, and checks what it lists,
 * selects, opens and tells the drives. The fixture fills a shared drive table and hands the
 * manager factories that record each transport mode tried; after Rescan has picked a transport,
 * the manager reads the table through it. Tests then edit the table or the image factory and look
 * at the devices opened next, because a device takes its setup when it is made. A manual clock
 * stands in for real time in the device-list thread, so its pauses end when a test advances the
 * clock or the manager goes away.
 */
#include "engine/drive/device/DeviceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/drive/group/MRWDeviceDecorator.h"
#include "engine/drive/group/MultiDevice.h"
#include "engine/support/time/KManualClock.h"
#include "tests/drive/DeviceManagerFakes.h"
#include "tests/drive/DriveTestLog.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/WideText.h"

using RavIZA::DeviceManager;

namespace {

std::vector<std::string> Texts(const std::vector<KString>& list)
{
    std::vector<std::string> out;
    for (const KString& text : list)
        out.push_back(Text(text));
    return out;
}

// A null device gives false as well, because dynamic_cast passes null through.
bool IsMrwDecorated(DrvLib::MMDevice* device)
{
    return dynamic_cast<DrvLib::MRWDeviceDecorator*>(device) != nullptr;
}

// Yields an empty text for a device that did not open, so a comparison fails cleanly instead of
// dereferencing null.
std::string DriveOf(DrvLib::MMDevice* device)
{
    return device ? Text(device->GetDescriptor().driveString) : "";
}

// The first number in brackets is the host adapter given to Add, and the padding of the INQUIRY
// texts is gone: "VENDOR  " and "E RECORDER      " become "VENDOR E RECORDER".
constexpr const char* kEntryE = "E:  [1;0;0] VENDOR E RECORDER 1.00";
constexpr const char* kEntryF = "F:  [2;0;0] FVENDOR F READER 2.0";

class DeviceManagerTest : public ::testing::Test {
protected:
    DeviceManagerTest()
    {
        // Padded as drives pad their INQUIRY texts.
        m_drives->Add("E:", "VENDOR  ", "E RECORDER      ", "1.00", 1);
        m_drives->Add("F:", "FVENDOR ", "F READER        ", "2.0 ", 2);
        m_drives->Add("G:", "GVENDOR ", "G RECORDER      ", "3.00", 3);
        // Table index 1 is F:, which becomes a drive that reads CD-R but writes nothing, so it
        // drops out of the list of recorders.
        m_drives->Change(1, [](DriveSetup& d) { d.capabilities = DrvLib::CapabilityMask(DrvLib::CapReadCDR); });
    }

    // Factories that note the modes tried and make a driver only for the
    // modes in `available`.
    RavIZA::TransportFactories Factories()
    {
        // Each factory looks at the list of available modes when it is called, not when it is
        // built, so a test may change that list between rescans. The mode is noted before the
        // check, which is why refused transports show up in the order tried.
        RavIZA::TransportFactories factories;
        auto make = [this](int mode) {
            return [this, mode](CallBacks* cb) -> DrvLib::DriverRef {
                m_tried.push_back(mode);
                if (std::find(m_available.begin(), m_available.end(), mode) == m_available.end())
                    return nullptr;
                return KMakeRef<FakeDriver>(cb, m_drives, mode, &m_scans);
            };
        };
        factories.passThrough = make(0);
        factories.aspi = make(1);
        factories.frogAspi = make(2);
        return factories;
    }

    std::unique_ptr<DeviceManager> MakeManager() { return std::make_unique<DeviceManager>(&m_callbacks, Factories()); }

    // The device-list thread waits on this clock between passes.
    KManualClock m_clock;
    // Declared after the clock it refers to, so it is built later and destroyed earlier. A manager
    // local to a test body is gone before either of them.
    KClockScope m_clockScope{m_clock};
    FakeCallBacks m_callbacks;
    std::shared_ptr<FakeDrives> m_drives = std::make_shared<FakeDrives>();
    FakeImageFactory m_imageFactory;
    std::vector<int> m_available{0};
    std::vector<int> m_tried;
    int m_scans = 0;
};

// The requested mode comes first and the other two follow in a fixed order that depends on it; the
// unknown mode 7 is treated like 0. Rescan returns true when it fails.
TEST_F(DeviceManagerTest, RescanTriesTransportsInTheOrderOfTheInterfaceMode)
{
    const struct {
        int mode;
        std::vector<int> order;
    } cases[] = {{0, {0, 2, 1}}, {1, {1, 2, 0}}, {2, {2, 0, 1}}, {7, {0, 2, 1}}};
    m_available.clear();
    for (const auto& c : cases) {
        m_tried.clear();
        auto manager = MakeManager();
        EXPECT_TRUE(manager->Rescan(c.mode)) << c.mode;
        EXPECT_EQ(m_tried, c.order) << c.mode;
        // An odd start value shows that GetInterfaceMode leaves its argument untouched when it
        // returns 1 for having no driver.
        int mode = -5;
        EXPECT_EQ(manager->GetInterfaceMode(mode), 1);
        EXPECT_EQ(mode, -5);
        EXPECT_EQ(manager->GetBurnDeviceCount(), 0);
    }

    // The first transport that can be made wins.
    m_available = {2, 1};
    m_tried.clear();
    auto manager = MakeManager();
    EXPECT_FALSE(manager->Rescan(0));
    EXPECT_EQ(m_tried, (std::vector<int>{0, 2}));
    int mode = -5;
    EXPECT_EQ(manager->GetInterfaceMode(mode), 0);
    EXPECT_EQ(mode, 2);
}

// After a rescan the first drive is both the burn and the read device. The burn name holds only
// the drive and its address, with a trailing blank, while the read name is the full entry with
// vendor, product and revision.
TEST_F(DeviceManagerTest, RescanScansSelectsTheFirstDriveAndLogsTheDrives)
{
    auto manager = MakeManager();
    ASSERT_FALSE(manager->Rescan(0));
    EXPECT_EQ(m_scans, 1);
    EXPECT_EQ(Texts(manager->GetBurnDeviceNames()), std::vector<std::string>{"E:  [1;0;0] "});
    EXPECT_EQ(Text(manager->GetBurnDeviceName()), "E:  [1;0;0] ");
    EXPECT_EQ(Text(manager->GetReadDeviceName()), kEntryE);

    const auto lines = EngineLogLines();
    // Searches from the end to find the latest title, as the log can hold the same title from an
    // earlier scan.
    const auto title = std::find(lines.rbegin(), lines.rend(), "Devices found: 3");
    ASSERT_NE(title, lines.rend());
    // The base of a reverse iterator points one past the element it denotes, which here is the
    // first drive line after the title.
    auto line = title.base();
    for (int i = 0; i < 3; ++i, ++line) {
        KString expected;
        m_drives->Descriptor(i).ToLogText(expected);
        ASSERT_NE(line, lines.end());
        EXPECT_EQ(*line, "\t" + Text(expected));
    }

    // A second rescan starts over with the default selection.
    manager->SetBurnDevice(KString(u"G:"));
    manager->SetReadDevice(KString(u"G:"));
    ASSERT_FALSE(manager->Rescan(0));
    EXPECT_EQ(m_scans, 2);
    EXPECT_EQ(Text(manager->GetBurnDeviceName()), "E:  [1;0;0] ");
    EXPECT_EQ(Text(manager->GetReadDeviceName()), kEntryE);
}

// Two drives are added that must be missing from the lists: H: opens but fails the capability
// query, and I: does not open at all. Passing true also drops F:, which cannot write.
TEST_F(DeviceManagerTest, DeviceNamesListDrivesThatAnswerTheCapabilityProbe)
{
    m_drives->Add("H:", "HVENDOR ", "H NO PROFILES   ", "1.00", 4);
    m_drives->Change(3, [](DriveSetup& d) { d.answersCapabilities = false; });
    m_drives->Add("I:", "IVENDOR ", "I GONE          ", "1.00", 5);
    m_drives->Change(4, [](DriveSetup& d) { d.openable = false; });
    auto manager = MakeManager();
    ASSERT_FALSE(manager->Rescan(0));

    EXPECT_EQ(Texts(manager->GetDeviceNames(false)),
              (std::vector<std::string>{kEntryE, kEntryF, "G:  [3;0;0] GVENDOR G RECORDER 3.00"}));
    EXPECT_EQ(Texts(manager->GetDeviceNames(true)),
              (std::vector<std::string>{kEntryE, "G:  [3;0;0] GVENDOR G RECORDER 3.00"}));
}

// The selecting calls return 0 for success, 1 when there is no driver yet and 6 when the name
// matches no drive. FindDeviceIndex counts drives from 1, leaving 0 for the image device, and
// gives -1 for no match.
TEST_F(DeviceManagerTest, NamesSelectDrivesByTheirFirstTwoCharacters)
{
    auto manager = MakeManager();
    // Without a driver nothing can be found or selected, except the image source.
    EXPECT_EQ(manager->FindDeviceIndex(KString(u"E:")), -1);
    EXPECT_EQ(manager->SetBurnDevice(KString(u"E:")), 1);
    EXPECT_EQ(manager->AddBurnDevice(KString(u"E:")), 1);
    EXPECT_EQ(manager->RemoveBurnDevice(KString(u"E:")), 1);
    EXPECT_EQ(manager->SetReadDevice(KString(u"E:")), 1);
    // A name starting with ">" means the image source, which needs no transport. The rest of the
    // name is dropped, so it reads back as ">".
    EXPECT_EQ(manager->SetReadDevice(KString(u">image")), 0);
    EXPECT_EQ(Text(manager->GetReadDeviceName()), ">");

    ASSERT_FALSE(manager->Rescan(0));
    // Anything after the first two characters is ignored, so "G:\folder" finds drive 3. The match
    // is case-sensitive, a text shorter than two characters finds nothing, and "#:" is unknown
    // while the image device is off.
    const struct {
        const char16_t* name;
        int number;
    } cases[] = {{u"E:", 1},         {u"F:  [2;0;0] FVENDOR F READER 2.0", 2},
                 {u"G:\\folder", 3}, {u"e:", -1},
                 {u"H:", -1},        {u"E", -1},
                 {u"", -1},          {u"#: Image device", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(manager->FindDeviceIndex(KString(c.name)), c.number) << Text(KString(c.name));
    EXPECT_EQ(manager->SetBurnDevice(KString(u"#:")), 6);
    EXPECT_EQ(manager->AddBurnDevice(KString(u"X:")), 6);
    EXPECT_EQ(manager->RemoveBurnDevice(KString(u"X:")), 6);
    EXPECT_EQ(manager->SetReadDevice(KString(u"X:")), 6);
}

TEST_F(DeviceManagerTest, BurnListKeepsSelectionOrderAndNeverEmpties)
{
    auto manager = MakeManager();
    ASSERT_FALSE(manager->Rescan(0));
    // Replaces the whole selection, including the default E:, so E: can be added again behind F:
    // and the list shows the order of selection.
    EXPECT_EQ(manager->SetBurnDevice(KString(kEntryF)), 0);
    EXPECT_EQ(manager->AddBurnDevice(KString(u"E:")), 0);
    EXPECT_EQ(manager->AddBurnDevice(KString(u"F:")), 0); // already selected
    EXPECT_EQ(Texts(manager->GetBurnDeviceNames()), (std::vector<std::string>{"F:  [2;0;0] ", "E:  [1;0;0] "}));

    EXPECT_EQ(manager->RemoveBurnDevice(KString(u"G:")), 0); // not selected
    EXPECT_EQ(manager->RemoveBurnDevice(KString(u"F:")), 0);
    EXPECT_EQ(manager->RemoveBurnDevice(KString(u"E:")), 1); // the last one stays
    EXPECT_EQ(manager->GetBurnDeviceCount(), 1);
    EXPECT_EQ(DriveOf(manager->OpenDevice(0).get()), "E:");

    // OpenDevice takes a position in the burn list, counted from 0. Only E: is left, so 1 is
    // already past the end, and a negative position also opens nothing.
    EXPECT_EQ(manager->OpenDevice(1), nullptr);
    EXPECT_EQ(manager->OpenDevice(-3), nullptr);
}

TEST_F(DeviceManagerTest, AllBurnDevicesOpenAsOneGroupOrNotAtAll)
{
    auto manager = MakeManager();
    // Nothing is selected before the first rescan, so both calls give null.
    EXPECT_EQ(manager->OpenBurnDevice(), nullptr);
    EXPECT_EQ(manager->OpenReadDevice(), nullptr);
    ASSERT_FALSE(manager->Rescan(0));

    auto single = manager->OpenBurnDevice();
    ASSERT_NE(single, nullptr);
    // A single selected drive is opened as it is, without a group around it.
    EXPECT_EQ(dynamic_cast<DrvLib::MultiDevice*>(single.get()), nullptr);
    EXPECT_EQ(DriveOf(single.get()), "E:");

    manager->AddBurnDevice(KString(u"G:"));
    // With two drives selected the members come in selection order, and the group's drive text
    // joins theirs to "E:G:".
    auto group = manager->OpenBurnDevice();
    auto* multi = dynamic_cast<DrvLib::MultiDevice*>(group.get());
    ASSERT_NE(multi, nullptr);
    ASSERT_EQ(multi->GetMemberCount(), 2);
    EXPECT_EQ(DriveOf(&multi->GetMember(0)), "E:");
    EXPECT_EQ(DriveOf(&multi->GetMember(1)), "G:");
    EXPECT_EQ(DriveOf(group.get()), "E:G:");

    // One member that cannot be opened makes the whole group null; E: alone is not handed out. The
    // selection itself is untouched, so both names are still listed.
    m_drives->Change(2, [](DriveSetup& d) { d.openable = false; });
    EXPECT_EQ(manager->OpenBurnDevice(), nullptr);
    EXPECT_EQ(Texts(manager->GetBurnDeviceNames()), (std::vector<std::string>{"E:  [1;0;0] ", "G:  [3;0;0] "}));
}

// The read device is either a drive or, for ">", whatever the image factory makes from the stored
// image path.
TEST_F(DeviceManagerTest, ReadDeviceIsADriveOrTheImageSource)
{
    auto manager = MakeManager();
    manager->Initialize(false, &m_imageFactory);
    ASSERT_FALSE(manager->Rescan(0));
    ASSERT_TRUE(manager->SetImageFilePath(KString(u"/images/disc.iso")));

    EXPECT_EQ(manager->SetReadDevice(KString(u"F:")), 0);
    EXPECT_EQ(Text(manager->GetReadDeviceName()), kEntryF);
    EXPECT_EQ(DriveOf(manager->OpenReadDevice().get()), "F:");

    EXPECT_EQ(manager->SetReadDevice(KString(u">")), 0);
    EXPECT_EQ(Text(manager->GetReadDeviceName()), ">");
    EXPECT_EQ(DriveOf(manager->OpenReadDevice().get()), "#:");
    EXPECT_EQ(m_imageFactory.paths.back(), "/images/disc.iso");

    manager->SetReadDevice(KString(u"G:"));
    // The selection still points at G:, but the read name comes back empty once the drive cannot
    // be opened.
    m_drives->Change(2, [](DriveSetup& d) { d.openable = false; });
    EXPECT_EQ(Text(manager->GetReadDeviceName()), "");
}

// With the image device on, it takes index 0 and becomes both the burn and the read device without
// the drives being scanned.
TEST_F(DeviceManagerTest, ImageDeviceIsListedFirstAndSelectedByDefault)
{
    auto manager = MakeManager();
    manager->Initialize(true, &m_imageFactory);
    ASSERT_FALSE(manager->Rescan(0));
    EXPECT_EQ(m_scans, 0); // drives are not scanned while the image device is on
    EXPECT_EQ(Texts(manager->GetDeviceNames(true)).front(), "#: Image device");
    EXPECT_EQ(manager->FindDeviceIndex(KString(u"#:")), 0);
    EXPECT_EQ(Texts(manager->GetBurnDeviceNames()), std::vector<std::string>{"#:  [0;0;0] "});
    EXPECT_EQ(Text(manager->GetReadDeviceName()), "#:  [0;0;0] Qrx SDK Image Device 0.1");

    manager->SetImageFilePath(KString(u"/images/out.iso"));
    auto image = manager->OpenBurnDevice();
    EXPECT_EQ(DriveOf(image.get()), "#:");
    EXPECT_EQ(m_imageFactory.paths.back(), "/images/out.iso");

    // The image stays selected while its factory refuses, so opening gives null and the burn name
    // is empty.
    m_imageFactory.makesDevice = false;
    EXPECT_EQ(manager->OpenDevice(0), nullptr);
    EXPECT_EQ(Text(manager->GetBurnDeviceName()), "");

    // Switching the image device off brings the first drive scan and puts the default selection
    // back on E:. The image then disappears from the lists and can no longer be selected.
    EXPECT_FALSE(manager->EnableImageDevice(false));
    EXPECT_EQ(m_scans, 1);
    EXPECT_EQ(manager->FindDeviceIndex(KString(u"#:")), -1);
    EXPECT_EQ(manager->SetBurnDevice(KString(u"#:")), 6);
    EXPECT_EQ(Text(manager->GetBurnDeviceName()), "E:  [1;0;0] ");
    EXPECT_NE(Texts(manager->GetDeviceNames(false)).front(), "#: Image device");
}

// A cue sheet's extension is matched in either case and replaced by ".bin"; other paths are stored
// unchanged. The result is false for a path without any dot, yet that path is stored all the same.
// The dot in the folder "cue.d" is enough for true, and an empty path is accepted.
TEST_F(DeviceManagerTest, ImageFilePathOfACueSheetIsItsBinFile)
{
    auto manager = MakeManager();
    const struct {
        const char16_t* path;
        bool result;
        const char* stored;
    } cases[] = {{u"", true, ""},
                 {u"/images/disc.CUE", true, "/images/disc.bin"},
                 {u"/images/disc.cue", true, "/images/disc.bin"},
                 {u"/images/disc", false, "/images/disc"},
                 {u"/images/disc.iso", true, "/images/disc.iso"},
                 {u"/images/cue.d/disc", true, "/images/cue.d/disc"}};
    for (const auto& c : cases) {
        EXPECT_EQ(manager->SetImageFilePath(KString(c.path)), c.result) << c.stored;
        EXPECT_EQ(Text(manager->GetImageFilePath()), c.stored);
    }
}

// Follows the switches sent as the selection changes. A drive entering the burn list gets
// notification turned off and a drive leaving it gets it back, but only while the manager's own
// switch is on.
TEST_F(DeviceManagerTest, BurnDevicesLoseMediaChangeNotificationWhileSelected)
{
    auto manager = MakeManager();
    ASSERT_FALSE(manager->Rescan(0));
    manager->SetBurnDevice(KString(u"F:"));
    EXPECT_TRUE(m_drives->TakeNotifications().empty()); // switch off: left alone

    manager->EnableMCNDisabling(true);
    EXPECT_EQ(m_drives->TakeNotifications(), (std::vector<Notification>{{"F:", false}}));
    // Turning the switch on a second time sends nothing, so a drive is not told twice.
    manager->EnableMCNDisabling(true);
    EXPECT_TRUE(m_drives->TakeNotifications().empty());

    // The drive leaving the selection is restored before the new one is silenced, and the expected
    // list fixes that order.
    manager->SetBurnDevice(KString(u"E:"));
    EXPECT_EQ(m_drives->TakeNotifications(), (std::vector<Notification>{{"F:", true}, {"E:", false}}));
    manager->AddBurnDevice(KString(u"G:"));
    manager->RemoveBurnDevice(KString(u"E:"));
    EXPECT_EQ(m_drives->TakeNotifications(), (std::vector<Notification>{{"G:", false}, {"E:", true}}));

    // Only G: is still selected here, so it alone is given its notification back and then loses it
    // again.
    manager->EnableMCNDisabling(false);
    manager->EnableMCNDisabling(true);
    EXPECT_EQ(m_drives->TakeNotifications(), (std::vector<Notification>{{"G:", true}, {"G:", false}}));

    // A rescan and the end of the manager give it back.
    manager->Rescan(0);
    EXPECT_EQ(m_drives->TakeNotifications(), (std::vector<Notification>{{"G:", true}, {"E:", false}}));
    manager.reset();
    EXPECT_EQ(m_drives->TakeNotifications(), (std::vector<Notification>{{"E:", true}}));
}

TEST_F(DeviceManagerTest, PollingWrapsDrivesHoldingAMountRainierCD)
{
    auto manager = MakeManager();
    manager->Initialize(false, &m_imageFactory);
    ASSERT_FALSE(manager->Rescan(0));
    // Makes the burn list E: and F:, so that the group opened below has one member with a Mount
    // Rainier CD and one with a DVD.
    manager->AddBurnDevice(KString(u"F:"));
    auto mountRainier = [](DriveSetup& d) {
        d.medium = DrvLib::MediumType::CDRW;
        d.mountRainier = true;
    };
    // The table counts from 0 and OpenDeviceByIndex counts drives from 1, so index 0 here is drive
    // number 1 below.
    m_drives->Change(0, mountRainier);
    // The same signatures on a DVD do not count.
    m_drives->Change(1, [](DriveSetup& d) { d.mountRainier = true; });

    // The device-list thread may poll before this line on a slow run, so only
    // the state after an explicit poll is checked.
    manager->PollDrives();
    EXPECT_TRUE(IsMrwDecorated(manager->OpenDeviceByIndex(1).get()));
    EXPECT_TRUE(IsMrwDecorated(manager->OpenDevice(0).get()));
    EXPECT_FALSE(IsMrwDecorated(manager->OpenDeviceByIndex(2).get()));
    auto group = manager->OpenBurnDevice();
    auto* multi = dynamic_cast<DrvLib::MultiDevice*>(group.get());
    ASSERT_NE(multi, nullptr);
    EXPECT_TRUE(IsMrwDecorated(&multi->GetMember(0)));

    // Another CD without a pass seeing anything else keeps the state.
    m_drives->Change(0, [](DriveSetup& d) { d.mountRainier = false; });
    manager->PollDrives();
    EXPECT_TRUE(IsMrwDecorated(manager->OpenDeviceByIndex(1).get()));

    // A DVD in between clears it; the next CD is checked afresh.
    m_drives->Change(0, [](DriveSetup& d) { d.medium = DrvLib::MediumType::DVDPlusRW; });
    manager->PollDrives();
    EXPECT_FALSE(IsMrwDecorated(manager->OpenDeviceByIndex(1).get()));
    m_drives->Change(0, mountRainier);
    manager->PollDrives();
    EXPECT_TRUE(IsMrwDecorated(manager->OpenDeviceByIndex(1).get()));

    // The image device is checked each time it is opened.
    m_imageFactory.mountRainier = true;
    EXPECT_TRUE(IsMrwDecorated(manager->OpenDeviceByIndex(0).get()));
    // No poll runs between this change and the next opening, so the result depends on the check
    // made at opening.
    m_imageFactory.medium = DrvLib::MediumType::DVDPlusRW;
    EXPECT_FALSE(IsMrwDecorated(manager->OpenDeviceByIndex(-2).get()));
}

// Checks the pacing of the device-list thread with the manual clock, and that other threads can
// open devices while it pauses.
TEST_F(DeviceManagerTest, ListThreadPollsEverySecondAndPausesOutsideTheLock)
{
    // Set up before the manager exists, so that the thread's very first pass already finds the
    // Mount Rainier CD.
    m_drives->Change(0, [](DriveSetup& d) {
        d.medium = DrvLib::MediumType::CDRW;
        d.mountRainier = true;
    });
    auto manager = MakeManager();
    ASSERT_FALSE(manager->Rescan(0));
    manager->Initialize(false, nullptr);

    // The first pass runs at once; then the thread pauses on the clock.
    ASSERT_TRUE(KManualClock::AwaitWaiters(1));
    // Opening a device needs the manager's lock. Doing it on another thread with a time limit
    // turns a lock held during the pause into a failed assertion rather than a test that hangs
    // here.
    auto open = std::async(std::launch::async, [&] { return IsMrwDecorated(manager->OpenDeviceByIndex(1).get()); });
    ASSERT_EQ(open.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "lock held during the pause";
    EXPECT_TRUE(open.get());

    m_drives->Change(0, [](DriveSetup& d) { d.medium = DrvLib::MediumType::DVDPlusRW; });
    // Stops one millisecond short of the interval, so no pass is due and the drive must still be
    // wrapped although its disc has changed.
    m_clock.Advance(DeviceManager::kPollIntervalMs - 1);
    EXPECT_TRUE(IsMrwDecorated(manager->OpenDeviceByIndex(1).get()));
    m_clock.Advance(1);
    // The last millisecond wakes the thread, but its pass runs at its own speed. The loop
    // therefore waits in real time, for at most 20 seconds, because the manual clock moves only
    // when advanced.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (IsMrwDecorated(manager->OpenDeviceByIndex(1).get()) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(IsMrwDecorated(manager->OpenDeviceByIndex(1).get()));

    // Ending the manager cuts the pause short.
    manager.reset();
}

} // namespace
