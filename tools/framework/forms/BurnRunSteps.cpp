/*
 * Takes a burn from attached views to the closing window, working only on the run, panel, engine
 * and main form passed in; nothing is kept here between calls. Results go two ways: the run object
 * takes the failure or cancellation, while the panel and its view take the texts the user reads.
 * The burn's end is reported synchronously, whereas the read-back hands its verdict to a callback,
 * and the cancel step asks the panel which of the two phases is active.
 */
#include "tools/framework/forms/BurnRunSteps.h"

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/forms/MainFormContract.h"
#include "tools/framework/forms/RunPanel.h"
#include "tools/framework/forms/ToolMainForm.h"
#include "tools/framework/forms/ToolRun.h"

namespace Quorvex {

void AttachRunViews(TMainFormContract& form, ToolRun& run, RunPanel& panel, IToolMainView& window,
                    IRunPanelView& panelView)
{
    panel.Attach(panelView);
    run.AttachWindow(&window);
    form.AttachLog(&panelView.Log());
}

bool ReportBurnEnd(ToolRun& run, RunPanel& panel, TWin7TaskProgressBar& taskbar, const FormServices& services,
                   const std::string& error, const std::string& failureLine)
{
    run.ShowFullSoon();
    taskbar.SetProgress(100);
    IRunPanelView* view = panel.View();
    if (!error.empty()) {
        // The run gets this full text with the engine's error in any case; a caller's failureLine
        // replaces it in the log line only.
        const std::string failed =
            services.Translate("Messages", "BurnFailed", "Burn process failed") + " (" + error + ")";
        run.Fail(failed);
        taskbar.SetStyle(tbpsError);
        panel.TimedLine(failureLine.empty() ? failed : failureLine, LogColor::Red);
        if (view)
            view->SetAction(services.Translate("Messages", "Failed", "Process failed"));
        return false;
    }
    if (view)
        view->SetAction(services.Translate("Messages", "Success", "Process completed successfully"));
    panel.TimedLine(services.Translate("Messages", "BurnSuccess", "Burn process completed successfully"),
                    LogColor::Green);
    return true;
}

void ReadBackLastSession(TMainFormContract& main, RunPanel& panel, ToolRun& run, std::int64_t expectedFiles,
                         std::function<void(bool good)> done)
{
    main.DismountVolume(main.SelectedDriveLetter(), false);
    run.ShowFullSoon();
    TQuorvexSDK& sdk = main.Burner();
    sdk.ClearAll();
    // Drive list indexes count from 0 and engine devices from 1, so index 0 asks device 1.
    std::vector<ReadBackVerifier::File> files = ReadBackVerifier::ListLastSession(sdk, main.SelectedDrive() + 1);
    // Counted before the list is moved into the panel below. With 12 files listed, -1 gives 12,
    // while 0 stays 0 and is taken as a real count.
    const std::int64_t total = expectedFiles < 0 ? static_cast<std::int64_t>(files.size()) : expectedFiles;
    const FormServices& services = main.Services();
    // The callback holds the run and the services by reference, so both must outlive the
    // read-back.
    panel.ReadBack(sdk, std::move(files), total, [&run, &services, done = std::move(done)](bool good) {
        if (!good)
            run.Fail(services.Translate("Messages2", "VerifyFailed", "Verify process failed"));
        done(good);
    });
}

void CancelBurnRun(TQuorvexSDK& sdk, RunPanel& panel, ToolRun& run, const FormServices& services)
{
    if (panel.ReadingBack()) {
        run.Cancel();
        return panel.StopReadBack();
    }
    const std::string question =
        services.Translate("v2.1.5", "Cancel1", "If you stop this disc burn now, your disc will not be readable.") +
        "\r\r" + services.Translate("v2.1.5", "Cancel2", "Are you sure you want to cancel?") + "\r";
    // Only an explicit No lets the burn go on; any other answer falls through to the abort.
    if (services.messages.Show(question, MessageKind::Warning, MessageButtons::YesNo) == MessageAnswer::No)
        return;
    run.Cancel();
    panel.Cancelling();
    sdk.Abort();
}

void CloseAfterRun(TMainFormContract& main, IToolMainView* window, bool shutDown, bool exitAfterRun)
{
    if (!window || !(shutDown || exitAfterRun))
        return;
    // The log comes first, while the window still stands and before Windows is told to go down.
    main.WriteLogFile();
    if (shutDown)
        main.ShutDownWindows();
    window->Close();
}

} // namespace Quorvex
