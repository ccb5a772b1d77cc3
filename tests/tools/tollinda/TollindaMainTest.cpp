// Tollinda's main presenter and its discs dialog without a window: over the
// fake engine with the shared forms' fakes, a prepare dialog that runs to
// its end, and a discs dialog the test answers.
#include <algorithm>
#include <functional>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormTestKit.h"
#include "tools/framework/compilation/AddingDialog.h"
#include "tools/framework/compilation/PrepareDialog.h"
#include "tools/data/tollinda/DiscsDialog.h"
#include "tools/data/tollinda/TollindaMain.h"
#include "tools/framework/forms/DiscForms.h"

using namespace Quorvex;

namespace {

// Drives the main presenter through whole check, burn and erase runs, with views that record and
// dialogs that answer by themselves. Start creates the presenter, attaches the views, calls Shown
// and fires the start timer; Compile then fills the compilation. A click on the presenter calls
// back into SpanDialogs or SpanFormRunner, which answer the form before returning. Burning goes on
// in steps from there: BurnDisc raises the engine's progress and end events, and firing the timer
// again leads to the next disc. Outcomes are read from the views, the message list and the engine
// call log.
class SpanDiscsView : public IDiscsView {
public:
    void SetCaption(const std::string& text) override { caption = text; }
    void SetTexts(const std::vector<std::pair<std::string, std::string>>&) override {}
    void SetLines(const std::vector<std::string>& value) override
    {
        lines = value;
        // The lines start unchecked here, so a tick seen by a test was set through SetChecked.
        checked.assign(value.size(), false);
    }
    void SetChecked(int line, bool value) override { checked[static_cast<std::size_t>(line)] = value; }
    bool Checked(int line) const override { return checked[static_cast<std::size_t>(line)]; }
    void Close() override { ++closed; }
    std::string caption;
    std::vector<std::string> lines;
    std::vector<bool> checked;
    int closed = 0;
};

class SpanPrepareView : public IPrepareView {
public:
    void SetCancelText(const std::string&) override {}
    void SetStatus(const std::string&) override {}
    void SetCancelEnabled(bool) override {}
    void Close() override {}
};

class SpanEditorView : public IEditorView {
public:
    void SetColumnCaptions(const std::vector<std::string>&) override {}
    void SetRows(const std::vector<EditorRow>& value) override { rows = value.size(); }
    std::vector<int> Selection() const override { return {}; }
    void Select(const std::vector<int>&, int) override {}
    void SetPathItems(const std::vector<std::string>&, int) override {}
    void SetDiscName(const std::string&) override {}
    void SetSortArrow(int, bool) override {}
    void SetSummary(const std::string&) override {}
    void SetRemoveEnabled(bool) override {}
    void SetPropertiesEnabled(bool) override {}
    void ShowNote(bool) override {}
    void SetSizeDisplay(int, std::uint32_t, const std::string&, const std::string& totalText,
                        const std::string& freeText) override
    {
        total = totalText;
        free = freeText;
    }
    std::string TypeName(const std::string&, bool) const override { return "File"; }
    std::size_t rows = 0;
    std::string total, free;
};

class SpanMainView : public FormFakes::MainView<ITollindaView> {
public:
    void ShowProcessPanel(bool shown) override { process = shown; }
    void SetDiscItems(const std::vector<std::string>& items) override { discs = items; }
    void SetRequired(const std::string& text) override { required = text; }
    // The same panel is handed out at each call, so the log and progress of a run can be read from
    // m_view.panel afterwards.
    IRunPanelView& RunPanelView() override { return panel; }

    std::string required;
    std::vector<std::string> discs;
    bool process = false;
    FormFakes::RunPanelView panel;
};

// The discs dialog answered with the lines to uncheck; the prepare dialog
// run to its end on the fake timers.
class SpanDialogs : public ITollindaDialogs {
public:
    explicit SpanDialogs(FormFakes::Timers& timers) : m_timers(timers) {}
    void Run(Tfrm_Adding&) override {}
    void Run(Tfrm_Prepare& form) override
    {
        SpanPrepareView view;
        form.Attach(view);
        form.Shown();
        // The loop fires the dialog's timer until none is left. The limit of ten keeps a dialog
        // that goes on rearming its timer from hanging the test.
        for (int ticks = 0; ticks < 10 && m_timers.Fire(100) > 0; ++ticks) {
        }
        // Counts the prepare dialogs run, including those for discs that are walked but skipped.
        ++prepared;
    }
    void Run(Tfrm_Options&) override {}
    void Run(Tfrm_Discs& form) override
    {
        form.Attach(discs);
        form.Shown();
        // Shown ticks all lines, so the unchecking has to come after it or it would be undone.
        for (int line : uncheck)
            discs.SetChecked(line, false);
        if (cancel)
            form.CancelClicked();
        else
            form.OkClicked();
    }

    SpanDiscsView discs;
    // This and cancel stay set from one run to the next, so a test that clicks twice must change
    // them itself.
    std::vector<int> uncheck;
    bool cancel = false;
    int prepared = 0;

private:
    FormFakes::Timers& m_timers;
};

constexpr std::int64_t kSpanMiB = 1048576;

// The shared forms' runner that also shows the erase form, lets its start
// timer fire and then runs what the test does while it erases.
class SpanFormRunner : public FormFakes::Runner {
public:
    explicit SpanFormRunner(FormFakes::Timers& timers) : Runner(timers), m_spanTimers(timers) {}
    using Runner::Run;
    void Run(Tfrm_Erase& form) override
    {
        FormFakes::WaitPanel panel;
        form.Attach(panel);
        form.Shown();
        // The form's start timer fires first, and whileErasing then plays the engine's part while
        // the form is still open.
        m_spanTimers.Fire(10);
        if (whileErasing)
            whileErasing();
        eraseClosed = panel.closed;
    }

    std::function<void()> whileErasing;
    int eraseClosed = 0;

private:
    FormFakes::Timers& m_spanTimers;
};

class TollindaMainTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        // Application data and settings go into the temporary folder, so a run neither reads nor
        // changes the settings of whoever runs the tests.
        m_fakes.system.appData = m_dir.File("config");
        m_fakes.services.settingsPath = m_dir.File("config/Korvane/Korvane/korvane.ini");
    }

    void TearDown() override
    {
        // The presenter was given the base fixture's SDK object, so it has to be destroyed before
        // the base tears that down.
        m_tollinda.reset();
        FormTest::TearDown();
    }

    Tollinda::Tfrm_Main& Start(const std::vector<std::string>& words)
    {
        m_sdk->SetBurningDevicesOnly(true);
        m_tollinda = std::make_unique<Tollinda::Tfrm_Main>(*m_sdk, m_fakes.services, m_runner, m_dialogs,
                                                           ParseDataToolArguments(words), m_dir.Path().string());
        // The views are attached first, because they are filled during the start. The command line
        // words are carried out here as well, so a test that depends on a certain drive or disc
        // arranges it before calling Start.
        m_tollinda->Editor().Attach(m_editor);
        m_tollinda->Attach(m_view);
        m_tollinda->Shown();
        m_fakes.timers.Fire(10);
        return *m_tollinda;
    }

    // Files of these sizes at the root, in order; the CD size and UDF.
    void Compile(const std::vector<std::int64_t>& sizes)
    {
        CompilationState& compilation = m_tollinda->Compilation();
        // New drops what an earlier call added, which lets a test compile twice with one
        // presenter.
        compilation.New();
        for (std::size_t i = 0; i < sizes.size(); ++i)
            compilation.Root().Append(NewFileElement("f" + std::to_string(i + 1) + ".bin", "", false, sizes[i],
                                                     "/src/f" + std::to_string(i + 1) + ".bin"));
        compilation.Recount();
        // Choosing a size recomputes the division. A CD holds 729,937,920 bytes and 400 MiB is
        // 419,430,400, so two such files do not share one disc.
        m_tollinda->DiscSizeChosen(bdCD);
        m_tollinda->FileSystemChosen(cfsUDF);
    }

    std::vector<std::string> LogTexts() const
    {
        std::vector<std::string> texts;
        for (const FormFakes::LogLine& line : m_view.panel.log.lines)
            texts.push_back(line.text);
        return texts;
    }

    bool Logged(const std::string& part) const
    {
        const std::vector<std::string> texts = LogTexts();
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find(part) != std::string::npos; });
    }

    int CallsNamed(const std::string& name) const
    {
        int count = 0;
        // This is a prefix match: arguments need not be given, but a name that also begins another
        // call's name would count both.
        for (const std::string& call : Calls())
            count += call.rfind(name, 0) == 0 ? 1 : 0;
        return count;
    }

    TempDir m_dir;
    SpanFormRunner m_runner{m_fakes.timers};
    SpanDialogs m_dialogs{m_fakes.timers};
    SpanEditorView m_editor;
    SpanMainView m_view;
    // Declared after the runner, the dialogs and the views it works with, so member destruction
    // would also take it down before them.
    std::unique_ptr<Tollinda::Tfrm_Main> m_tollinda;
};

TEST(DiscsDialog, OkKeepsTheCheckedIndexesAndCancelNone)
{
    FormFakes::Services fakes;
    struct Case {
        std::vector<int> uncheck;
        bool selectAll, deselectAll, cancel;
        std::vector<std::string> chosen;
    };
    const Case cases[] = {
        {{}, false, false, false, {"0", "1", "2"}},
        {{0}, false, false, false, {"1", "2"}},
        {{0, 1, 2}, false, false, false, {}},
        {{0, 2}, true, false, false, {"0", "1", "2"}},
        {{}, false, true, false, {}},
        {{}, false, false, true, {}},
    };
    for (const Case& c : cases) {
        // The stale entry shows that the list is replaced in any case: Cancel leaves no disc
        // chosen, not the previous choice.
        std::vector<std::string> chosen{"stale"};
        Tfrm_Discs form(fakes.services, {"Disc 1", "Disc 2", "Disc 3"}, chosen);
        SpanDiscsView view;
        form.Attach(view);
        form.Shown();
        EXPECT_EQ(view.caption, "Discs");
        EXPECT_EQ(view.checked, std::vector<bool>(3, true)) << "every line starts checked";
        for (int line : c.uncheck)
            view.SetChecked(line, false);
        if (c.selectAll)
            form.SelectAllClicked();
        if (c.deselectAll)
            form.DeselectAllClicked();
        if (c.cancel)
            form.CancelClicked();
        else
            form.OkClicked();
        EXPECT_EQ(chosen, c.chosen);
        // Accepted tells the two empty results apart: OK with no line ticked is an accepted empty
        // choice, while Cancel is not accepted.
        EXPECT_EQ(form.Accepted(), !c.cancel);
        EXPECT_EQ(view.closed, 1);
    }
}

TEST(TollindaCommandLine, OnlyTheBluRayFlagsChooseASize)
{
    struct Case {
        const char* flag;
        bool burns;
        std::optional<int> size;
    };
    // The plain -B burns without choosing a size, so nullopt does not mean that the flag was
    // refused. -B128 is no burn flag, although a 128 GB size exists in the list.
    for (const Case& c : {Case{"-B", true, std::nullopt}, Case{"-B25", true, bdBD25}, Case{"-B50", true, bdBD50},
                          Case{"-B100", true, bdBD100}, Case{"-B128", false, std::nullopt},
                          Case{"-M", false, std::nullopt}, Case{"", false, std::nullopt}}) {
        EXPECT_EQ(IsSpanBurnFlag(c.flag), c.burns) << c.flag;
        EXPECT_EQ(DiscSizeOfBurnFlag(c.flag), c.size) << c.flag;
    }
}

TEST_F(TollindaMainTest, ShowsItsCaptionSizesAndTheDivisionOfTheCompilation)
{
    Start({});
    EXPECT_EQ(m_view.caption, "Span Disc - Korvane");
    ASSERT_EQ(m_view.discs.size(), 7u);
    EXPECT_EQ(m_view.discs[0], "CD 700MB");
    EXPECT_EQ(m_view.required, "x1") << "an empty compilation needs one disc";
    // 1,200 MiB is 1,258,291,200 bytes, or 1.17 GB. That takes three CDs, one file on each, while
    // the DVD size chosen further down holds 4,664,131,584 bytes and takes all of it.
    Compile({400 * kSpanMiB, 400 * kSpanMiB, 400 * kSpanMiB});
    EXPECT_EQ(m_view.required, "x3");
    EXPECT_EQ(m_tollinda->Span().discs.size(), 3u);
    EXPECT_NE(m_editor.total.find("Size on disc: 1.17 GB"), std::string::npos) << m_editor.total;
    m_tollinda->DiscSizeChosen(bdDVD);
    EXPECT_EQ(m_view.required, "x1") << "the disc size recomputes the division";
    // Catches an action that was put in the list without being connected to anything.
    for (const ToolAction& action : m_tollinda->Actions().Actions())
        EXPECT_TRUE(action.handler) << action.name << " has no handler";
    EXPECT_NE(m_tollinda->Actions().Find("Checkfiles1"), nullptr);
    EXPECT_EQ(m_tollinda->Actions().Find("Closesession1"), nullptr) << "no session is continued";
}

TEST_F(TollindaMainTest, AFileNoDiscHoldsIsNamedAndNothingRuns)
{
    SetDevices("E: ALPHA WRITER", "E:");
    Start({});
    // 800 MiB is 838,860,800 bytes, over the CD's 729,937,920. The 10 MiB file fits and must not
    // be named.
    Compile({10 * kSpanMiB, 800 * kSpanMiB});
    m_tollinda->BurnClicked();
    ASSERT_EQ(m_fakes.messages.shown.size(), 1u);
    const std::string& box = m_fakes.messages.shown[0];
    // Searching backwards from position 0 is a starts-with test, so f2.bin has to be the first
    // name after the heading and the blank line must end the list right behind it.
    EXPECT_EQ(box.rfind("File size exceeds disc capacity CD 700MB\r\r\\f2.bin [800 MB]\r\r", 0), 0u) << box;
    // The refusal comes before the disc choice, the prepare dialog and the process panel, so none
    // of them may have appeared.
    EXPECT_TRUE(m_dialogs.discs.lines.empty()) << "no disc choice";
    EXPECT_EQ(m_dialogs.prepared, 0);
    EXPECT_FALSE(m_view.process);
}

// Three discs, only the second chosen, checked but not written: the others
// are walked without a medium so the second gets exactly its own files.
TEST_F(TollindaMainTest, CheckingTheSecondOfThreeDiscsSkipsTheOthersAndWritesNothing)
{
    SetDevices("E: ALPHA WRITER", "E:");
    SetDisc(Medium(u"CD-R", 2, 0, 1, 1), {}, {});
    Start({});
    Compile({400 * kSpanMiB, 400 * kSpanMiB, 400 * kSpanMiB});
    // Lines count from 0, so unticking 0 and 2 leaves the one shown as Disc 2.
    m_dialogs.uncheck = {0, 2};
    // Calls made by Start and Compile are dropped, so the counts below belong to the check alone.
    ClearLog();
    m_tollinda->CheckClicked();
    ASSERT_EQ(m_dialogs.discs.lines.size(), 3u);
    EXPECT_EQ(m_dialogs.discs.lines[1], "Disc 2  [400 MB,  1 files]");
    // Skipped discs go through the prepare dialog as well, hence three dialogs but a single
    // AddFile below.
    EXPECT_EQ(m_dialogs.prepared, 3);
    EXPECT_EQ(m_tollinda->Copy(), 3);
    const std::vector<std::string> log = LogTexts();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Disc skipped"), 2);
    for (const char* line : {"Disc #1 of 3", "Disc #2 of 3", "Disc #3 of 3", "] 1 files", "] Done."})
        EXPECT_TRUE(Logged(line)) << line;
    EXPECT_EQ(CallsNamed("AddFile"), 1) << "only the chosen disc's file reaches the project";
    EXPECT_EQ(CallsNamed("Burn"), 0);
    EXPECT_EQ(CallsNamed("Eject"), 0);
    EXPECT_EQ(m_tollinda->ExitCode(), 0);
}

// The engine's events for the disc being burned: its progress drawn, then
// its end.
void BurnDisc(TQuorvexSDK& sdk, FormFakes::Timers& timers, float percent)
{
    TQuorvexEvents& events = sdk.Events();
    // The handlers are fetched at the moment of the call, so a burn must have been started through
    // the presenter before this is used.
    events.OnProcess.Get()(sdk, percent, 50, 0, 2048.0, 4096.0);
    // The percentage reaches the caption when this timer fires, so the end event is held back
    // until it has been drawn.
    timers.Fire(100);
    events.OnBurnDone.Get()(sdk, u"");
}

TEST_F(TollindaMainTest, ASpanThatBurnedEveryDiscEndsFullAndOneWhoseNextDiscNeverCameSaysWhatWasNotBurned)
{
    SetDevices("E: ALPHA WRITER", "E:");
    SetDisc(Medium(u"CD-R", 2, 0, 1, 1), {}, {});
    Start({});
    Compile({400 * kSpanMiB, 400 * kSpanMiB});
    m_tollinda->BurnClicked();
    // The first disc ends after 40% was reported and the run still goes on: the end event decides,
    // not the percentage. The timer fired next starts the second disc.
    BurnDisc(*m_sdk, m_fakes.timers, 40);
    m_fakes.timers.Fire(100);
    BurnDisc(*m_sdk, m_fakes.timers, 93);
    // The end event by itself leaves the last drawn 93% standing; the finished state appears after
    // the next timer.
    EXPECT_EQ(m_view.caption, "93% Span Disc - Korvane");
    m_fakes.timers.Fire(100);
    EXPECT_EQ(CallsNamed("Burn"), 2);
    EXPECT_EQ(m_view.caption, "100% Span Disc - Korvane");
    EXPECT_EQ(m_view.panel.disc, std::make_pair(100, 100)) << "a finished span is not shown at 0%";
    EXPECT_EQ(m_view.panel.action, "Process completed successfully");
    EXPECT_EQ(m_tollinda->ExitCode(), 0);
    m_tollinda->AdvanceClicked();

    // Three discs; after the first, the drive stays empty and the insert
    // form is closed.
    Compile({400 * kSpanMiB, 400 * kSpanMiB, 400 * kSpanMiB});
    m_tollinda->BurnClicked();
    // This is set after BurnClicked, so the first disc has already been found and started, and the
    // failure meets the search for the second.
    SetResult("GetMediumInformation", 1);
    BurnDisc(*m_sdk, m_fakes.timers, 100);
    m_fakes.timers.Fire(100);
    // The call log was not cleared in between: two calls come from the first run and one from this
    // run.
    EXPECT_EQ(CallsNamed("Burn"), 3) << "the second and third discs were not burned";
    const std::vector<std::string> log = LogTexts();
    ASSERT_GE(log.size(), 2u);
    // The list of missed discs stands just ahead of the closing line, and it names the third disc
    // too, although the run never got as far as asking for it.
    EXPECT_EQ(log[log.size() - 2], "Discs not burned: 2, 3");
    EXPECT_TRUE(log.back().ends_with("] Operation cancelled by user")) << log.back();
    EXPECT_FALSE(Logged("Process completed successfully"));
    EXPECT_EQ(m_view.panel.action, "Operation cancelled by user");
    EXPECT_EQ(m_view.caption, "Span Disc - Korvane");
    EXPECT_EQ(m_tollinda->ExitCode(), 1);
}

TEST_F(TollindaMainTest, NoChosenDiscOrACancelledChoiceRunsNothing)
{
    SetDevices("E: ALPHA WRITER", "E:");
    Start({});
    Compile({10 * kSpanMiB});
    // Unticking the one line and pressing OK gives an accepted but empty choice. The second click
    // tests Cancel with the line left ticked, which is why the list is cleared in between.
    m_dialogs.uncheck = {0};
    m_tollinda->BurnClicked();
    m_dialogs.uncheck.clear();
    m_dialogs.cancel = true;
    m_tollinda->BurnClicked();
    EXPECT_EQ(m_dialogs.prepared, 0);
    EXPECT_FALSE(m_view.process);
}

TEST_F(TollindaMainTest, ANonEmptyDiscIsRefusedAndTheRunStopsWithoutOne)
{
    SetDevices("E: ALPHA WRITER", "E:");
    // A closed CD-R with data on it.
    MediumInformation full = Medium(u"CD-R", 2, 2, 1, 1);
    full.UsedSize = 100 * kSpanMiB;
    SetDisc(full, {}, {});
    Start({});
    // The compilation fits on one CD, so the refusal can come from the disc alone and not from the
    // division.
    Compile({10 * kSpanMiB});
    m_tollinda->BurnClicked();
    EXPECT_EQ(m_dialogs.prepared, 0) << "nothing is prepared without an empty disc";
    EXPECT_EQ(CallsNamed("Burn"), 0);
    EXPECT_EQ(CallsNamed("Erase"), 0) << "the tool never erases by itself";
}

} // namespace

namespace {

TEST_F(TollindaMainTest, SixWordsBuildChooseTheSizeAndBurnEveryDiscWithoutAsking)
{
    SetDevices("E: ALPHA WRITER", "E:");
    // Start carries out the whole command line, so the missing disc has to be arranged before it.
    SetResult("GetMediumInformation", 1); // no disc
    std::filesystem::create_directories(m_dir.File("src"));
    Start({"udf", m_dir.File("src"), "e", "-b25", "Holiday", "-x"});
    EXPECT_EQ(m_tollinda->Editor().FileSystemIndex(), cfsUDF);
    EXPECT_EQ(m_tollinda->Editor().DiscIndex(), bdBD25);
    EXPECT_EQ(m_tollinda->Compilation().DiscName(), "Holiday");
    EXPECT_EQ(m_view.drive, 0);
    EXPECT_TRUE(m_dialogs.discs.lines.empty()) << "a run that closes by itself asks for no disc choice";
    // With the dialog left out, the whole span is chosen. The source folder is empty, which makes
    // a span of one disc, index 0.
    EXPECT_EQ(m_tollinda->ChosenDiscs(), std::vector<std::string>{"0"});
    // No disc came: the run stopped before burning, as a failure.
    EXPECT_EQ(m_dialogs.prepared, 0);
    // The window closes by itself here, so the exit code is what tells the caller that nothing was
    // burned.
    EXPECT_EQ(m_tollinda->ExitCode(), 1);
    EXPECT_EQ(m_view.closed, 1);
}

TEST_F(TollindaMainTest, TheLongestNameFollowsTheFileSystemAndTheIsoLevel)
{
    SetDevices("E: ALPHA WRITER", "E:");
    Start({});
    struct Case {
        int fileSystem;
        bool autoISO;
        int isoFileSystem, fileLength;
        int maxChars;
    };
    // The cases run in order on one presenter, and the last one depends on that: its 127 is
    // carried over from the case before. With autoISO set, ISO gets 31 although the two ISO fields
    // hold 1 and 2; UDF and ISO with UDF both get 127.
    const Case cases[] = {
        {cfsUDF, true, 1, 2, 127},
        {cfsISOUDF, false, 0, 0, 127},
        {cfsISO, true, 1, 2, 31},
        {cfsISO, false, 1, 0, 64},
        {cfsISO, false, 0, 0, 12},
        {cfsISO, false, 2, 1, 31},
        {cfsISO, false, 0, 2, 127},
        // Romeo without Joliet keeps the limit it had.
        {cfsISO, false, 0, 3, 127},
    };
    for (const Case& c : cases) {
        // This refers to the presenter's own options, so the edits below are seen by ApplySettings
        // without being handed back.
        DataToolOptions& options = m_tollinda->Options();
        options.autoISO = c.autoISO;
        options.isoFileSystem = c.isoFileSystem;
        options.fileLength = c.fileLength;
        m_tollinda->FileSystemChosen(c.fileSystem);
        m_tollinda->ApplySettings();
        EXPECT_EQ(m_tollinda->MaxChars(), c.maxChars) << c.fileSystem << " " << c.isoFileSystem << c.fileLength;
    }
}

// The erase form closes when the erase ends, and only an erase that ran
// is called a success.
TEST_F(TollindaMainTest, TheEraseFormEndsWithTheEraseAndReportsWhatHappened)
{
    SetDevices("E: ALPHA WRITER", "E:");
    SetDisc(Medium(u"CD-RW", 3, 2, 1, 1), {}, {});
    Start({});
    struct Case {
        std::int32_t startError;
        bool succeeds;
    };
    for (const Case& c : {Case{0, true}, Case{27, false}}) {
        SetResult("Erase", c.startError);
        // The engine's erase-done event and the job's end, as the wrapper
        // delivers them.
        m_runner.whileErasing = [this, c] {
            // A start that failed has no erase to end, so with error 27 no event is raised and the
            // form has to close without one.
            if (auto done = m_sdk->Events().OnEraseDone.Get(); done && c.startError == 0) {
                done(*m_sdk, SdkString());
                m_sdk->Events().OnJobDone.Get()(*m_sdk);
            }
        };
        m_fakes.messages.shown.clear();
        m_tollinda->EraseClicked();
        EXPECT_EQ(m_runner.eraseClosed, 1) << c.startError;
        // Two boxes are expected in both cases, so a failed start must be reported as well and not
        // pass in silence.
        ASSERT_EQ(m_fakes.messages.shown.size(), 2u) << "the question, then the outcome";
        EXPECT_EQ(m_fakes.messages.shown.back() == "Disc erased successfully.", c.succeeds) << c.startError;
    }
}

// A segment or sector count that is no number keeps the last valid one
// instead of loading the boot image at segment 0 or with no sectors.
TEST_F(TollindaMainTest, BootNumbersThatAreNoNumbersKeepTheLastValidOnes)
{
    SetDevices("E: ALPHA WRITER", "E:");
    Start({"BOOT"});
    DataToolOptions& options = m_tollinda->Options();
    options.autoBoot = false;
    options.segment = "1984";
    options.sectors = "4";
    // A valid pair is applied first, because the rule under test is a fallback to the last numbers
    // that were accepted, not to a default.
    m_tollinda->ApplySettings();
    options.segment = "";
    options.sectors = "4x";
    m_tollinda->ApplySettings();
    // After the second ApplySettings the SDK still holds 1984 and 4 from the first one.
    EXPECT_EQ(m_sdk->BootInfo().LoadSegment(), 1984);
    EXPECT_EQ(m_sdk->BootInfo().SectorCount(), 4);
}

} // namespace

namespace {

TEST_F(TollindaMainTest, ClosingKeepsTheWindowTheDriveAndTheFileSystem)
{
    SetDevices("E: ALPHA WRITER", "E:");
    Start({"iso"});
    m_tollinda->FileSystemChosen(cfsISO);
    DataToolWindowState state;
    state.maximized = true;
    state.width = 1000;
    state.height = 700;
    state.columns = {300, 100, 150, 120};
    m_tollinda->Closing(state);
    // The file is read back through a separate object, so the checks cover what Closing saved and
    // not what the presenter holds in memory.
    TSettingsFile settings(m_fakes.services.settingsPath);
    settings.Load();
    EXPECT_TRUE(settings.ReadBool("DataCD", "Maximized", false));
    // The default of -1 stands for a missing key, so this shows that no Width was written.
    EXPECT_EQ(settings.ReadInteger("DataCD", "Width", -1), -1) << "a maximized window keeps its restored size";
    // The size of a maximized window is kept under keys of its own, Width2 and Height2, beside the
    // ones for the restored size.
    EXPECT_EQ(settings.ReadInteger("DataCD", "Width2", -1), 1000);
    EXPECT_EQ(settings.ReadInteger("DataCD", "Height2", -1), 700);
    EXPECT_EQ(settings.ReadInteger("DataCD", "Column1", -1), 300);
    EXPECT_EQ(settings.ReadInteger("Korvane", "FS", -1), cfsISO);
    // The drive is stored as its index, 0 for the single drive set up above.
    EXPECT_EQ(settings.ReadInteger("Korvane", "Device", -1), 0);
}

} // namespace
