// Quentil's main presenter without a window: over the fake engine with the
// shared forms' fakes, the events delivered on the test's thread.
#include <filesystem>
#include <fstream>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormTestKit.h"
#include "tools/framework/compilation/AddingDialog.h"
#include "tools/image/quentil/QuentilMain.h"

// The test names live in a namespace of their own: the test program may
// compile several sources as one unit.
namespace QuentilMainTests {

using namespace Quorvex;
using namespace Quorvex::Quentil;
namespace fs = std::filesystem;

namespace {

// Keeps only what the tests read back, the rows and the size text. The selection goes the other
// way: a test fills it in and the presenter reads it through Selection(). All other setters drop
// their values.
class QuietEditorView : public IEditorView {
public:
    void SetColumnCaptions(const std::vector<std::string>&) override {}
    void SetRows(const std::vector<EditorRow>& value) override { rows = value; }
    std::vector<int> Selection() const override { return selection; }
    void Select(const std::vector<int>&, int) override {}
    void SetPathItems(const std::vector<std::string>&, int) override {}
    void SetDiscName(const std::string&) override {}
    void SetSortArrow(int, bool) override {}
    void SetSummary(const std::string&) override {}
    void SetRemoveEnabled(bool) override {}
    void SetPropertiesEnabled(bool) override {}
    void ShowNote(bool) override {}
    void SetSizeDisplay(int, std::uint32_t, const std::string&, const std::string& value, const std::string&) override
    {
        // Only the fourth argument is kept, since the tests compare just the end of that text.
        total = value;
    }
    std::string TypeName(const std::string&, bool) const override { return "File"; }

    // Gives the index of the first row with this caption, or -1 if there is none. Looking rows up
    // by caption keeps the tests independent of the sort order.
    int Row(const std::string& caption) const
    {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].caption == caption)
                return static_cast<int>(i);
        return -1;
    }

    std::vector<EditorRow> rows;
    std::vector<int> selection;
    std::string total;
};

// The view outlives the presenters started over it, so its values carry over from one Start to the
// next. Tests that loop over cases reset the fields and log lines they check.
class QuentilView : public FormFakes::MainView<IQuentilView> {
public:
    void ShowProcessPanel(bool shown) override { process = shown; }
    void SetBootTool(bool value) override { boot = value; }
    void SetDiscItems(const std::vector<std::string>& items) override { discs = items; }
    IRunPanelView& RunPanelView() override { return panel; }

    std::vector<std::string> discs;
    bool process = false, boot = false;
    FormFakes::RunPanelView panel;
};

class QuietAddingView : public IAddingView {
public:
    void SetCaption(const std::string&) override {}
    void SetTexts(const std::vector<std::string>&, const std::string&) override {}
    void SetName(const std::string&) override {}
    void SetPath(const std::string&) override {}
    void SetFileCount(const std::string&) override {}
    void SetWarningCount(const std::string&) override {}
    // Every question about replacing an entry is answered with No, so adding files never waits for
    // a user.
    ReplaceAnswer AskReplace(const std::string&) override { return raNo; }
    void Close() override {}
};

// The adding dialog scans for real; the prepare dialog is replaced by the
// engine call it ends with.
class Dialogs : public ICompilationDialogs {
public:
    explicit Dialogs(FormFakes::Timers& timers) : m_timers(timers) {}
    void Run(Tfrm_Adding& form) override
    {
        // The view lives only for this call. The timers are fired before returning so that the
        // form's delayed work happens while the view still exists.
        QuietAddingView view;
        form.Attach(view);
        form.Shown();
        m_timers.Fire(10);
    }
    // Counts every run, with or without a prepare function, so the tests can tell whether a build
    // got as far as preparing. The check matters because calling an empty std::function throws.
    void Run(Tfrm_Prepare&) override
    {
        ++prepared;
        if (prepare)
            prepare();
    }
    void Run(Tfrm_Options&) override {}

    std::function<void()> prepare;
    int prepared = 0;

private:
    // Refers to the timers of the base fixture, which are constructed before the members of
    // QuentilMainTest and destroyed after them.
    FormFakes::Timers& m_timers;
};

// SetUp makes the engine wrapper, the paths and the source files, but no presenter. Each test
// first writes settings, fake answers and free space as it needs them, then calls Start, because a
// command line with an image path builds during Start already.
class QuentilMainTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        // The dispatcher is handed to the SDK and also kept here, because Deliver has to pump the
        // same one for engine events to arrive.
        m_dispatcher = std::make_shared<OwnerThreadDispatcher>();
        m_sdk = std::make_unique<TQuorvexSDK>(m_dispatcher);
        m_sdk->SetDLLName(FAKE_KESTROM);
        m_fakes.system.appData = m_dir.File("config");
        m_fakes.services.settingsPath = m_dir.File("config/Korvane/Korvane/korvane.ini");
        fs::create_directories(m_dir.Path() / "source" / "sub");
        // The two files hold 3000 and 1000 bytes, one of them in a subfolder. The expected total
        // of 4000 bytes and the log text "2 files" depend on them. Each temporary stream closes at
        // the end of its statement, so the data is on disk before a scan.
        std::ofstream(m_dir.Path() / "source" / "a.txt") << std::string(3000, 'a');
        std::ofstream(m_dir.Path() / "source" / "sub" / "b.txt") << std::string(1000, 'b');
        SetDevices("#: Image device", "#:");
    }

    void TearDown() override
    {
        // The presenter was built over the SDK and the fakes, so it has to go before the base
        // class takes its part down.
        m_quentil.reset();
        FormTest::TearDown();
    }

    // Both views are attached before Shown, which may already load the engine, add files and
    // build. On a second call without a reset, the new presenter is constructed while the old one
    // still exists; the old one is destroyed by the assignment. The returned reference is valid
    // until the next Start or reset.
    Tfrm_Main& Start(const std::vector<std::string>& words)
    {
        m_quentil = std::make_unique<Tfrm_Main>(*m_sdk, m_fakes.services, m_runner, m_dialogs, ParseArguments(words),
                                                m_dir.Path().string());
        m_quentil->Editor().Attach(m_editor);
        m_quentil->Attach(m_view);
        m_quentil->Shown();
        m_fakes.timers.Fire(10);
        return *m_quentil;
    }

    // Replaces the whole file, so nothing from an earlier case remains, and the text must carry
    // its own section headers. The folder is created first because opening a stream does not
    // create it.
    void WriteSettings(const std::string& text)
    {
        fs::create_directories(fs::path(m_fakes.services.settingsPath).parent_path());
        std::ofstream(m_fakes.services.settingsPath) << text;
    }

    // Fires an engine event while the dispatcher pumps on this thread, so its handlers have run
    // when the call returns. For BurnDone, a null text means success and any message means
    // failure.
    void Deliver(const char* event, const char16_t* text = nullptr, std::int32_t number = 0)
    {
        m_dispatcher->RunWhilePumping([&] { Fire(event, text, number); });
    }

    // Finds a part of a line anywhere in the log, so a test can leave out the start or end of the
    // expected text.
    bool Logged(const std::string& part) const
    {
        for (const FormFakes::LogLine& line : m_view.panel.log.lines)
            if (line.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::string Source() const { return m_dir.File("source"); }
    // SetUp does not create the "out" folder; a test that uses this path creates it before Start.
    std::string Image() const { return m_dir.File("out/image.iso"); }

    TempDir m_dir;
    std::shared_ptr<OwnerThreadDispatcher> m_dispatcher;
    FormFakes::Runner m_runner{m_fakes.timers};
    Dialogs m_dialogs{m_fakes.timers};
    QuietEditorView m_editor;
    QuentilView m_view;
    // Declared last and so destroyed first, ahead of the views, dialogs and runner it was given.
    std::unique_ptr<Tfrm_Main> m_quentil;
};

TEST_F(QuentilMainTest, StartsOnTheImageDeviceWithTheTypeAndStoredDiscSize)
{
    struct Case {
        std::vector<std::string> words;
        const char* media;
        const char* caption;
        bool boot;
        int disc;
    };
    // The list has seven disc sizes, indexes 0 to 6. A stored 6 is kept, while 7, one past the
    // end, and -1 both fall back to 0. The words are given in lower and upper case on purpose, as
    // both must be recognised.
    const Case cases[] = {
        {{}, "6", "Make ISO - Korvane", false, 6},
        {{"boot"}, "7", "Make Boot ISO - Korvane", true, 0},
        {{"DATA"}, "-1", "Make ISO - Korvane", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        WriteSettings(std::string("[ISO]\nMedia=") + c.media + "\n");
        Start(c.words);
        EXPECT_EQ(m_view.caption, c.caption);
        EXPECT_EQ(m_view.boot, c.boot);
        EXPECT_EQ(m_quentil->Editor().DiscIndex(), c.disc);
        // Must stop the test on failure, because the next line reads index 6 directly.
        ASSERT_EQ(m_view.discs.size(), 7u);
        EXPECT_EQ(m_view.discs[6], "Blu-ray XL 128GB");
        const std::vector<std::string> calls = Calls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "SetBurnDevice(#: Image device)"), calls.end());
    }
}

TEST_F(QuentilMainTest, AnEngineThatDoesNotLoadEndsTheProgram)
{
    // Overrides the fake engine's name from SetUp, and has to come before Start, where the loading
    // is attempted.
    m_sdk->SetDLLName(m_dir.File("missing.so"));
    Start({});
    EXPECT_EQ(m_fakes.messages.shown, std::vector<std::string>{"Unable to initialize SDK."});
    EXPECT_EQ(m_view.closed, 1);
    EXPECT_NE(m_quentil->ExitCode(), 0);
}

// A compilation the data-disc tool saved while continuing a disc: its
// imported entries are files of the image like any other.
TEST_F(QuentilMainTest, EntriesOfAnImportedSessionCountAndGoLikeOthers)
{
    // The two files with parameter "m" are the imported ones and name their source by its path on
    // the disc; new.bin comes from a local path. The sizes 7000, 3000 and 1000 give the expected
    // 11000, with three files and one folder.
    const std::string path = m_dir.Write(
        "continued.vxcl", "<compilation name=\"OLD\">"
                          "<dir name=\"docs\" date=\"\" parameter=\"m\" priority=\"0\" hidden=\"0\" size=\"0\">"
                          "<file name=\"old\" date=\"\" parameter=\"m\" priority=\"0\" hidden=\"0\" size=\"7000\" "
                          "source=\"\\docs\\old\"/></dir>"
                          "<file name=\"top.bin\" date=\"\" parameter=\"m\" priority=\"0\" hidden=\"0\" size=\"3000\" "
                          "source=\"\\top.bin\"/>"
                          "<file name=\"new.bin\" date=\"\" parameter=\"\" priority=\"0\" hidden=\"0\" size=\"1000\" "
                          "source=\"/x/new.bin\"/></compilation>");
    Start({"iso", path});
    EXPECT_EQ(m_quentil->Compilation().Totals().size, 11000);
    EXPECT_EQ(m_quentil->Compilation().Totals().files, 3);
    EXPECT_EQ(m_quentil->Compilation().Totals().folders, 1);
    EXPECT_TRUE(m_editor.total.ends_with("Folders: 1)  ")) << m_editor.total;

    m_editor.selection = {m_editor.Row("top.bin")};
    EXPECT_TRUE(m_quentil->Editor().DragAccepted(m_editor.Row("docs")));
    m_editor.selection = {m_editor.Row("docs"), m_editor.Row("top.bin")};
    m_quentil->Editor().RemoveClicked();
    // Removing "docs" takes the 7000 bytes inside it along and "top.bin" another 3000, so 11000
    // falls to the 1000 of new.bin. Removing imported entries must also leave no change recorded.
    EXPECT_EQ(m_quentil->Compilation().Totals().size, 1000);
    EXPECT_TRUE(m_quentil->Compilation().Changes().empty());
}

// The command line builds the image at once; the free space of the target
// folder's volume is compared with the files' sizes alone.
TEST_F(QuentilMainTest, TheFreeSpaceCheckStopsOnlyWhenTheFilesDoNotFit)
{
    constexpr std::int64_t kFiles = 4000;
    struct Case {
        std::int64_t free;
        bool builds;
    };
    // Exactly 4000 free bytes are enough and 3999 are one too few. The values -1 and 0 do not stop
    // the build although they are below 4000, so they do not count as a full volume.
    for (const Case c : {Case{kFiles, true}, Case{kFiles - 1, false}, Case{-1, true}, Case{0, true}}) {
        SCOPED_TRACE(c.free);
        m_fakes.messages.shown.clear();
        m_fakes.system.freeBytes = c.free;
        m_fakes.system.freeSpaceAsked.clear();
        m_view.process = false;
        fs::create_directories(m_dir.Path() / "out");
        Start({"iso", Source(), Image()});
        EXPECT_EQ(m_quentil->Compilation().Totals().size, kFiles);
        // The comparison is with a one-element list, so the space must be asked for exactly once,
        // and for the folder instead of the image file.
        EXPECT_EQ(m_fakes.system.freeSpaceAsked, std::vector<std::string>{m_dir.File("out")});
        EXPECT_EQ(m_dialogs.prepared > 0, c.builds);
        EXPECT_EQ(m_view.process, c.builds);
        if (!c.builds) {
            EXPECT_EQ(m_fakes.messages.shown, std::vector<std::string>{"There is not enough space on the disc.\r"
                                                                       "Drive letter: " +
                                                                       m_dir.File("out")});
            EXPECT_EQ(m_view.closed, 0) << "the window stays open";
        }
        m_dialogs.prepared = 0;
        m_quentil.reset();
    }
}

TEST_F(QuentilMainTest, ASuccessfulBuildLogsItsWayAndClosesWithMinusX)
{
    fs::create_directories(m_dir.Path() / "out");
    // An old file is put there first, so its absence after Start shows that the build removed it.
    // The fake engine writes no image; the test does that itself further down.
    std::ofstream(Image()) << "old image";
    Start({"UDF", Source(), Image(), "-x"});
    EXPECT_FALSE(fs::exists(Image())) << "an existing image is replaced";
    EXPECT_EQ(m_quentil->Editor().FileSystemIndex(), 0);
    const std::vector<std::string> calls = Calls();
    const auto imagePath = std::find(calls.begin(), calls.end(), "SetImageFilePath()");
    // If the path was never set, find gives the end position, which is not before anything, so the
    // check fails in that case too.
    EXPECT_LT(imagePath, std::find(calls.begin(), calls.end(), "CreateProject(6,-1)"));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Burn()"), calls.end());
    ASSERT_GE(m_view.panel.log.lines.size(), 3u);
    EXPECT_EQ(m_view.panel.log.lines[1].text, Image());
    EXPECT_EQ(m_view.panel.log.lines[2].text, "UDF 2.01");

    Deliver("Process", nullptr, 40);
    m_fakes.timers.Fire(100);
    EXPECT_EQ(m_view.panel.disc.first, 40);
    EXPECT_EQ(m_view.panel.action, "Writing to image... 40%");
    EXPECT_TRUE(Logged("2 files (0 MB)"));
    EXPECT_TRUE(Logged("Build process started"));

    // Written only now because starting the build deletes what is at this path. Two times 1048576
    // bytes is the "2 MB" expected in the log.
    std::ofstream(Image()) << std::string(2 * 1048576, 'i');
    Deliver("BurnDone");
    EXPECT_EQ(m_view.panel.action, "Process completed successfully");
    m_fakes.timers.Fire(100);
    EXPECT_EQ(m_fakes.sounds.played, std::vector<RunSound>{RunSound::Default});
    EXPECT_EQ(m_view.panel.disc, std::make_pair(100, 100)) << "a finished image is not shown at 0%";
    EXPECT_EQ(m_view.caption, "100% Make ISO - Korvane");
    EXPECT_TRUE(Logged("Build process completed successfully"));
    EXPECT_TRUE(Logged("Image file size: 2 MB"));
    EXPECT_TRUE(fs::exists(Image()));
    EXPECT_EQ(m_view.closed, 1);
    EXPECT_EQ(m_quentil->ExitCode(), 0);
    EXPECT_TRUE(fs::exists(m_dir.File("config/Korvane/Korvane/log.txt"))) << "-X writes the log";
}

// Cancel asks first; the bar then shows the job at its end while the
// engine stops it.
TEST_F(QuentilMainTest, ACancelledBuildShowsAFullBarAndAbortsTheJob)
{
    fs::create_directories(m_dir.Path() / "out");
    Start({"ISO", Source(), Image()});
    Deliver("Process", nullptr, 40);
    m_fakes.timers.Fire(100);
    // Answering No must leave the job as it was, at 40% with Cancel still enabled. After Yes the
    // bar goes to 100 with no further Process event from the engine.
    m_fakes.messages.answer = MessageAnswer::No;
    m_quentil->CancelClicked();
    EXPECT_TRUE(m_view.panel.CancelEnabled());
    EXPECT_EQ(m_view.panel.action, "Writing to image... 40%");
    m_fakes.messages.answer = MessageAnswer::Yes;
    m_quentil->CancelClicked();
    EXPECT_FALSE(m_view.panel.CancelEnabled());
    EXPECT_EQ(m_view.panel.disc.first, 100);
    EXPECT_EQ(m_view.panel.action, "Writing to image... 100%");
    EXPECT_TRUE(Logged("Cancelling"));
    EXPECT_NE(Last(Calls(), "Abort"), "");
}

// A failed or cancelled build leaves no image behind that looks whole.
TEST_F(QuentilMainTest, AFailedBuildRemovesWhatItWroteAndFailsTheRun)
{
    fs::create_directories(m_dir.Path() / "out");
    Start({"ISO", Source(), Image()});
    // Stands for a partly written image and must come after Start, which would delete an earlier
    // file. The failure then removes it, which is why the log gives its size as 0 MB.
    std::ofstream(Image()) << std::string(100000, 'i');
    Deliver("BurnDone", u"Write error");
    m_fakes.timers.Fire(100);
    EXPECT_FALSE(fs::exists(Image()));
    EXPECT_TRUE(Logged("Build process failed " + Image() + ": Write error"));
    EXPECT_TRUE(Logged("Image file size: 0 MB"));
    EXPECT_EQ(m_view.panel.action, "Process failed");
    EXPECT_EQ(m_fakes.sounds.played, std::vector<RunSound>{RunSound::Error});
    EXPECT_NE(m_quentil->ExitCode(), 0);
    EXPECT_TRUE(m_view.panel.advance);
}

TEST_F(QuentilMainTest, PrepareFailuresEndTheRunWithTheirExplanation)
{
    struct Case {
        int code;
        const char* detail;
    };
    // Code 145 is logged with an explanation of its own, while 172 shows the engine's text
    // followed by an added hint. The second text stops in the middle of the line, which is enough
    // for Logged.
    for (const Case c : {Case{145, "Prepare process failed (There is not enough space on the disc)"},
                         Case{172, "Prepare process failed (text of 172. ISO file system cannot handle any file"}}) {
        SCOPED_TRACE(c.code);
        SetResult("Prepare", c.code);
        // The replaced dialog only counts its runs, so the engine's Prepare is reached through
        // this function alone. It is set before Start because the build begins there, and the
        // result set above decides how it ends.
        m_dialogs.prepare = [this] { m_sdk->Prepare(); };
        Start({"ISO", Source(), m_dir.File("image.iso")});
        EXPECT_TRUE(Logged(c.detail));
        EXPECT_EQ(m_view.panel.action, "Prepare process failed");
        const std::vector<std::string> calls = Calls();
        EXPECT_EQ(std::find(calls.begin(), calls.end(), "Burn()"), calls.end());
        EXPECT_NE(m_quentil->ExitCode(), 0);
        m_view.panel.log.lines.clear();
        m_quentil.reset();
    }
}

TEST_F(QuentilMainTest, TheBuildCommandChecksTheBootImageAndAnEmptyList)
{
    // A boot image name made of spaces counts as not given.
    WriteSettings("[Korvane]\nBootImage=   \n");
    Start({"BOOT"});
    m_quentil->BuildClicked();
    EXPECT_EQ(m_fakes.messages.shown, std::vector<std::string>{"Please specify boot image file in Options > Boot."});
    m_quentil.reset();

    m_fakes.messages.shown.clear();
    Start({});
    m_quentil->BuildClicked();
    // The counters cover both halves of the test, so exactly one "Add" also shows that the missing
    // boot image was reported without opening the add dialog. That dialog adds nothing here, hence
    // the message about the empty list.
    EXPECT_EQ(std::count(m_runner.ran.begin(), m_runner.ran.end(), "Add"), 1) << "the add dialog opens first";
    EXPECT_EQ(m_fakes.messages.shown, std::vector<std::string>{"Please add at least one file to the list."});
    EXPECT_EQ(m_dialogs.prepared, 0);
}

TEST_F(QuentilMainTest, OptionsBecomeEngineOptionsAndTheNameLimit)
{
    struct Case {
        const char* type;
        const char* settings;
        int maxChars;
        const char* description;
    };
    // With the automatic choice off, FileLength 0 allows 12 characters and 2 allows 127. Joliet
    // raises the limit to 64 even with FileLength 0, and both types with UDF allow 127. An empty
    // settings text tests the defaults.
    const Case cases[] = {
        {"ISO", "", 31, "ISO Level 2"},
        {"ISO", "AutoISO=0\nISOFileSystem=0\nFileLength=0\n", 12, "ISO Level 1"},
        {"ISO", "AutoISO=0\nISOFileSystem=0\nFileLength=2\n", 127, "ISO Level 3"},
        {"ISO", "AutoISO=0\nISOFileSystem=1\nFileLength=0\n", 64, "ISO Level 1 + Joliet"},
        {"UDF", "", 127, "UDF 2.01"},
        {"ISOUDF", "AutoUDF=0\nUDFVersion=4\n", 127, "ISO Level 2 + UDF 2.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        WriteSettings(std::string("[Korvane]\n") + c.settings);
        Start({c.type, Source(), m_dir.File("image.iso")});
        EXPECT_EQ(m_quentil->MaxChars(), c.maxChars);
        ASSERT_GE(m_view.panel.log.lines.size(), 3u);
        EXPECT_EQ(m_view.panel.log.lines[2].text, c.description);
        m_view.panel.log.lines.clear();
        m_quentil.reset();
    }
}

// A segment or sector count that is no number keeps the last valid one.
TEST_F(QuentilMainTest, BootNumbersThatAreNoNumbersKeepTheLastValidOnes)
{
    // The empty Segment is no number, so the load segment stays at 1984, a value that appears
    // nowhere in these settings. Sectors is valid and is taken over as 4.
    WriteSettings("[Korvane]\nAutoBoot=0\nSegment=\nSectors=4\n");
    Start({"BOOT"});
    m_quentil->ApplySettings();
    EXPECT_EQ(m_sdk->BootInfo().LoadSegment(), 1984);
    EXPECT_EQ(m_sdk->BootInfo().SectorCount(), 4);
}

TEST_F(QuentilMainTest, ClosingAsksToSaveUnlessMinusXAndStoresTheWindow)
{
    // Without an image path nothing is built, but the added files leave a compilation worth
    // saving. Cancel in the question has to keep the window open.
    Start({"ISO", Source()});
    m_fakes.messages.answer = MessageAnswer::Cancel;
    EXPECT_FALSE(m_quentil->CloseQuery());
    EXPECT_EQ(m_fakes.messages.shown, std::vector<std::string>{"Do you want to save your compilation?"});
    m_quentil->Closing({false, 500, 700, {1, 2, 3, 4}});
    // The file is read again from disk, so the checks see what Closing really stored. The default
    // of -1 makes a missing "FS" or "Width" fail.
    TSettingsFile settings(m_fakes.services.settingsPath);
    settings.Load();
    EXPECT_EQ(settings.ReadInteger("ISO", "Media", -1), m_quentil->Editor().DiscIndex());
    EXPECT_EQ(settings.ReadInteger("Korvane", "FS", -1), 1);
    EXPECT_EQ(settings.ReadInteger("DataCD", "Width", -1), 700);
    m_quentil.reset();

    m_fakes.messages.shown.clear();
    // The empty third word fills the place of the image path. The fake would still answer Cancel,
    // so CloseQuery can only succeed if -X leaves the question out.
    Start({"ISO", Source(), "", "-X"});
    EXPECT_TRUE(m_quentil->CloseQuery());
    EXPECT_TRUE(m_fakes.messages.shown.empty());
}

} // namespace

} // namespace QuentilMainTests
