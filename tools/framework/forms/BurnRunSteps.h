// The steps of a burn that the burning tools' presenters take alike on
// their run panel: the engine's end of the burn, the read-back of what was
// burned, and the Cancel button.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Quorvex {

struct FormServices;
class IRunPanelView;
class IToolMainView;
class RunPanel;
class TMainFormContract;
class TQuorvexSDK;
class TWin7TaskProgressBar;
class ToolRun;

// The run's views: the panel's view for the panel and the log, the window
// for the run's caption.
void AttachRunViews(TMainFormContract& form, ToolRun& run, RunPanel& panel, IToolMainView& window,
                    IRunPanelView& panelView);

// The engine's end of a burn: "100%" soon, the task bar full; a failure fails the run,
// turns the task bar red and says so in the log (failureLine, else "Burn
// process failed (<error>)") and the action line; a success says so in
// both. True when the burn succeeded.
bool ReportBurnEnd(ToolRun& run, RunPanel& panel, TWin7TaskProgressBar& taskbar, const FormServices& services,
                   const std::string& error, const std::string& failureLine = {});

// The read-back of the session just burned: the volume dismounted, the
// engine's project cleared, the last session's files compared with the
// files written (expectedFiles; negative: as many as the session lists).
// A mismatch fails the run before done hears of it.
void ReadBackLastSession(TMainFormContract& main, RunPanel& panel, ToolRun& run, std::int64_t expectedFiles,
                         std::function<void(bool good)> done);

// Cancel during a burn: a read-back stops at once; the burn itself only
// after the question, since the disc will not be readable.
void CancelBurnRun(TQuorvexSDK& sdk, RunPanel& panel, ToolRun& run, const FormServices& services);

// The end of a whole run: "Shutdown when done" writes the log, powers the
// machine off and closes the window; a run that closes by itself writes
// the log and closes it.
void CloseAfterRun(TMainFormContract& main, IToolMainView* window, bool shutDown, bool exitAfterRun);

} // namespace Quorvex
