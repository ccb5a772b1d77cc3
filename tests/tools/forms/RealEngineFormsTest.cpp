// The shared forms over the real engine library on an emulated drive: the
// start-up finds the drive, the disc is read, and the disc information
// shows the session and track xorriso finds on the same disc image.
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/DiscInfoForms.h"

using namespace Quorvex;

namespace {

// A small ISO 9660 image of a folder made by xorriso.
std::string MakeIso(const TempDir& dir, const std::string& name)
{
    const std::string tree = dir.File(name + "-tree");
    // Creates both the tree and its docs folder, because an ofstream does not create missing
    // folders and would fail silently.
    std::filesystem::create_directories(tree + "/docs");
    std::ofstream(tree + "/readme.txt") << "disc information\n";
    // 3 << 20 is 3,145,728 bytes, so the image's size in whole megabytes cannot come out as 0 and
    // be mistaken for an empty value.
    std::ofstream(tree + "/docs/data.bin") << std::string(3 << 20, 'x');
    std::string iso = dir.File(name + ".iso");
    const CommandResult made = RunCommand("xorriso -as mkisofs -quiet -J -R -V FORMS -o " + ShellQuote(iso) + " " +
                                          ShellQuote(tree) + " 2>&1");
    // ASSERT_EQ works only in functions that return void, so a failed build is recorded here and
    // the calling test runs on.
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return iso;
}

TEST(RealEngineFormsTest, DiscInformationShowsWhatXorrisoFindsOnTheEmulatedDisc)
{
    REQUIRE_TOOLS("xorriso");
    TempDir dir;
    const std::string iso = MakeIso(dir, "dvd");
    // The backing entry names dvd.iso without a folder. MakeIso has put that image beside this
    // drive list.
    std::ofstream(dir.File("drives.txt")) << "[E:]\nvendor = ACME\nproduct = DVD WRITER\nwrites = DVD+R\n"
                                             "medium = DVD+R\nstate = closed\nbacking = dvd.iso\n";
    // The last argument replaces a value set earlier in the same process, so each test gets its
    // own drive list. It is set before the engine library is named and started.
    setenv("KORVANE_DRIVES", dir.File("drives.txt").c_str(), 1);

    FormFakes::Services fakes;
    // Locals are destroyed in reverse order, so the form goes before the sdk and the services it
    // was built on.
    TQuorvexSDK sdk;
    sdk.SetDLLName(KESTROM_LIBRARY);
    TMainFormContract main(sdk, fakes.services);
    FormFakes::Runner runner(fakes.timers);
    ASSERT_TRUE(main.RunStartup(runner)) << main.InitMessage();
    EXPECT_EQ(main.DriveItems(), (std::vector<std::string>{"E: ACME DVD WRITER"}));
    EXPECT_FALSE(main.NoDisc());
    EXPECT_EQ(main.IsItDVD(), dfDVD);

    FormFakes::LorvicoView view;
    Tfrm_Lorvico info(main);
    info.Attach(view);
    // The view keeps the texts it was given, so the checks below still work once the engine is
    // inactive.
    sdk.SetActive(false);

    const CommandResult toc = RunCommand("xorriso -indev " + ShellQuote(iso) + " -toc 2>&1");
    std::smatch found;
    // The second captured number, the one followed by "s", is the session's size in sectors and is
    // the one used below.
    ASSERT_TRUE(std::regex_search(toc.output, found, std::regex(R"(ISO session\s*:\s*1\s*,\s*(\d+)\s*,\s*(\d+)s)")))
        << toc.output;
    const long sectors = std::stol(found[2]);
    // Sectors hold 2048 bytes. For example, 1700 sectors are 3,481,600 bytes or 3.32 MB, which is
    // shown as "3 MB".
    const std::string megabytes = std::to_string(std::lround(sectors * 2048.0 / 1048576.0)) + " MB";
    EXPECT_EQ(view.root.text, "DVD+R");
    // The size is asserted before children[0] is used, since indexing an empty vector is
    // undefined.
    ASSERT_EQ(view.root.children.size(), 1u);
    EXPECT_EQ(view.root.children[0].text, "Session 01 (" + megabytes + ")");
    ASSERT_EQ(view.root.children[0].children.size(), 1u);
    EXPECT_EQ(view.root.children[0].children[0].text, "Track 01: " + megabytes + ", ISO9660");
    EXPECT_EQ(view.Row("Disc type"), "DVD+R");
    EXPECT_EQ(view.Row("Disc status"), "Complete disc");
    // The disc has one session with one track, so the session, the track and the used space all
    // show the same figure.
    EXPECT_EQ(view.Row("Used space"), megabytes);
    EXPECT_EQ(view.Row("Free space"), "0 MB");
    EXPECT_EQ(view.Row("Sessions"), "1");
}

TEST(RealEngineFormsTest, TheEraseFormBlanksAnEmulatedCdRw)
{
    REQUIRE_TOOLS("xorriso");
    TempDir dir;
    MakeIso(dir, "cdrw");
    std::ofstream(dir.File("drives.txt")) << "[E:]\nproduct = CD WRITER\nwrites = CD-R CD-RW\nmedium = CD-RW\n"
                                             "state = closed\nbacking = cdrw.iso\n";
    setenv("KORVANE_DRIVES", dir.File("drives.txt").c_str(), 1);

    FormFakes::Services fakes;
    // The sdk and this test share the dispatcher: the test pumps it while the erase runs, and the
    // watchdog wakes it.
    auto dispatcher = std::make_shared<OwnerThreadDispatcher>();
    TQuorvexSDK sdk(dispatcher);
    sdk.SetDLLName(KESTROM_LIBRARY);
    TMainFormContract main(sdk, fakes.services);
    FormFakes::Runner runner(fakes.timers);
    ASSERT_TRUE(main.RunStartup(runner)) << main.InitMessage();
    ASSERT_FALSE(main.NoDisc());

    Tfrm_Erase erase(main);
    erase.SetQuickErase(true);
    // Both flags are atomic because the watchdog thread and the pumping thread use them at the
    // same time.
    std::atomic<bool> done{false}, late{false};
    std::string error;
    // The tool's erase-done handler closes the form.
    sdk.Events().OnEraseDone.Set([&](TQuorvexSDK&, const SdkString& text) {
        // The text is stored before done is set, because done ends the wait and the text is
        // checked after it.
        error = Utf16ToUtf8(text);
        done = true;
        erase.Close();
    });
    FormFakes::WaitPanel panel;
    erase.Attach(panel);
    erase.Shown();
    // The erase starts from the form's timer and not within Shown, so StartError tells something
    // only after this firing.
    fakes.timers.Fire(10);
    ASSERT_EQ(erase.StartError(), 0);
    // Up to 1200 waits of 100 ms make two minutes. If no event comes in that time, late ends the
    // wait, and Wake makes PumpUntil look at its condition again.
    std::thread watchdog([&] {
        for (int i = 0; i < 1200 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        late = !done;
        dispatcher->Wake();
    });
    dispatcher->PumpUntil([&] { return done || late; });
    // The join comes before the next ASSERT, which may return from the test: destroying a thread
    // that is still joinable terminates the program.
    watchdog.join();
    ASSERT_TRUE(done) << "no erase-done event within two minutes";
    EXPECT_EQ(error, "");
    EXPECT_EQ(panel.closed, 1);
    // The medium is read again, since the drive list described a closed disc and the empty status
    // must come from the erase.
    ASSERT_TRUE(sdk.GetMediumInformation(0));
    EXPECT_EQ(sdk.MediumInformation().MediumStatus, mtEmptyDisk);
    sdk.SetActive(false);
}

} // namespace
