// The engine's end of a burn as every burner reports it: the run's outcome,
// the task bar, the action line and the log's last line.
#include <gtest/gtest.h>

#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/forms/BurnRunSteps.h"
#include "tools/framework/forms/ToolRun.h"

namespace BurnRunStepsTests {

using namespace Quorvex;

// A fixed clock for the panel. The value-initialised tm leaves minutes and seconds at zero, so a
// log line starts with "[12:00:00]" and can be compared as a whole.
std::tm BurnEndNoon()
{
    std::tm at{};
    at.tm_hour = 12;
    return at;
}

// One row per way a burn can end: error and failureLine go into ReportBurnEnd, the remaining
// fields are what must come out of it.
struct BurnEndCase {
    const char* name;
    std::string error, failureLine;
    bool succeeded;
    std::string action, lastLine;
    TTaskBarProgressStyle style;
    RunOutcome::Kind outcome;
};

TEST(BurnRunSteps, TheBurnsEndShowsInTheOutcomeTaskBarActionAndLog)
{
    // An empty error means success. With an error and no failureLine, the log line is built from
    // the error in brackets; with a failureLine, that text is logged instead, as the third row
    // shows.
    const BurnEndCase cases[] = {
        {"success", "", "", true, "Process completed successfully", "[12:00:00] Burn process completed successfully",
         tbpsNormal, RunOutcome::Kind::Succeeded},
        {"failure", "write error", "", false, "Process failed", "[12:00:00] Burn process failed (write error)",
         tbpsError, RunOutcome::Kind::Failed},
        {"failure with the tool's line", "write error", "Burn process failed /tmp/a.iso: write error", false,
         "Process failed", "[12:00:00] Burn process failed /tmp/a.iso: write error", tbpsError,
         RunOutcome::Kind::Failed},
    };
    for (const BurnEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Services, view, panel and run are built anew for each row, so a log line or outcome of
        // one row cannot satisfy the next.
        FormFakes::Services fakes;
        FormFakes::RunPanelView view;
        RunPanel panel(fakes.services, BurnEndNoon);
        panel.Attach(view);
        TWin7TaskProgressBar taskbar(0, nullptr);
        // The bar starts out normal, so the error style expected in the failing rows has to be set
        // after this point.
        taskbar.SetStyle(tbpsNormal);
        ToolRun run(fakes.services, panel, [&taskbar]() -> TWin7TaskProgressBar& { return taskbar; });
        run.Begin("Burn ISO - Korvane");
        EXPECT_EQ(ReportBurnEnd(run, panel, taskbar, fakes.services, c.error, c.failureLine), c.succeeded);
        EXPECT_EQ(run.Outcome().Result(), c.outcome);
        // The engine's words reach the reason whatever the log says.
        if (!c.succeeded) {
            EXPECT_EQ(run.Outcome().Reason(), "Burn process failed (write error)");
        }
        EXPECT_EQ(taskbar.Style(), c.style);
        EXPECT_EQ(view.action, c.action);
        // A fatal check, because calling back() on an empty vector is undefined.
        ASSERT_FALSE(view.log.lines.empty());
        EXPECT_EQ(view.log.lines.back().text, c.lastLine);
    }
}

} // namespace BurnRunStepsTests
