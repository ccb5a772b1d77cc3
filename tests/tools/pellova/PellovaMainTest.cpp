// The disc copier's presenters without a window: over the fake engine with
// the shared forms' fakes, a view that keeps what it was shown and a form
// runner that answers the wait-for-disc form.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormTestKit.h"
#include "tools/data/pellova/PellovaMain.h"
#include "tools/data/pellova/PellovaOptions.h"
#include "tools/framework/forms/DiscForms.h"

// The test names live in a namespace of their own: the test program may
// compile several sources as one unit.
namespace PellovaMainTests {

using namespace Quorvex;

namespace {

// Plays a disc copy step by step with the test in the engine's place: BurnDone raises the event
// that ends a job, and firing the 100 timer lets the presenter take its next step. The results are
// read from the calls the fake engine logged and from the state this view keeps. AnsweringRunner
// answers the forms that open in the middle of such a step, so a wait for a disc or a whole erase
// is over when the timer call returns. Start brings up a window on given drives and discs, and
// ImageMade carries a two-stage copy to the point where its burn is due.
class CopierView : public FormFakes::MainView<IPellovaView> {
public:
    void SetDestinationItems(const std::vector<std::string>& items, int selected) override
    {
        destinations = items;
        destination = selected;
    }
    void SetDiscPanel(const SourceDiscPanel& value) override { panel = value; }
    void ShowProgressPanel(bool shown) override { progress = shown; }
    void SetAction(const std::string& text) override { action = text; }
    void SetImageProgress(int value) override { imageProgress = value; }
    void SetDiscProgress(int value) override { discProgress = value; }
    // The setters with empty bodies take values that no test here looks at.
    void SetImageWritten(const std::string&) override {}
    void SetDiscWritten(const std::string&) override {}
    void SetImageRowEnabled(bool) override {}
    void SetElapsed(const std::string&) override {}
    void SetCancel(bool visible, bool enabled) override
    {
        cancelVisible = visible;
        cancelEnabled = enabled;
    }
    // Gives back what the presenter last set, so its own question about the button gets a true
    // answer.
    bool CancelEnabled() const override { return cancelEnabled; }
    void SetAdvanceVisible(bool visible) override { advance = visible; }
    void SetCopyEnabled(bool enabled) override { copyEnabled = enabled; }
    void SetInfoEnabled(bool) override {}
    void SetShutDownVisible(bool) override {}
    // Left unticked for good, so the end of a copy does not lead into a shutdown.
    bool ShutDownChecked() const override { return false; }
    ILogView& Log() override { return log; }
    void ClearLog() override { log.lines.clear(); }

    std::string Logged() const { return log.PlainText(); }

    std::string action;
    std::vector<std::string> destinations;
    // -1 lies outside the valid values, so a test can tell "not set yet" from 0.
    int destination = -1, imageProgress = -1, discProgress = -1;
    SourceDiscPanel panel;
    bool progress = false, cancelVisible = false, cancelEnabled = false, advance = false, copyEnabled = true;
    FormFakes::Log log;
};

// Answers each wait-for-disc form from a list (then Cancel) and keeps what
// it showed.
class AnsweringRunner : public FormFakes::Runner {
public:
    explicit AnsweringRunner(FormFakes::Timers& timers) : Runner(timers), m_timers(timers) {}
    using Runner::Run;
    // Plays the whole form before returning, as a modal dialog would. The caller finds the answer
    // in the form.
    void Run(Tfrm_Insert& form) override
    {
        FormFakes::InsertView view;
        form.Attach(view);
        form.Shown();
        m_timers.Fire(10); // opens the tray
        // Copied after the tray has opened and before the answer, so it holds the texts that a
        // user would have had in front of them.
        shown.push_back(view);
        // An empty list counts as Cancel, so a form that opens more often than the test planned
        // ends the run instead of repeating.
        const bool ok = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        if (ok) {
            form.OkClicked();
        } else {
            form.CancelClicked();
        }
    }
    // The erase form: started, then the engine's erase-done event with
    // this text.
    void Run(Tfrm_Erase& form) override
    {
        FormFakes::WaitPanel panel;
        form.Attach(panel);
        form.Shown();
        m_timers.Fire(10);
        ++erases;
        // Calls the handler directly, as the engine would on finishing. An empty text means
        // success, and m_sdk must have been set by the test before.
        m_sdk->Events().OnEraseDone.Get()(*m_sdk, eraseError);
        // The erase job's own end, while the form is still up.
        if (jobEndInForm)
            m_sdk->Events().OnBurnDone.Get()(*m_sdk, eraseError);
        // Comes last in both variants; jobEndInForm decides only whether the burn-done event is
        // raised ahead of it.
        m_sdk->Events().OnJobDone.Get()(*m_sdk);
    }
    std::vector<bool> answers;
    std::vector<FormFakes::InsertView> shown;
    // Null until a test sets it; needed for the erase form alone.
    TQuorvexSDK* m_sdk = nullptr;
    SdkString eraseError;
    bool jobEndInForm = false;
    int erases = 0;

private:
    FormFakes::Timers& m_timers;
};

class NoDialogs : public IPellovaDialogs {
public:
    // Does nothing, since the tests change the options through Options() directly.
    void Run(Tfrm_CopyOptions&) override {}
};

class PellovaMainTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        // The settings file named below does not exist at first, so the presenters start from
        // their defaults and not from the user's values.
        m_fakes.system.appData = m_dir.File("config");
        m_fakes.services.settingsPath = m_dir.File("config/Korvane/Korvane/korvane.ini");
    }

    void TearDown() override
    {
        // The copier refers to the fake engine that the base class takes down.
        m_copier.reset();
        FormTest::TearDown();
    }

    // The window started on these drives, with the disc in every drive.
    void Start(const char* drives, const MediumInformation& medium,
               const std::vector<SessionInformation>& sessions = {})
    {
        // Drives and disc are in place before Shown, because the start-up reads them to fill the
        // lists and the panel.
        SetDevices(drives, "");
        SetDisc(medium, sessions, {});
        m_copier =
            std::make_unique<Pellova::Tfrm_Main>(*m_sdk, m_fakes.services, m_runner, m_dialogs, m_dir.Path().string());
        m_copier->Attach(m_view);
        // A fixed time makes the stamps in the log the same on every run.
        m_copier->SetClock([] { return std::tm{}; });
        // Set before a copy can start, so the image path lies in the test's own folder.
        m_copier->Options().tempFolder = m_dir.File("temp");
        m_copier->Shown();
        m_fakes.timers.Fire(10);
        // Drops the calls of the start-up, so later searches see just those of the copy.
        ClearLog();
    }

    void BurnDone(const char16_t* error = u"") { m_sdk->Events().OnBurnDone.Get()(*m_sdk, error); }

    // A fresh window's two-stage copy of the source up to its image, with
    // the destination disc in the drives for the burn.
    void ImageMade(const MediumInformation& source, const MediumInformation& destination)
    {
        // Needed where a test comes here in a loop: the old window has to be gone before the
        // devices and discs change under it.
        m_copier.reset();
        Start("E: ALPHA WRITER|F: BETA WRITER", source);
        m_copier->Options().direct = false;
        m_copier->CopyClicked();
        // The fake engine writes no image, so the test does. The file must be there before the
        // next timer step, which otherwise ends the run with "File not found".
        m_dir.Write("temp/korvane.iso", std::string(4096, 'x'));
        BurnDone();
        // Now the drives report the destination's disc. Set any earlier, it would have been taken
        // for the source.
        SetDisc(destination, {}, {});
    }

    TempDir m_dir;
    AnsweringRunner m_runner{m_fakes.timers};
    NoDialogs m_dialogs;
    CopierView m_view;
    std::unique_ptr<Pellova::Tfrm_Main> m_copier;
};

// A disc that is already written, with 3000 * 2048 = 6144000 bytes used. The capacity of 2295104 *
// 2048 = 4700372992 bytes is the same for every type, also for a CD.
MediumInformation ClosedDisc(const char16_t* name, int type, int extended, int sessions)
{
    MediumInformation medium = Medium(name, type, 2, 1, sessions);
    medium.UsedSize = 3000 * 2048.0;
    medium.MediumSize = 2295104 * 2048.0;
    medium.ExtendedMediumType = static_cast<std::int16_t>(extended);
    return medium;
}

} // namespace

TEST(PellovaTexts, SizesAndCapacities)
{
    struct SizeRow {
        double bytes;
        const char* text;
    };
    // Unlike SizeText, this one cuts off instead of rounding: 1048575 / 1024 is 1023.99 and gives
    // 1,023 KB, and 4700000000 / 1048576 is 4482.3 and gives 4,482 MB. The smallest row shows "0
    // MB" and not a number of KB.
    for (const SizeRow& row : {SizeRow{1024, "0 MB"}, SizeRow{500000, "488 KB"}, SizeRow{1048575, "1,023 KB"},
                               SizeRow{1048576, "1 MB"}, SizeRow{4700000000.0, "4,482 MB"}})
        EXPECT_EQ(DataSizeText(row.bytes, "MB", "KB"), row.text) << row.bytes;
    struct CapacityRow {
        int code;
        double capacity;
    };
    // The second argument is the fallback: code 1 has no fixed capacity and returns the 123 passed
    // in, while code 0 gives 0 in spite of it.
    for (const CapacityRow& row :
         {CapacityRow{0, 0}, CapacityRow{5, 4706074624.0}, CapacityRow{6, 4700307456.0}, CapacityRow{10, 4700372992.0},
          CapacityRow{16, 8547991552.0}, CapacityRow{17, 8543666176.0}, CapacityRow{19, 25025314816.0},
          CapacityRow{1, 123.0}})
        EXPECT_EQ(NominalCapacity(row.code, 123.0), row.capacity) << row.code;
}

TEST_F(PellovaMainTest, StartUpPresetsTheSecondDriveAsDestinationAndShowsTheSourceDisc)
{
    Start("E: ALPHA WRITER|F: BETA WRITER", ClosedDisc(u"DVD+R", 11, -1, 1),
          {SessionInformation{2048, 1, 0, 1, 1, {}}});
    EXPECT_EQ(m_view.destinations, (std::vector<std::string>{"E: ALPHA WRITER", "F: BETA WRITER"}));
    EXPECT_EQ(m_view.destination, 1);
    EXPECT_EQ(m_view.panel.medium, "DVD+R");
    EXPECT_EQ(m_view.panel.status, "Complete disc");
    // Taken from the session, 2048 sectors of 2048 bytes or exactly 4 MB. The disc's used size of
    // 6144000 bytes would have given 5 MB.
    EXPECT_EQ(m_view.panel.size, "4 MB");
    EXPECT_EQ(m_view.panel.label, "FAKE_UDF") << "the UDF volume's label comes first";
    EXPECT_EQ(m_view.caption, "Copy Disc - Korvane");
}

TEST_F(PellovaMainTest, DiscPanelNamesBlankAndAudioDiscs)
{
    Start("E: ALPHA WRITER", Medium(u"CD-R", 1, 0, 0, 0));
    EXPECT_EQ(m_view.destination, 0) << "one drive is source and destination";
    EXPECT_EQ(m_view.panel.status, "Empty disc");
    EXPECT_EQ(m_view.panel.size, "");
    EXPECT_EQ(m_view.panel.label, "");
    SetDisc(ClosedDisc(u"CD-ROM", 1, 2, 1), {SessionInformation{1000, 1, 0, 1, 5, {}}}, {});
    // The panel keeps the old disc until it is told to read the drive again.
    m_copier->RefreshClicked();
    EXPECT_EQ(m_view.panel.status, "Audio CD");
}

TEST_F(PellovaMainTest, OneDriveAsksOnceThenCopiesThroughTheImage)
{
    Start("E: ALPHA WRITER|F: BETA WRITER", ClosedDisc(u"DVD-ROM", 4, 6, 1));
    // Makes the source drive the destination too, so the discs have to be swapped between the
    // stages and the user is asked first.
    m_copier->DestinationChanged(0);
    m_fakes.messages.answer = MessageAnswer::Ok;
    m_copier->CopyClicked();
    ASSERT_EQ(m_fakes.messages.shown.size(), 1u);
    EXPECT_EQ(m_fakes.messages.shown[0], "Disc will be copied in two stages using drive:\rE: ALPHA WRITER\r\r"
                                         "Click OK to continue, or Cancel to return.");
    EXPECT_EQ(m_copier->Run().imagePath, m_dir.File("temp") + "/korvane.iso");
    // Last gives the latest logged call of that name, or an empty text if there was none.
    EXPECT_NE(Last(Calls(), "CreateImage"), "");
    EXPECT_TRUE(m_copier->Run().imageStage);
    EXPECT_FALSE(m_copier->CloseQuery()) << "closing is refused while a copy runs";

    // A multisession source goes through a BIN image, now without asking.
    SetDisc(ClosedDisc(u"DVD+R", 11, -1, 2), {}, {});
    m_copier->DestinationChanged(1);
    m_copier->CopyClicked();
    EXPECT_EQ(m_fakes.messages.shown.size(), 1u);
    EXPECT_EQ(m_copier->Run().imagePath, m_dir.File("temp") + "/korvane.bin");

    // So does a mixed-mode CD: its audio tracks are not in an ISO image.
    MediumInformation mixed = ClosedDisc(u"CD-ROM", 1, 3, 1);
    // Three tracks on a disc of one session, so here it is the kind of disc and not the number of
    // sessions that leads to the BIN image.
    mixed.FirstTrack = 1;
    mixed.LastTrack = 3;
    SetDisc(mixed, {}, {});
    m_copier->CopyClicked();
    EXPECT_EQ(m_copier->Run().imagePath, m_dir.File("temp") + "/korvane.bin");
}

TEST_F(PellovaMainTest, ImageStageEndsInTheBurnAndEachCopyIsNumbered)
{
    Start("E: ALPHA WRITER|F: BETA WRITER", ClosedDisc(u"DVD-ROM", 4, 6, 1));
    m_copier->Options().direct = false;
    m_copier->Options().ejectDisc = true;
    m_copier->SetCopies(3);
    m_copier->CopyClicked();
    const std::string image = m_copier->Run().imagePath;
    m_dir.Write("temp/korvane.iso", std::string(4096, 'x'));
    // Ends the image stage alone. The burn starts with the next timer step, which leaves time to
    // change the disc.
    BurnDone();
    // The destination is blank for every burn.
    SetDisc(Medium(u"DVD+R", 11, 0, 0, 0), {}, {});
    ClearLog();
    m_fakes.timers.Fire(100);
    EXPECT_NE(Last(Calls(), "BurnISO"), "");
    // Each round ends one burn and lets the timer act on it: twice that starts the next copy, the
    // third time it finishes the run.
    for (int copy = 0; copy < 3; ++copy) {
        BurnDone();
        m_fakes.timers.Fire(100);
    }
    const std::string log = m_view.Logged();
    EXPECT_NE(log.find("] Copying to disc #1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Copying to disc #2\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Copying to disc #3\n"), std::string::npos) << log;
    // Exactly three marks, so no fourth copy was announced.
    EXPECT_EQ(std::count(log.begin(), log.end(), '#'), 3) << log;
    // Counts from the last ClearLog, so an eject during the image stage would not be included.
    int ejects = 0;
    for (const std::string& call : Calls())
        ejects += call.rfind("EjectDevice", 0) == 0;
    EXPECT_EQ(ejects, 3);
    EXPECT_TRUE(m_view.advance);
    EXPECT_EQ(m_copier->ExitCode(), 0);
    // The image was kept through the three burns, since all of them read from it, and is deleted
    // here.
    m_copier->Closing();
    EXPECT_FALSE(std::filesystem::exists(image)) << "the image goes when the window closes";
}

// The end of a two-stage copy as its outcome shows it: a burned copy keeps
// full bars and the "100%" caption, a failed or cancelled one the plain
// caption and the bar where it stopped, and each sounds and exits
// accordingly.
TEST_F(PellovaMainTest, CopyEndShowsItsOutcome)
{
    struct Row {
        const char16_t* burnError;
        bool cancel;
        int discBar;
        const char* caption;
        const char* action;
        RunSound sound;
        int exitCode;
    };
    for (const Row& row :
         {Row{u"", false, 100, "100% Copy Disc - Korvane", "Copy process completed successfully", RunSound::Default, 0},
          Row{u"Write error", false, 40, "Copy Disc - Korvane", "Process failed", RunSound::Error, 1},
          Row{u"", true, 40, "Copy Disc - Korvane", "Process failed", RunSound::Error, 1}}) {
        // Builds a new window for each row, so bars, caption and exit code cannot be left over
        // from the row before.
        ImageMade(ClosedDisc(u"DVD-ROM", 4, 6, 1), Medium(u"DVD+R", 11, 0, 0, 0));
        m_fakes.timers.Fire(100);
        ASSERT_NE(Last(Calls(), "BurnISO"), "");
        // Reports 40 percent, and the timer then brings it to the view. This is where the bar must
        // stay in the rows that fail.
        m_sdk->Events().OnProcess.Get()(*m_sdk, 40, 0, 0, 1000, 4096);
        m_fakes.timers.Fire(100);
        // Leaves just the sound of the end to be compared; anything played for the image stage is
        // dropped.
        m_fakes.sounds.played.clear();
        // In this row the engine ends the job without an error text, so the failure shown must
        // come from the cancel that the presenter remembers.
        if (row.cancel)
            m_copier->CancelClicked();
        BurnDone(row.burnError);
        m_fakes.timers.Fire(100);
        // The second step must change nothing more: exactly one sound is expected after both.
        m_fakes.timers.Fire(100);
        EXPECT_EQ(m_view.imageProgress, 100) << row.action;
        EXPECT_EQ(m_view.discProgress, row.discBar) << row.action;
        EXPECT_EQ(m_view.caption, row.caption);
        EXPECT_EQ(m_view.action, row.action);
        EXPECT_EQ(m_fakes.sounds.played, std::vector<RunSound>{row.sound}) << row.action;
        EXPECT_EQ(m_copier->ExitCode(), row.exitCode) << row.action;
        EXPECT_TRUE(m_view.advance);
    }
}

// A rewritable destination that is not empty is erased first; the erase
// job's own end event, while the erase form is up or after it, neither
// ends the copy nor, after a failed erase, starts another attempt.
TEST_F(PellovaMainTest, NonEmptyRewritableDestinationIsErasedBeforeTheBurn)
{
    for (const char16_t* eraseError : {u"", u"Erase failed"}) {
        for (const bool jobEndInForm : {true, false}) {
            SCOPED_TRACE(jobEndInForm ? "job end in the form" : "job end after the form");
            // One session on a CD-RW makes the destination rewritable but not empty, which is what
            // calls for the erase.
            ImageMade(ClosedDisc(u"DVD-ROM", 4, 6, 1), ClosedDisc(u"CD-RW", 3, -1, 1));
            // The runner lives through all four rounds, so its settings and its counter are set
            // anew in each.
            m_runner.m_sdk = m_sdk.get();
            m_runner.eraseError = eraseError;
            m_runner.jobEndInForm = jobEndInForm;
            m_runner.erases = 0;
            // Agrees to the question that comes before the erase.
            m_fakes.messages.answer = MessageAnswer::Ok;
            m_fakes.messages.shown.clear();
            ClearLog();
            // The whole erase happens inside this step, since the runner raises its events before
            // it returns.
            m_fakes.timers.Fire(100);
            ASSERT_EQ(m_runner.erases, 1);
            // The event looks just like the end of a burn. It has to be taken as the late end of
            // the erase, with the same text.
            if (!jobEndInForm)
                BurnDone(eraseError);
            m_fakes.timers.Fire(100);
            m_fakes.timers.Fire(100);
            if (*eraseError) {
                EXPECT_EQ(m_fakes.messages.shown.back(), "Erase failed");
                EXPECT_EQ(m_runner.erases, 1) << "no second attempt after a failed erase";
                EXPECT_EQ(Last(Calls(), "BurnISO"), "");
                EXPECT_EQ(m_view.action, "Process failed");
                EXPECT_EQ(m_copier->ExitCode(), 1);
                continue;
            }
            ASSERT_NE(Last(Calls(), "BurnISO"), "");
            // Shows that the erase's end event was not counted as the burn's, which would have
            // finished the copy here.
            EXPECT_FALSE(m_view.advance) << "the copy still runs";
            BurnDone();
            m_fakes.timers.Fire(100);
            EXPECT_TRUE(m_view.advance) << "the burn's end ends the copy";
            EXPECT_EQ(m_view.action, "Copy process completed successfully");
            EXPECT_EQ(m_copier->ExitCode(), 0);
        }
    }
}

TEST_F(PellovaMainTest, CancelWhileTheImageIsMadeLeavesNoImageAndNoBurn)
{
    Start("E: ALPHA WRITER|F: BETA WRITER", ClosedDisc(u"DVD-ROM", 4, 6, 1));
    m_copier->Options().direct = false;
    m_copier->SetCopies(2);
    m_copier->CopyClicked();
    m_dir.Write("temp/korvane.iso", std::string(4096, 'x')); // what was read so far
    m_copier->CancelClicked();
    EXPECT_NE(Last(Calls(), "Abort"), "");
    BurnDone(); // the engine may end an aborted job without a text
    m_fakes.timers.Fire(100);
    m_fakes.timers.Fire(100);
    // The image is only partly read, so it is deleted at once, unlike a whole one, which stays
    // until the window closes.
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("temp/korvane.iso")));
    EXPECT_EQ(Last(Calls(), "BurnISO"), "");
    EXPECT_EQ(m_view.action, "Process failed");
    EXPECT_NE(m_copier->ExitCode(), 0);
}

TEST_F(PellovaMainTest, WaitForDiscOpensTheDestinationAndAsksForTheImagesMedium)
{
    Start("E: ALPHA WRITER|F: BETA WRITER", ClosedDisc(u"CD-ROM", 1, 0, 1));
    m_copier->Options().direct = false;
    m_copier->CopyClicked();
    // Writes a small file of 204800 bytes, which the next line stretches to its full size without
    // filling the disk.
    m_dir.Write("temp/korvane.iso", std::string(838860800 / 4096, 'x'));
    // 838860801 is one byte more than 800 * 1048576, so the image is too big for a CD and the form
    // has to ask for a DVD.
    truncate(m_dir.File("temp/korvane.iso").c_str(), 838860801);
    BurnDone();
    // A result other than 0 stands for a failed query, which the presenter reads as an empty
    // drive.
    SetResult("GetMediumInformation", 1); // no disc in the destination
    m_runner.answers = {false};
    ClearLog();
    m_fakes.timers.Fire(100);
    ASSERT_EQ(m_runner.shown.size(), 1u);
    EXPECT_EQ(m_runner.shown[0].caption, "Waiting for disc [F:]");
    // The destination's tray opens, not the source's: the wrapper names the
    // drive just before the eject.
    const std::vector<std::string> calls = Calls();
    const auto eject = std::find_if(calls.begin(), calls.end(),
                                    [](const std::string& call) { return call.rfind("EjectDevice", 0) == 0; });
    ASSERT_NE(eject, calls.end());
    // The check below looks at the call before the eject, so there has to be one.
    ASSERT_NE(eject, calls.begin());
    EXPECT_NE((eject - 1)->find("F:"), std::string::npos) << *(eject - 1);
    EXPECT_EQ(m_runner.shown[0].message, "There is no disc in the drive.");
    EXPECT_EQ(m_runner.shown[0].media, "Please insert an empty disc to continue.\r\r"
                                       "Disc required for the compilation: empty DVD+-R/RW/DL");
    EXPECT_NE(m_view.Logged().find("Copy process failed (operation cancelled by user)"), std::string::npos);
    EXPECT_EQ(Last(Calls(), "BurnISO"), "");
}

TEST_F(PellovaMainTest, MissingImageEndsTheRunAsFileNotFound)
{
    Start("E: ALPHA WRITER|F: BETA WRITER", ClosedDisc(u"DVD-ROM", 4, 6, 1));
    m_copier->Options().direct = false;
    m_copier->CopyClicked();
    // No image was written, so the next step finds none. The run ends on that and does not go on
    // to a burn.
    BurnDone(u"Read error");
    m_fakes.timers.Fire(100);
    const std::string log = m_view.Logged();
    EXPECT_NE(log.find("] File not found\n"), std::string::npos) << log;
    EXPECT_EQ(Last(Calls(), "BurnISO"), "");
    EXPECT_NE(m_copier->ExitCode(), 0);
}

TEST_F(PellovaMainTest, OptionsDialogStoresOptionsButNotCopiesAndDefaultThenCancelChangesNothing)
{
    class OptionsView : public ICopyOptionsView {
    public:
        void SetTexts(const std::map<std::string, std::string>& value) override { texts = value; }
        void SetValues(const CopyOptionsValues& value) override { values = value; }
        CopyOptionsValues Values() const override { return values; }
        void SetReadModeEnabled(bool enabled) override { readMode = enabled; }
        void SetRetryCountsEnabled(bool enabled) override { retries = enabled; }
        void Close() override { ++closed; }
        std::map<std::string, std::string> texts;
        CopyOptionsValues values;
        // Both start as true, so a false found later must have come from the dialog.
        bool readMode = true, retries = true;
        int closed = 0;
    };
    DiscCopyOptions options;
    int copies = 1;
    {
        // The dialog takes options and copies by reference and the default folder by value of its
        // text. The block ends its life before a second dialog works on the same variables.
        Tfrm_CopyOptions dialog(m_fakes.services, options, copies, "/default/temp");
        OptionsView view;
        dialog.Attach(view);
        view.values.options.direct = false;
        view.values.options.ejectDisc = false;
        // Called by hand, since setting the value in this view raises no event of its own.
        dialog.DirectToggled();
        EXPECT_FALSE(view.readMode) << "the read mode is for the direct copy only";
        // Puts the defaults into the view alone; the caller's options are written on OK, not here.
        dialog.DefaultClicked();
        EXPECT_TRUE(view.values.options.direct);
        EXPECT_EQ(view.values.options.tempFolder, "/default/temp");
        dialog.CancelClicked();
    }
    // The view had this switched off, so the value still being true shows that Cancel copied
    // nothing back.
    EXPECT_TRUE(options.ejectDisc);
    EXPECT_FALSE(std::filesystem::exists(m_fakes.services.settingsPath));

    Tfrm_CopyOptions dialog(m_fakes.services, options, copies, "/default/temp");
    OptionsView view;
    dialog.Attach(view);
    EXPECT_EQ(view.texts.at("chk_Direct"), "Direct copy (on the fly copying)");
    m_fakes.files.answers = {m_dir.Path().string() + "/"}; // an existing folder, with the separator a picker may give
    dialog.BrowseClicked();
    // The trailing separator is cut off, so that later joins such as "/korvane.iso" do not double
    // it.
    EXPECT_EQ(view.values.options.tempFolder, m_dir.Path().string());
    view.values.options.direct = false;
    view.values.options.readMode = crRawSubchannel;
    view.values.copies = 3;
    dialog.OkClicked();
    EXPECT_EQ(copies, 3);
    // Reads the file back through an object of its own, so the values checked are those on disk
    // and not ones the dialog still holds.
    TSettingsFile stored(m_fakes.services.settingsPath);
    stored.Load();
    const DiscCopyOptions read = ReadDiscCopyOptions(stored, "none");
    EXPECT_FALSE(read.direct);
    EXPECT_EQ(read.readMode, crRawSubchannel) << "stored although its list was disabled";
    EXPECT_EQ(read.tempFolder, m_dir.Path().string());
    // The fallback text comes back, which shows that the number of copies was not written even
    // though the caller received it.
    EXPECT_EQ(stored.ReadString("Korvane", "Copies", "absent"), "absent");

    // A folder that does not exist is used for the run but not stored.
    view.values.options.tempFolder = m_dir.File("missing");
    dialog.OkClicked();
    EXPECT_EQ(options.tempFolder, m_dir.File("missing"));
    // OK has written the file a second time, so it must be loaded again before the check means
    // anything.
    stored.Load();
    EXPECT_EQ(ReadDiscCopyOptions(stored, "none").tempFolder, m_dir.Path().string());
}

TEST_F(PellovaMainTest, ImageJobThatDoesNotStartEndsTheRunInsteadOfWaiting)
{
    Start("E: ALPHA WRITER|F: BETA WRITER", ClosedDisc(u"DVD-ROM", 4, 6, 1));
    m_copier->Options().direct = false;
    // The job fails to start, so no end event will follow. The presenter has to finish by itself,
    // and the test therefore does not call BurnDone.
    SetResult("CreateImage", 1);
    m_copier->CopyClicked();
    m_fakes.timers.Fire(100);
    EXPECT_FALSE(m_copier->Run().busy);
    EXPECT_TRUE(m_view.advance);
    EXPECT_EQ(m_view.action, "Process failed");
    EXPECT_EQ(Last(Calls(), "BurnISO"), "");
}

TEST_F(PellovaMainTest, CancelWhileBurningEndsTheRunWithoutFurtherCopies)
{
    Start("E: ALPHA WRITER|F: BETA WRITER", ClosedDisc(u"DVD-ROM", 4, 6, 1));
    m_copier->Options().direct = false;
    m_copier->SetCopies(2);
    m_copier->CopyClicked();
    m_dir.Write("temp/korvane.iso", std::string(4096, 'x'));
    BurnDone();
    SetDisc(Medium(u"DVD+R", 11, 0, 0, 0), {}, {});
    m_fakes.timers.Fire(100);
    ASSERT_NE(Last(Calls(), "BurnISO"), "");
    // Removes the first BurnISO from the log; otherwise the check for a second one would find it.
    ClearLog();
    m_copier->CancelClicked();
    EXPECT_NE(Last(Calls(), "Abort"), "");
    // An end without an error text would normally start copy two of the two asked for, so the
    // cancel has to take precedence.
    BurnDone();
    m_fakes.timers.Fire(100);
    m_fakes.timers.Fire(100);
    EXPECT_EQ(Last(Calls(), "BurnISO"), "") << "no second copy after a cancel";
    EXPECT_EQ(m_view.action, "Process failed");
    EXPECT_TRUE(m_view.advance);
    EXPECT_NE(m_copier->ExitCode(), 0);
    EXPECT_TRUE(std::filesystem::exists(m_dir.File("temp/korvane.iso")))
        << "a whole image stays until the window closes";
}

} // namespace PellovaMainTests
