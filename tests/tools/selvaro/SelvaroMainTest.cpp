// Selvaro's presenters over the fake engine: a command-line burn of a
// playlist with its texts and pauses, playlists laid over the rows they
// made, files the engine refuses, the options and the CD-Text editor.
#include <filesystem>
#include <functional>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormTestKit.h"
#include "tools/framework/SettingsFile.h"
#include "tools/framework/forms/ItemDialogs.h"
#include "tools/multimedia/selvaro/SelvaroMain.h"

namespace SelvaroMainTest {

using namespace Quorvex;
using namespace Selvaro;

// Keeps the last value the presenter sent for each part of the window, so tests compare plain
// fields. Window settings are dropped, as nothing here looks at them.
class MainView : public FormFakes::MainView<ISelvaroView> {
public:
    void ShowProcessPanel(bool shown) override { processShown = shown; }
    void SetDiscItems(const std::vector<std::string>& items, int) override { discs = items; }
    void SetRows(const std::vector<TrackRow>& value) override { rows = value; }
    void SetGauge(const GaugeDisplay& value) override { gauge = value; }
    void SetNoteVisible(bool visible) override { note = visible; }
    void SetSelectionSummary(const std::string& text) override { summary = text; }
    void SetCommandEnabled(const std::string& name, bool enabled) override { commands[name] = enabled; }
    void ApplyWindowSettings(const SelvaroWindow&) override {}
    // Hands out a reference to a member, so this view has to outlive the presenter attached to it.
    IRunPanelView& RunPanelView() override { return panel; }

    std::string summary;
    std::vector<std::string> discs;
    std::vector<TrackRow> rows;
    GaugeDisplay gauge;
    std::map<std::string, bool> commands;
    bool processShown = false, note = false;
    FormFakes::RunPanelView panel;
};

// Stands in for the progress window. Counts are joined into one string, "1/1" being one track and
// one error, and error lines pile up in the order they came.
class ProgressView : public IProgressView {
public:
    void SetTexts(const std::map<std::string, std::string>&) override {}
    void SetCurrent(const std::string&, const std::string&) override {}
    void SetCounts(const std::string& tracks, const std::string& errors) override { counts = tracks + "/" + errors; }
    void AddError(const std::string& line) override { errors.push_back(line); }
    void SetButtonText(const std::string& text) override { button = text; }
    void Close() override { ++closed; }
    std::string counts, button;
    std::vector<std::string> errors;
    int closed = 0;
};

// Each form is run as its window would: the adding scans to its end.
class Dialogs : public ISelvaroDialogs {
public:
    explicit Dialogs(FormFakes::Timers& timers) : m_timers(timers) {}
    // Takes the place of the window's event loop. The fake timers stand still until fired, so one
    // firing starts the scan and the next call repeats until it is finished. When this returns,
    // the caller finds the files already added or refused.
    void Run(Selvaro::Tfrm_Progress& form) override
    {
        form.Attach(progress);
        m_timers.Fire(10);
        m_timers.FireWhileRunning(0);
    }
    // Without a callback the form returns at once with nothing attached or clicked. The CD-Text
    // form below works the same way.
    void Run(Selvaro::Tfrm_Options& form) override
    {
        if (onOptions)
            onOptions(form);
    }
    void Run(Selvaro::Tfrm_CDText& form) override
    {
        if (onCdText)
            onCdText(form);
    }
    // Reports that no colour was picked and leaves the caller's value as it was.
    bool ChooseColor(std::uint32_t&) override { return false; }
    void ShowFileProperties(const std::string& path) override { properties.push_back(path); }

    ProgressView progress;
    std::function<void(Selvaro::Tfrm_Options&)> onOptions;
    std::function<void(Selvaro::Tfrm_CDText&)> onCdText;
    std::vector<std::string> properties;

private:
    FormFakes::Timers& m_timers;
};

// The shared forms' fakes, with the adding dialog run by the test's script.
class Runner : public FormFakes::Runner {
public:
    using FormFakes::Runner::Run;
    using FormFakes::Runner::Runner;
    // The base's handling goes first and the test's script second. An override by itself would
    // hide the base's other Run overloads, hence the using line above.
    void Run(Tfrm_Add& form) override
    {
        FormFakes::Runner::Run(form);
        if (onAdd)
            onAdd(form);
    }
    std::function<void(Tfrm_Add&)> onAdd;
};

// The adding dialog's window: what it was told to show.
class AddView : public IAddView {
public:
    void SetFilterItems(const std::vector<std::string>& items, int index) override
    {
        filters = items;
        filter = index;
    }
    void SetCaption(const std::string& text) override { caption = text; }
    void SetButtonTexts(const std::string&, const std::string&) override {}
    void SetViewItems(const std::vector<std::string>&) override {}
    void SetViewStyle(int value) override { style = value; }
    void SetSize(int w, int h) override
    {
        width = w;
        height = h;
    }
    int Width() const override { return width; }
    int Height() const override { return height; }
    void ShowFolder(const std::vector<Breadcrumb>&, const std::vector<BrowserEntry>& list) override { entries = list; }
    void SetAddEnabled(bool) override {}
    void Close() override {}

    // Looks a name up in the entries last shown, so tests do not depend on the folder's sort
    // order. The -1 for an absent name doubles as the check that a file is filtered out.
    int Index(const std::string& name) const
    {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    std::string caption;
    std::vector<std::string> filters;
    std::vector<BrowserEntry> entries;
    // A filter or style of -1 means that the presenter has not set it yet. The 800 by 600 is the
    // size the presenter reads until it sets another or a test changes it.
    int filter = -1, style = -1, width = 800, height = 600;
};

class Clipboard : public IClipboard {
public:
    void SetText(const std::string& value) override { text = value; }
    std::vector<std::string> Files() const override { return files; }
    std::string text;
    std::vector<std::string> files;
};

// Runs the presenter over the fake engine, with its files in a temporary folder. A test usually
// writes settings, calls Create, then WithDrive, and acts on m_selvaro. Results are read from the
// view, the engine's recorded calls and the files on disk.
class SelvaroMainTest : public FormTest {
protected:
    // The base is set up first, then both paths are pointed into the temporary folder. This comes
    // before any Create, so the presenter starts with them in place.
    void SetUp() override
    {
        FormTest::SetUp();
        m_fakes.system.appData = m_dir.File("config");
        m_fakes.services.settingsPath = m_dir.File("config/Korvane/Korvane/korvane.ini");
    }
    // The presenter refers to the SDK and the fakes of the base fixture, so it goes before the
    // base takes anything down.
    void TearDown() override
    {
        m_selvaro.reset();
        FormTest::TearDown();
    }

    // Replaces the whole settings file: sections from an earlier call are gone. The folders are
    // made first because a fresh temporary folder has none.
    void Settings(const std::string& text)
    {
        std::filesystem::create_directories(m_dir.File("config/Korvane/Korvane"));
        m_dir.Write("config/Korvane/Korvane/korvane.ini", text);
    }

    // May be called again within a test. The new presenter is built before the old one is
    // destroyed, and both use the same view, whose recorded values carry over. Attach comes before
    // Shown so that the presenter has a view when it starts.
    void Create(const std::vector<std::string>& words = {})
    {
        m_selvaro = std::make_unique<Selvaro::Tfrm_Main>(*m_sdk, m_fakes.services, m_runner, m_dialogs, m_clipboard,
                                                         ParseSelvaroArguments(words), m_dir.Path().string());
        m_selvaro->Attach(m_view);
        m_selvaro->Shown();
    }

    // Needs Create first, as it selects the drive on the presenter. The devices are scripted
    // before the SDK is asked for them, and the drive list is filled by hand to match. A failing
    // ASSERT here leaves this helper, not the calling test.
    void WithDrive()
    {
        SetDevices("E: ALPHA WRITER", "");
        Activate();
        ASSERT_TRUE(m_sdk->GetDevices());
        m_selvaro->DriveItems() = {"E: ALPHA WRITER"};
        m_selvaro->SelectDrive(0);
        SetDisc(Medium(u"CD-R", 2, 0, 1, 1), {}, {});
    }

    // A file with an audio name; the fake engine takes any.
    std::string Track(const std::string& name) { return m_dir.Write(name, "not decoded by the fake"); }

    // The opening bracket is part of the match, so a call whose name merely begins with the given
    // one is not counted. Calls stay in the order they were made.
    std::vector<std::string> CallsNamed(const std::string& name) const
    {
        std::vector<std::string> found;
        for (const std::string& call : Calls())
            if (call.rfind(name + "(", 0) == 0)
                found.push_back(call);
        return found;
    }

    std::string LogText() const { return m_view.panel.log.PlainText(); }

    // Members are destroyed in reverse order, so m_selvaro stands last: the view, clipboard,
    // dialogs and runner it refers to are still alive when it goes.
    TempDir m_dir;
    Runner m_runner{m_fakes.timers};
    Dialogs m_dialogs{m_fakes.timers};
    Clipboard m_clipboard;
    MainView m_view;
    std::unique_ptr<Selvaro::Tfrm_Main> m_selvaro;
};

TEST_F(SelvaroMainTest, CommandLineBurnsThePlaylistWithItsTextsAndPauses)
{
    Settings("[Korvane]\nPause=2\nSaveLog=1\n");
    const std::string a = Track("a.wav"), b = Track("b.mp3");
    // The first entry has no description and the second does, so tracks with and without texts
    // both reach the engine. The third names a file that is there but is not audio.
    m_dir.Write("list.m3u", "#EXTM3U\n" + a + "\n#EXTINF:215,Artist - Song\nb.mp3\nnotes.txt\n");
    Track("notes.txt");
    Create({m_dir.File("list.m3u"), "e", "-b", "-x"});
    WithDrive();
    // The command line is carried out from this timer, which is why the drive can still be
    // prepared after Create.
    m_fakes.timers.Fire(10);
    ASSERT_EQ(m_selvaro->Tracks().Size(), 2u) << "a text file is no track";
    EXPECT_EQ(m_selvaro->Tracks().Rows()[1].display, "02. Artist - Song");
    EXPECT_EQ(m_selvaro->Tracks().Rows()[0].pause, 2);
    EXPECT_EQ(m_selvaro->Tracks().Rows()[0].seconds, 215) << "the length is the engine's";
    EXPECT_TRUE(m_view.processShown);
    const std::vector<std::string> texts = CallsNamed("SetAudioFileProperty");
    // One call for the disc, under "\\", and one for each track, under its number. The 2 in the
    // track calls is the pause from the settings, and the disc has none.
    ASSERT_EQ(texts.size(), 3u) << LogText();
    EXPECT_EQ(texts[0], "SetAudioFileProperty(\\,,,,0,0,,0)");
    EXPECT_EQ(texts[1], "SetAudioFileProperty(\\01,,,,2,0,,0)");
    EXPECT_EQ(texts[2], "SetAudioFileProperty(\\02,Song,Artist,,2,0,,0)");
    EXPECT_EQ(Last(Calls(), "AddFile").rfind("AddFile(" + b, 0), 0u);
    // Two tracks of 215 seconds and two pauses of 2 make 434 seconds, which is 07:14.
    EXPECT_NE(LogText().find("2 tracks (07:14)"), std::string::npos) << LogText();

    TQuorvexEvents& events = m_sdk->Events();
    // The fake engine does not burn, so its events are raised by hand in the order of a real run:
    // progress, finalizing, done. The empty text in the last one means that the engine has no
    // error to report.
    events.OnProcess.Get()(*m_sdk, 50, 80, 0, 2048.0, 4096.0);
    events.OnFinalize.Get()(*m_sdk);
    events.OnBurnDone.Get()(*m_sdk, u"");
    m_fakes.timers.Fire(100);
    EXPECT_NE(LogText().find("Burn process completed successfully"), std::string::npos) << LogText();
    // The "-x" word makes the window close itself once the burn is over.
    EXPECT_EQ(m_view.closed, 1);
    EXPECT_EQ(m_selvaro->ExitCode(), 0);
    EXPECT_EQ(m_fakes.sounds.played, std::vector<RunSound>{RunSound::Default});
    EXPECT_TRUE(std::filesystem::exists(m_dir.File("config/Korvane/Korvane/log.txt")));
}

TEST_F(SelvaroMainTest, ACancelledBurnEndsUnderItsOwnCaptionWithTheErrorSound)
{
    Create();
    WithDrive();
    m_selvaro->AddTracks({Track("a.wav")});
    // Taken before the burn, since progress puts its percentage in front of it.
    const std::string caption = m_view.caption;
    m_selvaro->BurnClicked();
    TQuorvexEvents& events = m_sdk->Events();
    events.OnProcess.Get()(*m_sdk, 3, 80, 0, 2048.0, 4096.0);
    m_fakes.timers.Fire(100);
    EXPECT_EQ(m_view.caption, "3% " + caption);
    // The answer is set first because cancelling asks for confirmation, and the fake message box
    // replies at once.
    m_fakes.messages.answer = MessageAnswer::Yes;
    m_selvaro->CancelClicked();
    events.OnBurnDone.Get()(*m_sdk, u"Operation aborted");
    m_fakes.timers.Fire(100);
    // A second firing, so the checks below hold after a further tick too and not just at the
    // moment the run ends.
    m_fakes.timers.Fire(100);
    EXPECT_EQ(m_view.caption, caption) << "a cancelled disc is not shown as written";
    EXPECT_EQ(m_view.panel.action, "Operation cancelled by user");
    // The bar stays where the last progress event left it: 3 of 80, 0 gives 3 percent.
    EXPECT_EQ(m_view.panel.disc.first, 3);
    EXPECT_EQ(m_fakes.sounds.played, std::vector<RunSound>{RunSound::Error});
    EXPECT_EQ(m_selvaro->ExitCode(), 1);
}

TEST_F(SelvaroMainTest, TracksTheEngineRefusesAtTheBurnFailTheRun)
{
    Create();
    WithDrive();
    // Added while the engine still takes every file. The error is scripted afterwards, so it
    // strikes at the burn and not during the adding scan.
    m_selvaro->AddTracks({Track("a.wav"), Track("b.flac")});
    ASSERT_EQ(m_selvaro->Tracks().Size(), 2u);
    // The files went between adding and burning.
    SetResult("AddFile", 18);
    m_selvaro->BurnClicked();
    EXPECT_NE(LogText().find("Unable to add track #1 " + m_dir.File("a.wav") + ": text of 18 (error 18)"),
              std::string::npos)
        << LogText();
    // The first refusal does not stop the loop: the second track is tried and logged under its own
    // number.
    EXPECT_NE(LogText().find("Unable to add track #2 " + m_dir.File("b.flac") + ": text of 18 (error 18)"),
              std::string::npos)
        << LogText();
    // The engine itself ends without an error, so the exit code of 1 has to come from the tracks
    // refused earlier.
    m_sdk->Events().OnBurnDone.Get()(*m_sdk, u"");
    m_fakes.timers.Fire(100);
    EXPECT_EQ(m_selvaro->ExitCode(), 1) << "a disc without its tracks is no success";
}

// The adding dialog stays open for several batches, hands folders over
// to the scan (which skips them) and keeps its view, size, file type and
// folder in its own section.
TEST_F(SelvaroMainTest, TheAddingDialogTakesSeveralBatchesAndRemembersItsPlace)
{
    Create();
    WithDrive();
    const std::string music = m_dir.File("music");
    std::filesystem::create_directories(music + "/album");
    m_dir.Write("music/one.wav", "x");
    m_dir.Write("music/two.flac", "x");
    m_dir.Write("music/notes.txt", "x");
    // Written after Create and still in effect, because the dialog reads its section when it
    // opens.
    Settings("[Korvane - Audio]\nPath=" + music + "\n");
    AddView view;
    m_runner.onAdd = [&](Tfrm_Add& add) {
        add.Attach(view);
        EXPECT_EQ(add.Folder(), music);
        EXPECT_EQ(view.Index("notes.txt"), -1) << "audio files and folders only";
        // File and folder are chosen together. The folder adds no row, which is why two batches
        // end in two tracks.
        add.SelectionChanged({view.Index("one.wav"), view.Index("album")});
        add.AddClicked();
        add.FilterChosen(5); // " - FLAC"
        // Looked up anew, since the chosen file type changes which entries are shown and at which
        // positions.
        add.SelectionChanged({view.Index("two.flac")});
        add.AddClicked();
        add.ViewChanged(avList);
        // Plays the user resizing the window. Closing reads the size back from the view, so the
        // untouched height of 600 is saved as well.
        view.width = 700;
        add.Closing();
    };
    m_selvaro->AddTracksClicked();
    EXPECT_EQ(view.caption, "Add Tracks");
    ASSERT_EQ(view.filters.size(), 10u);
    EXPECT_EQ(view.filters[0], "All audio formats");
    ASSERT_EQ(m_selvaro->Tracks().Size(), 2u);
    EXPECT_EQ(m_selvaro->Tracks().Rows()[1].fileName, "two.flac");

    TSettingsFile settings(m_fakes.services.settingsPath);
    ASSERT_TRUE(settings.Load());
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"View", "1"}, {"Width", "700"}, {"Height", "600"}, {"Filter", "5"}, {"Path", music}})
        EXPECT_EQ(settings.ReadString("Korvane - Audio", key, ""), value) << key;
    // A fresh view with -1 for filter and style and a width of 800, so the values checked below
    // can only have come from what was remembered.
    AddView again;
    m_runner.onAdd = [&](Tfrm_Add& add) { add.Attach(again); };
    m_selvaro->AddTracksClicked();
    EXPECT_EQ(again.filter, 5);
    EXPECT_EQ(again.style, avList);
    EXPECT_EQ(again.width, 700);
}

// Titles are laid over the rows their own entries made, whatever the list
// held before and whichever entries named missing files.
TEST_F(SelvaroMainTest, PlaylistTextsLandOnTheRowsTheirEntriesMade)
{
    Create();
    WithDrive();
    m_selvaro->AddTracks({Track("before.wav")});
    m_selvaro->Tracks().Rows()[0].title = "Kept";
    Track("one.wav");
    Track("two.wav");
    // Four files are named and one is missing. With before.wav in row 0, one.wav, two.wav and
    // three.wav make rows 1 to 3. Laying titles by position in the sheet would put "Lost" on
    // two.wav.
    m_dir.Write("sheet.cue", "PERFORMER \"Band\"\nTITLE \"Album\"\n"
                             "FILE \"one.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n"
                             "FILE \"missing.wav\" WAVE\n  TRACK 02 AUDIO\n    TITLE \"Lost\"\n"
                             "FILE \"two.wav\" WAVE\n  TRACK 03 AUDIO\n"
                             "FILE \"three.wav\" WAVE\n  TRACK 04 AUDIO\n    TITLE \"Refused\"\n");
    Track("three.wav");
    m_selvaro->FilesDropped({m_dir.File("sheet.cue")});
    // A reference to the presenter's own rows, not a copy, so it also shows the rows added by the
    // second drop.
    const std::vector<TrackRow>& rows = m_selvaro->Tracks().Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].title, "Kept");
    EXPECT_EQ(rows[1].title, "One");
    EXPECT_EQ(rows[2].title, "") << "no title of its own: the tags' (none)";
    EXPECT_EQ(rows[3].title, "Refused");
    EXPECT_EQ(m_selvaro->Disc().performer, "Band");
    EXPECT_EQ(m_selvaro->Disc().title, "Album");

    m_dir.Write("list.pls", "[playlist]\nNumberOfEntries=3\nFile1=gone.wav\nTitle1=Gone\nFile2=one.wav\n"
                            "Title2=Uno\nFile3=two.wav\nTitle3=Dos\n");
    // Files already in the list are added again as new rows. File1 is missing, so File2 and File3
    // make rows 4 and 5.
    m_selvaro->FilesDropped({m_dir.File("list.pls")});
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].title, "Kept") << "nothing runs past or onto rows of before";
    EXPECT_EQ(rows[4].title, "Uno");
    EXPECT_EQ(rows[5].title, "Dos");
}

TEST_F(SelvaroMainTest, FilesTheEngineRefusesAreListedAndTheDialogWaits)
{
    Create();
    WithDrive();
    SetResult("AddFile", 7);
    const std::string bad = Track("bad.wav");
    // A folder with an audio file's extension: the name alone must not get it tried as a track.
    std::filesystem::create_directory(m_dir.File("folder.wav"));
    // Built directly, without the main window. The last argument is called for each track added,
    // so here any call is a failure.
    Selvaro::Tfrm_Progress progress(*m_sdk, m_fakes.services, {bad, Track("text.txt"), m_dir.File("folder.wav")}, {},
                                    [](AddedTrack) { FAIL() << "no row"; });
    ProgressView view;
    progress.Attach(view);
    m_fakes.timers.Fire(10);
    m_fakes.timers.FireWhileRunning(0);
    EXPECT_EQ(view.errors, std::vector<std::string>{"Cannot add track " + bad + ": text of 7 (error 7)"});
    EXPECT_EQ(view.counts, "1/1") << "only the audio file is tried";
    EXPECT_EQ(CallsNamed("ClearAll").size(), 3u) << "the project is emptied after every entry";
    // Errors hold the dialog open for one request. The first is refused, with the button reading
    // OK by then, and the second goes through.
    EXPECT_FALSE(progress.CloseQuery());
    EXPECT_EQ(view.button, "OK");
    EXPECT_TRUE(progress.CloseQuery());

    // Unattended, the dialog closes after its scan; the main window keeps the errors.
    AddOptions unattended;
    // The same refused file, but now the first request to close is granted.
    unattended.closeWhenDone = true;
    Selvaro::Tfrm_Progress closing(*m_sdk, m_fakes.services, {bad}, unattended, [](AddedTrack) {});
    ProgressView closingView;
    closing.Attach(closingView);
    m_fakes.timers.Fire(10);
    m_fakes.timers.FireWhileRunning(0);
    EXPECT_TRUE(closing.CloseQuery());
    Create({m_dir.File("none.m3u"), "", "", "-X"});
    // The engine still refuses with 7. The "-X" word makes this run unattended, so the error has
    // to be found in the main window after the dialog is gone.
    m_selvaro->AddTracks({bad});
    EXPECT_EQ(m_selvaro->AddErrors().size(), 1u);
    EXPECT_TRUE(m_selvaro->Tracks().Empty());
}

TEST_F(SelvaroMainTest, OptionsDialogDefaultsStoreAndApplyThePause)
{
    // The cache lies above the box's maximum on purpose: 2000 must show as 1024.
    Settings("[Korvane]\nCache=2000\nMethod=0\n");
    Create();
    WithDrive();
    m_selvaro->AddTracks({Track("a.wav"), Track("b.wav")});
    // Serves as the page's controls, by name. The getters use at(), which throws if the form reads
    // a control that it never filled.
    struct Page : Selvaro::IOptionsView {
        void SetChecked(const std::string& c, bool v) override { checks[c] = v; }
        bool Checked(const std::string& c) const override { return checks.at(c); }
        void SetIndex(const std::string& c, int v) override { indexes[c] = v; }
        int Index(const std::string& c) const override { return indexes.at(c); }
        void SetText(const std::string& c, const std::string& v) override { texts[c] = v; }
        std::string Text(const std::string& c) const override { return texts.at(c); }
        void SetTexts(const std::map<std::string, std::string>&) override {}
        void SetMethodItems(const std::vector<std::string>&) override {}
        void SetVolumeEnabled(bool enabled) override { volume = enabled; }
        void Close() override {}
        std::map<std::string, bool> checks;
        std::map<std::string, int> indexes;
        std::map<std::string, std::string> texts;
        bool volume = true;
    } page;
    m_selvaro->SetCopies(3);
    m_dialogs.onOptions = [&page](Selvaro::Tfrm_Options& form) {
        form.Attach(page);
        EXPECT_EQ(page.texts["txt_Cache"], "1024") << "the arrows' maximum";
        EXPECT_EQ(page.indexes["cb_Method"], 0);
        EXPECT_FALSE(page.volume);
        // Defaults come before the pause is typed, or they would overwrite it. The values stored
        // below, such as cache 128 and method 1, are therefore the defaults and not those from the
        // file.
        form.DefaultClicked();
        page.texts["txt_Pause"] = "3";
        form.OkClicked();
    };
    m_selvaro->OptionsClicked();
    EXPECT_EQ(m_selvaro->Copies(), 3);
    EXPECT_EQ(m_selvaro->Tracks().Rows()[1].pause, 3) << "a changed pause goes to every row";
    // Twice 215 seconds plus twice 3 seconds of pause is 436 seconds, or 07:16.
    EXPECT_EQ(m_view.gauge.total, "Total time: 07:16 (Tracks: 2) ");
    TSettingsFile file(m_fakes.services.settingsPath);
    file.Load();
    EXPECT_EQ(file.ReadString("Korvane", "Method", ""), "1");
    EXPECT_EQ(file.ReadString("Korvane", "Cache", ""), "128");
    EXPECT_EQ(file.ReadString("Korvane", "AudioLowSpeed", ""), "1");
    // The fallback comes back because the key is absent: copies last for the session and are not
    // stored.
    EXPECT_EQ(file.ReadString("Korvane", "Copies", "none"), "none");
}

TEST_F(SelvaroMainTest, CdTextEditorWritesTheTrackAndTheDisc)
{
    Create();
    WithDrive();
    m_selvaro->AddTracks({Track("a.wav"), Track("b.wav")});
    // Holds both pages' fields: the form fills them and reads them back on OK.
    struct Editor : ICdTextView {
        void SetTexts(const std::map<std::string, std::string>&) override {}
        void ShowTrackPage(bool shown) override { trackPage = shown; }
        void SetTrack(const CdTextFields& fields) override { track = fields; }
        CdTextFields Track() const override { return track; }
        void SetDisc(const CdTextFields& fields) override { disc = fields; }
        CdTextFields Disc() const override { return disc; }
        void Close() override {}
        CdTextFields track, disc;
        bool trackPage = true;
    } editor;
    m_dialogs.onCdText = [&editor](Selvaro::Tfrm_CDText& form) {
        form.Attach(editor);
        // Typed after Attach, which fills the fields from the project. Both codes are one
        // character too long, to show them cut: 13 characters to 12 for the track and 14 to 13 for
        // the disc.
        editor.track.performer = "Singer";
        editor.track.title = "Tune";
        editor.track.code = "USKV012345678";
        editor.track.pause = "5";
        editor.disc.title = "Album";
        editor.disc.code = "01234567890123";
        form.OkClicked();
    };
    m_selvaro->CdTextClicked();
    EXPECT_FALSE(editor.trackPage) << "no row selected: the disc page alone";
    EXPECT_EQ(m_selvaro->Disc().title, "Album");
    EXPECT_EQ(m_selvaro->Disc().ean, "0123456789012");
    // The script typed track texts as well, but with no row selected they go nowhere.
    EXPECT_EQ(m_selvaro->Tracks().Rows()[0].title, "");

    // One flag per row: the second of two is selected, so it can move up but not down.
    m_selvaro->SelectionChanged({false, true});
    m_selvaro->CdTextClicked();
    EXPECT_TRUE(editor.trackPage);
    const TrackRow& row = m_selvaro->Tracks().Rows()[1];
    EXPECT_EQ(row.display, "02. Singer - Tune");
    EXPECT_EQ(row.isrc, "USKV01234567");
    EXPECT_EQ(row.pause, 5);
    // Twice 215 seconds plus the one pause of 5 is 435 seconds, or 07:15. The selection summary
    // leaves the pause out: 215 seconds is 03:35.
    EXPECT_EQ(m_view.gauge.total, "Total time: 07:15 (Tracks: 2) ");
    EXPECT_EQ(m_view.summary, "Selected: 1 track, 03:35 ");
    EXPECT_FALSE(m_view.commands["TrackDown1"]);
    EXPECT_TRUE(m_view.commands["TrackUp1"]);
}

TEST_F(SelvaroMainTest, ClosingAsksToSaveUnlessTheRunEndsByItself)
{
    Create();
    WithDrive();
    m_selvaro->AddTracks({Track("a.wav")});
    m_fakes.messages.answer = MessageAnswer::Cancel;
    // Cancel keeps the window open.
    EXPECT_FALSE(m_selvaro->CloseQuery());
    EXPECT_EQ(m_fakes.messages.shown.back(), "Do you want to save your compilation?");
    m_fakes.messages.answer = MessageAnswer::Yes;
    // Yes leads on to the file dialog, so its answer has to be waiting before CloseQuery is
    // called.
    m_fakes.files.answers = {m_dir.File("saved.m3u8")};
    EXPECT_TRUE(m_selvaro->CloseQuery());
    EXPECT_TRUE(std::filesystem::exists(m_dir.File("saved.m3u8")));

    // The playlist word may name nothing; without it no other word counts.
    Create({m_dir.File("none.m3u"), "", "", "-X"});
    m_selvaro->AddTracks({Track("b.wav")});
    // Counted after the track is added, so a message from an earlier step is not mistaken for the
    // question about saving.
    const std::size_t asked = m_fakes.messages.shown.size();
    EXPECT_TRUE(m_selvaro->CloseQuery());
    EXPECT_EQ(m_fakes.messages.shown.size(), asked) << m_fakes.messages.shown.back();
}

} // namespace SelvaroMainTest
