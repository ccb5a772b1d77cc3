// The run every burning tool ends through: each outcome shows the same way
// in the caption, bar, action line, log, task bar, sound and exit code.
#include <gtest/gtest.h>

#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/forms/ToolMainForm.h"
#include "tools/framework/forms/ToolRun.h"

namespace ToolRunTests {

using namespace Quorvex;

using Window = FormFakes::MainView<>;

// Drives a run through its stages against fake timers, sounds and views, then compares what each
// of them was left showing. Tool builds the panel and the run around one set of fakes and brings
// them to 37%; a test then reports an outcome, calls End and reads the fakes. The outcome has to
// be reported before End, since the closing log line, sound and exit code are checked after it.
// Noon gives the panel a fixed clock, so timed log lines begin with [12:00:00] and can be compared
// as whole strings.
std::tm Noon()
{
    std::tm at{};
    at.tm_hour = 12;
    return at;
}

// A tool's run at 37% of its burn when the outcome is reported.
struct Tool {
    // Relies on the declaration order below: fakes, view, window and taskbar come before panel and
    // run, so they exist when those two are built and outlive them. The lambda reaches the task
    // bar through this, so a copied or moved Tool would still point at the old object.
    Tool()
        : panel(fakes.services, Noon), run(fakes.services, panel, [this]() -> TWin7TaskProgressBar& { return taskbar; })
    {
        panel.Attach(view);
        run.AttachWindow(&window);
        run.SetLayout(ToolRunLayout::WithEndSounds());
        run.OnExitCode([this](int code) { exitCode = code; });
        run.Begin("Data Disc - Korvane");
        run.SetPanelShown(true);
        panel.StartProgress("Writing to disc...", 1385);
        panel.Progress(37, 50, 0, 0);
        fakes.timers.Fire(100);
    }
    FormFakes::Services fakes;
    FormFakes::RunPanelView view;
    Window window;
    FormFakes::Sounds& sounds = fakes.sounds;
    TWin7TaskProgressBar taskbar{0, nullptr};
    RunPanel panel;
    ToolRun run;
    // No case expects -1, so a run that never reports its exit code fails the test.
    int exitCode = -1;
};

// One way to stop a run and what has to be seen afterwards. The bar is a position out of 100, and
// lastLines is matched against the tail of the log, so earlier lines do not matter.
struct EndCase {
    const char* name;
    std::function<void(ToolRun&)> report;
    std::string caption, action;
    int bar;
    std::vector<std::string> lastLines;
    RunSound sound;
    int exitCode;
    TTaskBarProgressStyle taskbarStyle;
};

TEST(ToolRun, EachOutcomeShowsTheSameWayEverywhere)
{
    const EndCase cases[] = {
        {"success",
         [](ToolRun&) {},
         "100% Data Disc - Korvane",
         "Process completed successfully",
         100,
         {"[12:00:00] Burn process completed successfully"},
         RunSound::Default,
         0,
         tbpsNone},
        {"files skipped",
         [](ToolRun& run) { run.Note("Not added: /data/locked.bin: Permission denied"); },
         "100% Data Disc - Korvane",
         "Process completed with notes",
         100,
         {"Not added: /data/locked.bin: Permission denied", "[12:00:00] Process completed with notes"},
         RunSound::Default,
         1,
         tbpsNone},
        {"failure",
         [](ToolRun& run) {
             // With a reason alone the action line shows the general "Process failed", while the
             // log gets the reason with its time.
             run.Fail("Burn process failed (write error at /dev/sr0)");
             // The engine's later report does not replace the first reason.
             run.Fail("Verify process failed");
         },
         "Data Disc - Korvane",
         "Process failed",
         37,
         {"[12:00:00] Burn process failed (write error at /dev/sr0)"},
         RunSound::Error,
         1,
         tbpsError},
        {"failure the tool names",
         [](ToolRun& run) {
             // The second argument takes the place of the general action text; the log still gets
             // the first one with its detail in brackets.
             run.Fail("Prepare process failed (There is not enough space on the disc)", "Prepare process failed");
         },
         "Data Disc - Korvane",
         "Prepare process failed",
         37,
         {"[12:00:00] Prepare process failed (There is not enough space on the disc)"},
         RunSound::Error,
         1,
         tbpsError},
        {"cancel, then the engine's abort",
         [](ToolRun& run) {
             // The cancel comes first and wins: the abort that follows changes neither the action
             // line nor the closing log line, but the later note is still logged.
             run.Cancel();
             run.Fail("Burn process failed (aborted)");
             run.Note("Discs not burned: 2, 3");
         },
         "Data Disc - Korvane",
         "Operation cancelled by user",
         37,
         {"Discs not burned: 2, 3", "[12:00:00] Operation cancelled by user"},
         RunSound::Error,
         1,
         tbpsError},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        Tool tool;
        EXPECT_EQ(tool.window.caption, "37% Data Disc - Korvane");
        c.report(tool.run);
        // Written in every case. For the success it is the expected last line; for the others the
        // closing lines must come after it. The note case shows this: Note was called earlier, yet
        // its text is expected below this line, next to the closing one.
        tool.panel.TimedLine("Burn process completed successfully");
        // A "100%" still on its way is dropped for a run that stopped.
        tool.run.ShowFullSoon();
        tool.fakes.timers.Fire(100);
        tool.run.End();
        EXPECT_EQ(tool.window.caption, c.caption);
        EXPECT_EQ(tool.view.action, c.action);
        EXPECT_EQ(tool.view.disc, std::make_pair(c.bar, 100));
        const auto& lines = tool.view.log.lines;
        // Stops here if the log is too short, because the unsigned subtraction below would wrap
        // around to a huge index.
        ASSERT_GE(lines.size(), c.lastLines.size());
        std::vector<std::string> last;
        for (std::size_t i = lines.size() - c.lastLines.size(); i < lines.size(); ++i)
            last.push_back(lines[i].text);
        EXPECT_EQ(last, c.lastLines);
        // Comparing the whole list also catches a second sound for the same end.
        EXPECT_EQ(tool.sounds.played, std::vector<RunSound>{c.sound});
        EXPECT_EQ(tool.exitCode, c.exitCode);
        EXPECT_EQ(tool.run.Outcome().ExitCode(), c.exitCode);
        EXPECT_EQ(tool.taskbar.Style(), c.taskbarStyle);
        EXPECT_FALSE(tool.run.Running());
    }
}

TEST(ToolRun, ACancelAlreadyLoggedIsNotRepeatedAndANewRunStartsClean)
{
    Tool tool;
    tool.run.Cancel();
    tool.panel.TimedLine("Operation cancelled by user", LogColor::Red);
    // A blank line after the cancel text must not hide it from the check for a repeated line.
    tool.view.log.lines.push_back({"", LogColor::Default});
    tool.run.End();
    // The two lines are the timed one and the blank one, so End added nothing.
    EXPECT_EQ(tool.view.log.lines.size(), 2U);

    // Begin has to forget the cancel; otherwise the 100% requested below would be dropped as for a
    // stopped run.
    tool.run.Begin("Data Disc - Korvane");
    EXPECT_TRUE(tool.run.Outcome().Succeeded());
    tool.run.ShowFullSoon();
    tool.fakes.timers.Fire(100);
    EXPECT_EQ(tool.window.caption, "100% Data Disc - Korvane");
}

TEST(ToolRun, AToolSoundsOnlyTheEndsItsLayoutNames)
{
    for (const bool failed : {false, true}) {
        Tool tool;
        // Replaces the layout set by Tool, which has end sounds, so a successful end must now stay
        // silent.
        ToolRunLayout errorOnly;
        errorOnly.errorSound = true;
        tool.run.SetLayout(errorOnly);
        if (failed)
            tool.run.Fail("Build process failed");
        tool.run.End();
        EXPECT_EQ(tool.sounds.played, failed ? std::vector<RunSound>{RunSound::Error} : std::vector<RunSound>{});
    }
}

TEST(ToolRun, ARunStoppedBeforeItsPanelShowedOnlySetsTheExitCode)
{
    Tool tool;
    tool.run.SetPanelShown(false);
    // Counted after the panel is marked as not shown, so the comparison covers just what Cancel
    // and End write.
    const std::size_t lines = tool.view.log.lines.size();
    tool.run.Cancel();
    tool.run.End();
    EXPECT_EQ(tool.exitCode, 1);
    EXPECT_EQ(tool.view.log.lines.size(), lines) << "the next run's log starts empty";
    EXPECT_TRUE(tool.sounds.played.empty());
}

} // namespace ToolRunTests
