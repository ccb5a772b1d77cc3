// Zephrane's main presenter over fake components: the recorder scan, the
// runs of checked rows with their progress and results, cancel and the
// close guard.
#include "tests/multidrive/zephrane/ZephraneFakes.h"
#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/SettingsFile.h"
#include "tools/multidrive/zephrane/ZephraneMain.h"

#include <gtest/gtest.h>

namespace ZephraneMainTest {

using namespace Zephrane;
using ZephraneFakes::FakeComponent;
using ZephraneFakes::FakeView;
using ZephraneFakes::ViewRow;

// Workers whose work runs only when the test says so.
class HeldWorkers : public Quorvex::IWorkers {
public:
    // Keeps the work and its finishing call as a pair and runs neither. The caller still gets a
    // worker object to own, so to it the work looks started.
    std::unique_ptr<Quorvex::IWorker> Start(std::function<void()> work, std::function<void()> finished) override
    {
        held.emplace_back(std::move(work), std::move(finished));
        return std::make_unique<Quorvex::IWorker>();
    }
    void RunAll()
    {
        // The list is moved out before the loop, so work that a finishing call starts goes into
        // the emptied held and waits for the next RunAll. Adding to the vector being walked could
        // invalidate the loop.
        auto now = std::move(held);
        held.clear();
        for (auto& [work, finished] : now) {
            work();
            finished();
        }
    }
    std::vector<std::pair<std::function<void()>, std::function<void()>>> held;
};

// A window of eight fake components whose settings file lives in a
// temporary folder.
struct Window {
    // Every component lists the same recorders, as each one scans the same machine. The fakes get
    // their full number here and must not grow later, because the presenter keeps pointers into
    // the vector.
    explicit Window(int recorders = 3) : fakes(kRowCount), services(dir.File("korvane.ini"))
    {
        services.system.appData = dir.Path();
        std::vector<IRecorderComponent*> components;
        for (auto& fake : fakes) {
            // Drive letters count up from D, so two recorders give D: and E:, and the eighth is
            // K:. The trailing space belongs to the name and shows up again in the row captions.
            for (int i = 0; i < recorders; ++i)
                fake.passThroughDrives.push_back(std::string(1, char('D' + i)) + ": VENDOR WRITER 1.0 ");
            components.push_back(&fake);
        }
        presenter = std::make_unique<Zephrane::Tfrm_Main>(components, services.services, runner, dir.Path());
        presenter->AttachView(view);
    }

    // Shows the window and lets its start-up scan run.
    void Show()
    {
        presenter->Shown();
        // The scan waits on a timer after Shown, so without this call the list would stay empty.
        services.timers.Fire(10);
    }

    // The order of the members matters. The services need the folder's path, the runner needs the
    // services' timers, and the presenter comes last so that it is destroyed first, while the
    // components, services and view it works with still exist.
    TempDir dir;
    std::vector<FakeComponent> fakes;
    FormFakes::Services services;
    FormFakes::Runner runner{services.timers};
    FakeView view;
    std::unique_ptr<Zephrane::Tfrm_Main> presenter;
};

// All eight components can see both recorders, yet row 0 must select device 0 on the first
// component and row 1 device 1 on the second. The third keeps -1 because there is no third
// recorder for it.
TEST(ZephraneStartUp, EachFoundRecorderGetsACheckedRowBoundToItsOwnComponent)
{
    Window window(2);
    window.Show();
    ASSERT_EQ(window.view.rows.size(), 2u);
    EXPECT_EQ(window.view.rows[0].caption, "D: VENDOR WRITER 1.0 ");
    EXPECT_EQ(window.view.rows[1].caption, "E: VENDOR WRITER 1.0 ");
    EXPECT_TRUE(window.view.rows[0].checked);
    EXPECT_EQ(window.view.rows[1].status, "");
    EXPECT_EQ(window.fakes[0].selected, 0);
    EXPECT_EQ(window.fakes[1].selected, 1);
    EXPECT_EQ(window.fakes[2].selected, -1);
    EXPECT_EQ(window.view.caption, "Zephrane - Korvane");
    EXPECT_EQ(window.view.scanning, "");
    EXPECT_EQ(window.view.closed, 0);
}

// The rows are capped at the number of components. The last one shows K:, the letter seven after
// D, and the recorders L: and M: get no row.
TEST(ZephraneStartUp, TenRecordersGiveEightRows)
{
    Window window(10);
    window.Show();
    ASSERT_EQ(window.view.rows.size(), 8u);
    EXPECT_EQ(window.view.rows[7].caption, "K: VENDOR WRITER 1.0 ");
    EXPECT_EQ(window.fakes[7].selected, 7);
}

// The box asks for ASPI but aspiDrives is empty, so the first component scans with true, finds
// nothing and scans again with false. The second component goes straight to pass-through, as the
// fallback holds for the whole scan.
TEST(ZephraneStartUp, WithoutAspiDrivesTheScanFallsBackToPassThroughForEveryComponent)
{
    Window window(2);
    window.view.aspi = true;
    window.Show();
    ASSERT_EQ(window.view.rows.size(), 2u);
    EXPECT_EQ(window.fakes[0].scans, (std::vector<bool>{true, false}));
    EXPECT_EQ(window.fakes[1].scans, (std::vector<bool>{false}));
}

// An empty scan must give one message, one close and exit code 1, so that a caller of the program
// can tell that nothing was done.
TEST(ZephraneStartUp, NoRecorderAtAllReportsItAndCloses)
{
    Window window(0);
    window.Show();
    EXPECT_TRUE(window.view.rows.empty());
    ASSERT_EQ(window.services.messages.shown.size(), 1u);
    EXPECT_EQ(window.services.messages.shown[0], "Unable to detect recorder.");
    EXPECT_EQ(window.view.closed, 1);
    EXPECT_EQ(window.presenter->ExitCode(), 1);
}

// Follows one run from start to end with rows that finish out of order. Row 2 is unchecked and
// must be left alone throughout, while rows 0, 1 and 3 end separately and the window stays locked
// until the last of them has reported.
TEST(ZephraneRun, ABurnRunsOnTheCheckedRowsShowsEachOnesProgressAndEndsWhenTheLastReports)
{
    Window window(4);
    window.Show();
    window.view.rows[2].checked = false;
    window.view.image = "/discs/image.iso";
    window.view.ejectAfterBurn = true;
    window.presenter->BurnClicked();

    EXPECT_EQ(window.services.workers.started, 1 + 3); // the scan, then one per checked row
    for (int row : {0, 1, 3}) {
        EXPECT_EQ(window.fakes[size_t(row)].burned, (std::vector<std::string>{"/discs/image.iso"}));
        EXPECT_TRUE(window.presenter->RowBusy(row));
    }
    EXPECT_TRUE(window.fakes[2].burned.empty());
    EXPECT_FALSE(window.view.enabled);
    EXPECT_TRUE(window.view.cancelEnabled);

    window.fakes[0].status = Multidrive::csWriting;
    // A block has 2048 bytes, so 512 blocks make one MiB: 153600 / 512 = 300 and 6400 / 512 =
    // 12.5, which is shown rounded as 13.
    window.fakes[0].imageBlocks = 153600; // 300 MiB
    window.fakes[0].written = 6400;       // 12.5 MiB
    window.fakes[1].status = Multidrive::csClosing;
    // The timer makes the presenter poll the components, so status values set above reach the rows
    // only now. Row 3 has no image size yet and shows the text without numbers.
    window.services.timers.Fire(100);
    EXPECT_EQ(window.view.rows[0].status, "Writing to disc... 13 of 300 MB");
    EXPECT_EQ(window.view.rows[1].status, "Closing track...");
    EXPECT_EQ(window.view.rows[3].status, "Writing to disc...");

    // Row 1 fails and ends before row 0, which shows that each handler is bound to its own row and
    // that one failure does not stop the others.
    window.fakes[1].onWrite(true);
    window.fakes[0].onWrite(false);
    EXPECT_EQ(window.view.rows[1].status, "Burn process failed");
    EXPECT_TRUE(window.view.rows[1].red);
    EXPECT_EQ(window.view.rows[0].status, "Burn process completed successfully");
    EXPECT_FALSE(window.view.rows[0].red);
    EXPECT_EQ(window.fakes[0].ejects, 1);
    EXPECT_FALSE(window.presenter->CloseQuery()); // row 4 still writes
    // A tick while row 3 is still busy must not end the run, although two of the three rows are
    // done.
    window.services.timers.Fire(100);
    EXPECT_FALSE(window.view.enabled);

    // This is the last open row, so the run may end and the window can be used and closed again.
    window.fakes[3].onWrite(false);
    window.services.timers.Fire(100);
    EXPECT_TRUE(window.view.enabled);
    EXPECT_FALSE(window.view.cancelEnabled);
    EXPECT_EQ(window.services.timers.Fire(100), 0); // the progress timer stopped
    EXPECT_TRUE(window.presenter->CloseQuery());
}

// The counterpart of the eject in the run above: the same successful end must not eject when the
// box is off.
TEST(ZephraneRun, WithoutEjectAfterBurnTheDiscsStayIn)
{
    Window window(1);
    window.Show();
    window.view.image = "/discs/image.iso";
    window.view.ejectAfterBurn = false;
    window.presenter->BurnClicked();
    window.fakes[0].onWrite(false);
    EXPECT_EQ(window.fakes[0].ejects, 0);
}

// The image has 2148438 blocks, or 4400001024 bytes, which is more than 32 bits hold. Multiplied
// in 32 bits the total would wrap to 105033728 bytes and be shown as 100 MB instead of 4196.
TEST(ZephraneRun, ProgressOfAnImageOverFourGigabytesDoesNotWrap)
{
    Window window(1);
    window.Show();
    // Adding 2047 rounds up to whole blocks: 4400000000 / 2048 is 2148437.5, which gives 2148438.
    const uint32_t blocks = uint32_t((4400000000ull + 2047) / 2048);
    EXPECT_EQ(window.presenter->WritingProgress(0, blocks), "Writing to disc... 0 of 4196 MB");
    // 2100000 / 512 is 4101.56, rounded to 4102.
    EXPECT_EQ(window.presenter->WritingProgress(2100000, blocks), "Writing to disc... 4102 of 4196 MB");
}

// A component that refuses the burn never calls its done handler, so the presenter has to end that
// row itself. Otherwise the row would stay busy and the window could never be closed. Row 0 has
// started and goes on alone.
TEST(ZephraneRun, ARowWhoseBurnCannotStartEndsFailedAndTheRunEnds)
{
    Window window(2);
    window.Show();
    window.view.image = "/no/such/image.iso";
    window.fakes[1].burnStarts = false;
    window.presenter->BurnClicked();
    EXPECT_FALSE(window.presenter->RowBusy(1));
    EXPECT_EQ(window.view.rows[1].status, "Burn process failed");
    EXPECT_TRUE(window.view.rows[1].red);

    window.fakes[0].onWrite(false);
    window.services.timers.Fire(100);
    EXPECT_TRUE(window.view.enabled);
    EXPECT_TRUE(window.presenter->CloseQuery());
}

// Checks how the results of two rows combine into one outcome. Row 0 succeeds in each case, and
// only the row with index 1 varies. One failed row fails the run, and the reason names that row by
// its caption without the trailing space, followed by its status.
TEST(ZephraneRun, TheRunEndsWithItsRowsOutcomeAndExitCode)
{
    using Kind = Quorvex::RunOutcome::Kind;
    struct Case {
        const char* name;
        // False makes BurnISOImage return false for the second row, so that row ends without an
        // event.
        bool rowOneStarts;
        // A cancel outranks a failed row: the run counts as Cancelled and gives no reason, even
        // though the row itself still shows its error.
        bool cancel;
        bool rowOneFails;
        std::string rowOneStatus;
        Kind run;
        std::string reason;
    } cases[] = {
        {"both succeed", true, false, false, "Burn process completed successfully", Kind::Succeeded, ""},
        {"a write fails", true, false, true, "Burn process failed (Hardware Error 3072)", Kind::Failed,
         "E: VENDOR WRITER 1.0: Burn process failed (Hardware Error 3072)"},
        {"a start fails", false, false, true, "Burn process failed (Hardware Error 3072)", Kind::Failed,
         "E: VENDOR WRITER 1.0: Burn process failed (Hardware Error 3072)"},
        {"cancelled", true, true, true, "Burn process failed (Hardware Error 3072)", Kind::Cancelled, ""},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since the same checks run for all four.
        SCOPED_TRACE(c.name);
        Window window(2);
        window.Show();
        window.view.image = "/discs/image.iso";
        // Both this flag and the error text have to be set before the burn is clicked, because a
        // refused start reads the text during the click.
        window.fakes[1].burnStarts = c.rowOneStarts;
        if (c.rowOneFails)
            window.fakes[1].errorText = "Hardware Error 3072";
        window.presenter->BurnClicked();
        if (c.cancel)
            window.presenter->CancelClicked();
        // Row 0 ends first, so in the cases where row 1 started the run still waits for it.
        window.fakes[0].onWrite(false);
        if (c.rowOneStarts)
            window.fakes[1].onWrite(c.rowOneFails);
        EXPECT_EQ(window.view.rows[1].status, c.rowOneStatus);
        EXPECT_EQ(window.view.rows[1].red, c.rowOneFails);
        EXPECT_EQ(window.presenter->Outcome().Result(), c.run);
        EXPECT_EQ(window.presenter->Outcome().Reason(), c.reason);
        // A cancelled run also ends with 1. Only full success gives 0.
        EXPECT_EQ(window.presenter->ExitCode(), c.run == Kind::Succeeded ? 0 : 1);
    }

    // Every row failing at its start ends the run at once.
    Window window(1);
    window.Show();
    window.view.image = "/no/such/image.iso";
    window.fakes[0].burnStarts = false;
    // The error text holds backslashes and slashes of its own and has to reach the reason
    // unchanged, inside the brackets.
    window.fakes[0].errorText = "Error opening file \\/no/such/image.iso\\";
    window.presenter->BurnClicked();
    // No done handler and no timer is called before this check: with its only row refused, the run
    // has its outcome when the click returns.
    EXPECT_EQ(window.presenter->Outcome().Reason(),
              "D: VENDOR WRITER 1.0: Burn process failed (Error opening file \\/no/such/image.iso\\)");
    EXPECT_EQ(window.presenter->ExitCode(), 1);
}

// A start clears an abort given earlier, so a cancel that arrives between the click and the burn
// call would be lost. The test holds the workers back to open that gap and expects the presenter
// to repeat the abort afterwards.
TEST(ZephraneRun, ACancelWhileARowStillStartsIsGivenAgainOnceItRuns)
{
    Window window(2);
    window.Show();
    HeldWorkers held;
    // The same services as the window's, with the held workers in place of those that run at once.
    Quorvex::FormServices services{window.services.messages, window.services.timers, held,
                                   window.services.system,   window.services.texts,  window.dir.File("korvane.ini")};
    std::vector<IRecorderComponent*> components{&window.fakes[0], &window.fakes[1]};
    // A second presenter over the first two fakes. It has its own view, and the one inside window
    // is not used after its scan.
    Zephrane::Tfrm_Main presenter(components, services, window.runner, window.dir.Path());
    FakeView view;
    presenter.AttachView(view);
    presenter.Shown();
    window.services.timers.Fire(10);
    held.RunAll(); // the scan
    ASSERT_EQ(view.rows.size(), 2u);
    view.image = "/discs/image.iso";

    presenter.BurnClicked();
    // Both rows count as running although their work is still held, so the abort is passed on at
    // once and counted as the first.
    presenter.CancelClicked(); // before either burn call was made
    EXPECT_EQ(window.fakes[0].aborts, 1);
    held.RunAll(); // each start clears the component's abort
    // One abort came from the click and one after the start. A count of 1 would mean that the burn
    // goes on although the user cancelled it.
    EXPECT_EQ(window.fakes[0].aborts, 2);
    EXPECT_EQ(window.fakes[1].aborts, 2);
}

// An erase differs from a burn in that cancel stays disabled while it runs. One row succeeds and
// one fails, and the window is enabled again only after both results.
TEST(ZephraneRun, EraseRunsQuickOnEveryCheckedRowAndEndsWithTheLastResult)
{
    Window window(2);
    window.Show();
    window.presenter->EraseClicked();
    // One entry holding true: a single erase, and a quick one.
    EXPECT_EQ(window.fakes[0].erases, (std::vector<bool>{true}));
    EXPECT_EQ(window.view.rows[1].status, "Erasing disc, please wait...");
    EXPECT_FALSE(window.view.enabled);
    EXPECT_FALSE(window.view.cancelEnabled);

    window.fakes[0].onErase(false);
    window.fakes[1].onErase(true);
    EXPECT_EQ(window.view.rows[0].status, "Disc erased successfully");
    EXPECT_EQ(window.view.rows[1].status, "Erase process failed");
    EXPECT_TRUE(window.view.rows[1].red);
    // The erase run is driven by a timer of its own, fired with 1000 where the burn's progress
    // uses 100.
    window.services.timers.Fire(1000);
    EXPECT_TRUE(window.view.enabled);
}

// Eject reports no end event, so the command must leave no row busy and the controls enabled as
// soon as it returns. The unchecked middle row keeps its medium.
TEST(ZephraneRun, EjectEjectsEveryCheckedRecorderAndLeavesTheWindowIdle)
{
    Window window(3);
    window.Show();
    window.view.rows[1].checked = false;
    window.presenter->EjectClicked();
    EXPECT_EQ(window.fakes[0].ejects, 1);
    EXPECT_EQ(window.fakes[1].ejects, 0);
    EXPECT_EQ(window.fakes[2].ejects, 1);
    EXPECT_TRUE(window.view.enabled);
    EXPECT_FALSE(window.presenter->AnyRowBusy());
}

// Each command must stop with a single warning before any worker starts. Erase and eject run here
// with no image path and still complain about the row alone, since only a burn needs an image.
TEST(ZephraneRun, NothingStartsWithoutAnImageOrACheckedRow)
{
    struct Case {
        const char* name;
        bool checked;
        std::string image;
        // A pointer to the presenter's command, so one loop body can click any of the three
        // buttons.
        void (Zephrane::Tfrm_Main::*command)();
        const char* warning;
    } cases[] = {
        {"burn without image", true, "", &Zephrane::Tfrm_Main::BurnClicked,
         "You must select the disc image before continue."},
        {"burn without row", false, "/a.iso", &Zephrane::Tfrm_Main::BurnClicked, "Select at least one recorder."},
        {"erase without row", false, "", &Zephrane::Tfrm_Main::EraseClicked, "Select at least one recorder."},
        {"eject without row", false, "", &Zephrane::Tfrm_Main::EjectClicked, "Select at least one recorder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so the message list holds one warning and the worker count
        // covers one scan.
        Window window(2);
        window.Show();
        for (ViewRow& row : window.view.rows)
            row.checked = c.checked;
        window.view.image = c.image;
        (window.presenter.get()->*c.command)();
        EXPECT_EQ(window.services.messages.shown, (std::vector<std::string>{c.warning}));
        EXPECT_EQ(window.services.workers.started, 1); // the scan alone
        EXPECT_TRUE(window.view.enabled);
    }
}

// A drop takes the first .iso file of the list and ignores the case of the extension. The image
// path is kept when nothing fits: disc.img has the wrong extension, and in /discs.iso/readme the
// .iso belongs to the folder, not to the file.
TEST(ZephraneWindow, DropsAndTheFileDialogSetTheImagePath)
{
    Window window(1);
    window.presenter->FilesDropped({"/discs/Holiday.ISO", "/discs/other.iso"});
    EXPECT_EQ(window.view.image, "/discs/Holiday.ISO");
    window.presenter->FilesDropped({"/discs/disc.img"});
    window.presenter->FilesDropped({"/discs.iso/readme"});
    EXPECT_EQ(window.view.image, "/discs/Holiday.ISO");

    // One prepared answer serves the first dialog. The second finds none left, which counts as a
    // cancel and must keep the path.
    window.services.files.answers = {"/discs/chosen.iso"};
    window.presenter->BrowseClicked();
    EXPECT_EQ(window.view.image, "/discs/chosen.iso");
    ASSERT_EQ(window.services.files.asked.size(), 1u);
    EXPECT_EQ(window.services.files.asked[0].second.filters.at(0).patterns, (std::vector<std::string>{"*.iso"}));
    window.presenter->BrowseClicked(); // cancelled
    EXPECT_EQ(window.view.image, "/discs/chosen.iso");
}

// With no settings file yet, eject starts on and ASPI off. The test flips both, so the values read
// back cannot be mistaken for the defaults.
TEST(ZephraneWindow, TheTwoBoxesAreReadAtCreationAndSavedAtClose)
{
    Window window(1);
    EXPECT_TRUE(window.view.ejectAfterBurn);
    EXPECT_FALSE(window.view.aspi);
    window.view.ejectAfterBurn = false;
    window.view.aspi = true;
    // CloseQuery does more than answer: when it allows the close it also saves the boxes.
    ASSERT_TRUE(window.presenter->CloseQuery());

    Quorvex::TSettingsFile settings(window.dir.File("korvane.ini"));
    settings.Load();
    // The default passed here is the opposite of the expected value, so a missing entry fails the
    // check. The ASPI line does the same.
    EXPECT_FALSE(settings.ReadBool("Zephrane", "Eject", true));
    EXPECT_TRUE(settings.ReadBool("Zephrane", "ASPI", false));
    // A fresh view starts with both boxes off, so ASPI being on must come from the saved settings
    // through AttachView.
    FakeView again;
    window.presenter->AttachView(again);
    EXPECT_FALSE(again.ejectAfterBurn);
    EXPECT_TRUE(again.aspi);
}

// Texts are keyed by the name of the control, with .Hint added for its tooltip, and a hint ends
// with the shortcut of its command. The shortcut is also checked on the action itself, so the
// tooltip and the key that works cannot drift apart.
TEST(ZephraneWindow, TextsOfTheWindowComeFromTheLanguageFile)
{
    Window window(1);
    window.Show();
    const auto& texts = window.view.texts;
    EXPECT_EQ(texts.at("Burn1"), "Burn");
    EXPECT_EQ(texts.at("btn_Burn.Hint"), "Burn (Ctrl+B)");
    EXPECT_EQ(texts.at("btn_Erase.Hint"), "Erase Disc (Ctrl+Del)");
    EXPECT_EQ(texts.at("btn_Eject.Hint"), "Eject Disc (Ctrl+E)");
    EXPECT_EQ(texts.at("chk_Eject"), "Eject disc after burn process is complete");
    EXPECT_EQ(texts.at("lbl_Path"), "Disc image path:");
    EXPECT_EQ(texts.at("col_Status"), "Status");
    const auto* erase = window.presenter->Actions().Find("Ustavel1");
    ASSERT_NE(erase, nullptr);
    EXPECT_EQ(erase->shortcut, "Ctrl+Del");
}

} // namespace ZephraneMainTest
