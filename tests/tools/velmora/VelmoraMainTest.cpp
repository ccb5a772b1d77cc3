// The media disc tool's main presenter without a window: over the fake
// engine with the shared forms' fakes, a fake video DVD mode dialog and
// views that keep what they were shown.
#include <filesystem>
#include <fstream>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormTestKit.h"
#include "tools/framework/compilation/AddingDialog.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/multimedia/velmora/VelmoraMain.h"

namespace VelmoraMainTests {

using namespace Quorvex;
using namespace Velmora;

namespace {

// Start builds the presenter on the fakes, attaches the editor view and the main view and then
// shows it. Work the presenter puts off runs only when a test fires the fake timers, with 10 after
// the start and with 100 after a drop or a finished burn. What happened is then read from the
// fakes: captions, speeds, messages, sounds and counts of dialogs. The views and dialogs belong to
// the fixture and outlive a presenter that Start replaces, so their values carry over.
class VelmoraEditorView : public IEditorView {
public:
    void SetColumnCaptions(const std::vector<std::string>&) override {}
    void SetRows(const std::vector<EditorRow>& value) override { rows = value.size(); }
    std::vector<int> Selection() const override { return {}; }
    void Select(const std::vector<int>&, int) override {}
    void SetPathItems(const std::vector<std::string>&, int) override {}
    void SetDiscName(const std::string& text) override { discName = text; }
    void SetSortArrow(int, bool) override {}
    void SetSummary(const std::string&) override {}
    void SetRemoveEnabled(bool) override {}
    void SetPropertiesEnabled(bool) override {}
    void ShowNote(bool) override {}
    void SetSizeDisplay(int value, std::uint32_t, const std::string&, const std::string&,
                        const std::string& freeText) override
    {
        percent = value;
        free = freeText;
    }
    std::string TypeName(const std::string&, bool) const override { return "File"; }
    void ShowMediumChoice(int discIndex, int, bool) override { disc = discIndex; }
    std::size_t rows = 0;
    // Both start at -1, so a value that was never shown can't pass for index 0 or an empty gauge.
    int percent = -1, disc = -1;
    std::string discName, free;
};

class VelmoraView : public FormFakes::MainView<IVelmoraView> {
public:
    void ShowProcessPanel(bool shown) override { process = shown; }
    void SetDiscItems(const std::vector<std::string>& items) override { discs = items; }
    IRunPanelView& RunPanelView() override { return panel; }

    std::vector<std::string> discs;
    bool process = false;
    FormFakes::RunPanelView panel;
};

// Adds what it is given right away, as the adding dialog would.
class VelmoraDialogs : public IMediaDialogs {
public:
    // Counts the call and returns at once, as do the two below. The compilation isn't changed
    // here, so a test that needs files in it appends them itself.
    void Run(Tfrm_Adding&) override { ++adding; }
    void Run(Tfrm_Prepare&) override { ++prepared; }
    void Run(MediaOptionsForm&) override { ++options; }
    int adding = 0, prepared = 0, options = 0;
};

class FakeVideoDialogs : public IVideoDvdDialogs {
public:
    // Plays the user's answer: the conversion choice goes into the fields, and a picked folder
    // joins droppedPaths, where the presenter finds it. An empty picked stands for a user who
    // chose no folder.
    void ChooseMode(VideoDvdFields& fields, TQuorvexSDK&) override
    {
        ++modes;
        fields.convertDvd = convert;
        if (!picked.empty())
            fields.droppedPaths.push_back(picked);
    }
    void ConvertAndAuthor(VideoDvdFields&, const std::string& folder, ILogView&) override
    {
        converted.push_back(folder);
    }
    int modes = 0;
    bool convert = false;
    std::string picked;
    std::vector<std::string> converted;
};

} // namespace

class VelmoraMainTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        // Both paths point into the temporary folder, so a test neither reads nor overwrites the
        // user's real settings. The base SetUp comes first.
        m_fakes.system.appData = m_dir.File("config");
        m_fakes.services.settingsPath = m_dir.File("config/Korvane/Korvane/korvane.ini");
    }

    void TearDown() override
    {
        // The presenter was built on the engine and the fakes of the base fixture, so it goes
        // before their teardown.
        m_velmora.reset();
        FormTest::TearDown();
    }

    Tfrm_Main& Start(const std::vector<std::string>& words)
    {
        m_sdk->SetBurningDevicesOnly(true);
        // On a second Start the new presenter is fully built before the assignment destroys the
        // old one.
        m_velmora = std::make_unique<Tfrm_Main>(*m_sdk, m_fakes.services, m_runner, m_dialogs, m_video,
                                                ParseVelmoraArguments(words), m_dir.Path().string());
        // Both views have to be attached before Shown, which starts the work that fills them.
        m_velmora->Editor().Attach(m_editor);
        m_velmora->Attach(m_view);
        m_velmora->Shown();
        return *m_velmora;
    }

    TempDir m_dir;
    FormFakes::Runner m_runner{m_fakes.timers};
    VelmoraDialogs m_dialogs;
    FakeVideoDialogs m_video;
    VelmoraEditorView m_editor;
    VelmoraView m_view;
    std::unique_ptr<Tfrm_Main> m_velmora;
};

TEST_F(VelmoraMainTest, TheFirstWordChoosesTheKindAndOnlyAVideoDvdAsksForItsMode)
{
    SetDevices("E: ALPHA WRITER", "E:");
    SetResult("GetMediumInformation", 1);
    // No word at all counts as DVD, and the kind is recognised in lower case too. Only the DVD row
    // expects the mode dialog, once.
    struct Case {
        std::vector<std::string> words;
        const char* caption;
        std::size_t discs;
        int modes;
        std::vector<std::string> speeds;
    } cases[] = {
        {{}, "DVD-Video - Korvane", 2, 1, {"16x", "12x", "8x", "6x", "4x", "2x"}},
        {{"mp3"}, "MP3 Disc - Korvane", 7, 0, {"52x", "32x", "24x", "16x", "8x", "4x"}},
        {{"AVCHD"}, "BDMV/AVCHD - Korvane", 6, 0, {"6x", "4x", "2x", "1x"}},
    };
    for (const Case& c : cases) {
        // The same dialog fake serves every round, so its count starts again here.
        m_video.modes = 0;
        Start(c.words);
        m_fakes.timers.Fire(10);
        EXPECT_EQ(m_view.caption, c.caption);
        EXPECT_EQ(m_view.discs.size(), c.discs) << c.caption;
        EXPECT_EQ(m_video.modes, c.modes) << c.caption;
        // An MP3 disc starts at index 0, the CD size, and so lists the CD speeds.
        EXPECT_EQ(m_view.speeds, c.speeds) << c.caption;
        EXPECT_EQ(m_editor.disc, 0) << c.caption;
    }
    // A Blu-ray size of an MP3 disc lists the Blu-ray speeds.
    m_velmora->DiscSizeChosen(3);
    EXPECT_EQ(m_view.speeds, (std::vector<std::string>{"6x", "4x", "2x", "1x"}));
}

TEST_F(VelmoraMainTest, AFolderPickedInTheModeDialogIsAddedOnTheNextTick)
{
    SetDevices("E: ALPHA WRITER", "E:");
    SetResult("GetMediumInformation", 1);
    m_video.picked = m_dir.File("VIDEO_TS");
    Start({"DVD"});
    m_fakes.timers.Fire(10);
    // The first tick only runs the mode dialog; the folder waits in droppedPaths until the next
    // one.
    EXPECT_EQ(m_dialogs.adding, 0);
    m_fakes.timers.Fire(100);
    EXPECT_EQ(m_dialogs.adding, 1);
    // The list must be emptied once it is taken, or the same folder would be added again.
    EXPECT_TRUE(m_velmora->VideoFields().droppedPaths.empty());
}

TEST_F(VelmoraMainTest, AnEmptyCompilationIsNotBurned)
{
    SetDevices("E: ALPHA WRITER", "E:");
    Start({"MP3"});
    m_fakes.timers.Fire(10);
    m_velmora->BurnClicked();
    ASSERT_FALSE(m_fakes.messages.shown.empty());
    EXPECT_EQ(m_fakes.messages.shown.back(), "Please add at least one file to the list.");
    // The refusal comes before anything is prepared: no process panel and no prepare dialog.
    EXPECT_FALSE(m_view.process);
    EXPECT_EQ(m_dialogs.prepared, 0);
}

TEST_F(VelmoraMainTest, ABurnEndsWithTheDefaultBeepAndAFailedOneWithTheErrorSound)
{
    SetDevices("E: ALPHA WRITER", "E:");
    SetDisc(Medium(u"CD-R", 2, 0, 1, 1), {}, {});
    Start({"MP3"});
    m_fakes.timers.Fire(10);
    CompilationState& compilation = m_velmora->Compilation();
    // The file goes straight into the tree, past the adding dialog, so Recount has to bring the
    // totals up to date before the burn.
    compilation.Root().Append(NewFileElement("song.mp3", "", false, 4096, m_dir.Write("song.mp3", "mp3")));
    compilation.Recount();
    TQuorvexEvents& events = m_sdk->Events();
    // Taken before the burn, because a successful one puts "100% " in front of the caption.
    const std::string caption = m_view.caption;
    struct Case {
        const char16_t* error;
        RunSound sound;
        std::string caption;
        int exitCode;
    };
    for (const Case& c :
         {Case{u"", RunSound::Default, "100% " + caption, 0}, Case{u"Write error", RunSound::Error, caption, 1}}) {
        m_fakes.sounds.played.clear();
        m_velmora->BurnClicked();
        ASSERT_TRUE(m_view.process);
        // The engine is a fake, so the test raises the end of the burn itself. An empty error text
        // means success.
        events.OnBurnDone.Get()(*m_sdk, c.error);
        // The presenter deals with the result on its timer, so sound, caption and exit code are
        // checked only after this tick.
        m_fakes.timers.Fire(100);
        EXPECT_EQ(m_fakes.sounds.played, std::vector<RunSound>{c.sound});
        EXPECT_EQ(m_view.caption, c.caption);
        EXPECT_EQ(m_velmora->ExitCode(), c.exitCode);
        // Leaves the finished run, so the second round can burn from the same presenter again.
        m_velmora->AdvanceClicked();
    }
}

TEST_F(VelmoraMainTest, ASinglePlaylistDroppedOnAnMp3DiscAddsItsFiles)
{
    const std::string folder = m_dir.Path().string() + "/";
    // The song has to exist: a relative playlist entry that names no file is dropped, and nothing
    // would be left to add.
    std::ofstream(folder + "song.mp3") << "x";
    std::ofstream(folder + "list.m3u") << "song.mp3\n";
    Start({"MP3"});
    m_velmora->Editor().FilesDropped({folder + "list.m3u"});
    m_fakes.timers.Fire(100);
    EXPECT_EQ(m_dialogs.adding, 1);
    // With more than the playlist, everything is added as it stands.
    m_velmora->Editor().FilesDropped({folder + "list.m3u", folder + "song.mp3"});
    m_fakes.timers.Fire(100);
    EXPECT_EQ(m_dialogs.adding, 2);
}

TEST_F(VelmoraMainTest, TheGaugeCountsTheKindsCostPerEntry)
{
    Start({"AVCHD"});
    CompilationState& compilation = m_velmora->Compilation();
    // Two entries at 3247 bytes each take 6494 bytes. With 1048576 more held back from 4706074624,
    // the size is 4705019554 and exactly 1 MB stays free. The totals are set by hand over an empty
    // tree, so a Recount here would undo them.
    compilation.Totals() = {4706074624LL - 3247 * 2 - 1048576, 1, 1};
    m_velmora->Editor().ShowCompilationSize();
    EXPECT_EQ(m_editor.free, "Free space: 1 MB");
    // Fills the last megabyte, which brings the gauge to exactly 100 with the entry costs
    // included.
    compilation.Totals().size += 1048576;
    m_velmora->Editor().ShowCompilationSize();
    EXPECT_EQ(m_editor.percent, 100);
}

TEST_F(VelmoraMainTest, CloseKeepsTheWindowKeysAndTheTvSystem)
{
    Start({"DVD"});
    // The index 3 must come back unchanged, not reduced to a plain PAL or NTSC choice.
    m_velmora->VideoFields().pal = 3;
    m_velmora->Closing(false, 500, 700, {1, 2, 3, 4});
    // Reads the file anew, so the checks cover what Closing wrote to disk.
    TSettingsFile settings(m_fakes.services.settingsPath);
    settings.Load();
    EXPECT_EQ(settings.ReadInteger("Korvane", "PAL", 0), 3);
    EXPECT_EQ(settings.ReadInteger("DataCD", "Width", 0), 700);
    EXPECT_EQ(settings.ReadString("Korvane", "DiscColor", ""), "$00ABA601");
}

} // namespace VelmoraMainTests
