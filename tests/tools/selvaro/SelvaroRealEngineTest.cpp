// Selvaro's presenter over the real engine on an emulated blank CD-R:
// files that vanish or are cut short between adding and burning are
// named in the log, left off the disc, and the run does not succeed.
#include <filesystem>
#include <fstream>

#include "platform/recorder/DiscStateFile.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/EventDispatcher.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/multimedia/selvaro/SelvaroMain.h"

namespace SelvaroRealEngineTest {

using namespace Quorvex;
using namespace Selvaro;

// Takes the presenter's display updates and drops them, apart from the run panel. The panel is a
// real member because the test reads the burn log from it once the run is over.
class QuietView : public FormFakes::MainView<ISelvaroView> {
public:
    void ShowProcessPanel(bool) override {}
    void SetDiscItems(const std::vector<std::string>&, int) override {}
    void SetRows(const std::vector<TrackRow>&) override {}
    void SetGauge(const GaugeDisplay&) override {}
    void SetNoteVisible(bool) override {}
    void SetSelectionSummary(const std::string&) override {}
    void SetCommandEnabled(const std::string&, bool) override {}
    void ApplyWindowSettings(const SelvaroWindow&) override {}
    IRunPanelView& RunPanelView() override { return panel; }
    FormFakes::RunPanelView panel;
};

class QuietProgress : public IProgressView {
public:
    void SetTexts(const std::map<std::string, std::string>&) override {}
    void SetCurrent(const std::string&, const std::string&) override {}
    void SetCounts(const std::string&, const std::string&) override {}
    void AddError(const std::string&) override {}
    void SetButtonText(const std::string&) override {}
    void Close() override {}
};

class Dialogs : public ISelvaroDialogs {
public:
    explicit Dialogs(FormFakes::Timers& timers) : m_timers(timers) {}
    // Drives the progress form to its end inside this call, with the timers standing in for an
    // event loop. AddTracks can therefore be followed directly by checks on the list. The view
    // lives on this stack frame, so the form may use it only while Run is executing.
    void Run(Selvaro::Tfrm_Progress& form) override
    {
        QuietProgress view;
        form.Attach(view);
        m_timers.Fire(10);
        m_timers.FireWhileRunning(0);
    }
    void Run(Selvaro::Tfrm_Options&) override {}
    void Run(Selvaro::Tfrm_CDText&) override {}
    bool ChooseColor(std::uint32_t&) override { return false; }
    void ShowFileProperties(const std::string&) override {}

private:
    FormFakes::Timers& m_timers;
};

class NoClipboard : public IClipboard {
public:
    void SetText(const std::string&) override {}
};

TEST(SelvaroRealEngine, FilesGoneOrCutShortAfterAddingAreNamedAndLeftOff)
{
    REQUIRE_TOOLS("ffmpeg");
    TempDir dir;
    // The backing name is relative and ends up in the same directory as this file: the test later
    // loads disc.img.state from there.
    std::ofstream(dir.File("drives.txt")) << "[E:]\nproduct = AUDIO WRITER\nwrites = CD-R\nmedium = CD-R\n"
                                             "backing = disc.img\n";
    // Set before the SDK object is created, so that the emulated drive is already described when
    // the presenter looks for drives.
    setenv("KORVANE_DRIVES", dir.File("drives.txt").c_str(), 1);
    for (const char* name : {"kept.wav", "gone.wav", "cut.flac"}) {
        const CommandResult made = RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i "
                                              "sine=frequency=440:sample_rate=44100:duration=12 -ac 2 " +
                                              ShellQuote(dir.File(name)) + " 2>&1");
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }
    FormFakes::Services fakes;
    fakes.system.appData = dir.File("config");
    fakes.services.settingsPath = dir.File("config/Korvane/Korvane/korvane.ini");
    auto dispatcher = std::make_shared<OwnerThreadDispatcher>();
    TQuorvexSDK sdk(dispatcher);
    sdk.SetDLLName(KESTROM_LIBRARY);
    FormFakes::Runner runner(fakes.timers);
    Dialogs dialogs(fakes.timers);
    NoClipboard clipboard;
    // Declared outside the inner block so that the view and its panel outlive the presenter
    // attached to them.
    QuietView view;
    {
        Selvaro::Tfrm_Main main(sdk, fakes.services, runner, dialogs, clipboard, {}, dir.Path().string());
        main.Attach(view);
        main.Shown();
        fakes.timers.Fire(10);
        // Stops the test here when no drive was found, since the burn below needs one; the
        // presenter's own message then says why.
        ASSERT_EQ(main.DriveItems().size(), 1u) << main.InitMessage();
        main.AddTracks({dir.File("kept.wav"), dir.File("gone.wav"), dir.File("cut.flac")});
        ASSERT_EQ(main.Tracks().Size(), 3u);
        // Measured while the file is still whole. These 12 seconds are the length against which
        // the cut file later counts as shorter.
        EXPECT_EQ(main.Tracks().Rows()[2].seconds, 12);

        std::filesystem::remove(dir.File("gone.wav"));
        // Keeps the first third of the bytes, so the file still exists and still begins as it did.
        // That leads to the "shorter" message, not to the one for a missing file.
        std::filesystem::resize_file(dir.File("cut.flac"), std::filesystem::file_size(dir.File("cut.flac")) / 3);
        main.BurnClicked();
        // The burn reports back through the dispatcher, so its events must be pumped until the
        // presenter leaves the burning state. Reading the log before that would see an unfinished
        // run.
        dispatcher->PumpUntil([&main] { return !main.Run().burning; });
        fakes.timers.Fire(100);
        const std::string log = view.panel.log.PlainText();
        // The engine's words for the missing file, not a bare number.
        EXPECT_NE(log.find("Unable to add track #2 " + dir.File("gone.wav") + ": "), std::string::npos) << log;
        EXPECT_EQ(log.find("#2 " + dir.File("gone.wav") + ": (error"), std::string::npos) << log;
        EXPECT_NE(log.find("Unable to add track #3 (shorter than when it was added) " + dir.File("cut.flac")),
                  std::string::npos)
            << log;
        // Both results hold together: the disc with the remaining track was written without error,
        // yet the exit code is 1 because two of the three listed tracks are not on it.
        EXPECT_NE(log.find("Burn process completed successfully"), std::string::npos) << log;
        EXPECT_EQ(main.ExitCode(), 1) << "a disc that lacks tracks of the list is no success";
    }
    // Comes after the presenter is destroyed and before the state file is read, so nothing is
    // using the engine any more when the disc is inspected.
    sdk.SetActive(false);
    Platform::Disc disc;
    std::uint32_t stride = 0;
    bool missing = false;
    std::string error;
    ASSERT_TRUE(Platform::DiscStateFile::Load(dir.File("disc.img.state"), disc, stride, missing, error)) << error;
    ASSERT_EQ(disc.tracks.size(), 1u);
    // CD audio runs at 75 sectors a second, so 12 seconds make 900 sectors.
    EXPECT_EQ(disc.tracks[0].size, 12u * 75) << "the kept track whole";
}

} // namespace SelvaroRealEngineTest
