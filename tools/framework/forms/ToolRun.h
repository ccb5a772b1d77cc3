// One run of a tool that burns, builds an image or copies, as the window
// shows it: the caption and task-bar entry follow the run's percent, and
// the run's outcome decides how the end looks. Every tool ends its runs
// here, so a cancel, a failure, notes and a success look the same in each.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/RunOutcome.h"
#include "tools/framework/forms/RunPanel.h"
#include "tools/framework/forms/ToolActions.h"

namespace Quorvex {

class IToolMainView;
class TToolMainForm;

// Where the tools' ends differ.
struct ToolRunLayout {
    // The action line at the end of each outcome.
    TextKey succeeded{"Messages", "Success", "Process completed successfully"};
    TextKey failed{"Messages", "Failed", "Process failed"};
    TextKey cancelled{"Captions4", "Cancelled", "Operation cancelled by user"};
    TextKey withNotes{"Messages", "SuccessNotes", "Process completed with notes"};
    // A completed run's caption starts "100% ".
    bool percentInCaption = true;
    // The end sounds: the error sound for a run that did not complete, the
    // default one for a run that did.
    bool errorSound = false;
    bool completedSound = false;

    // The common texts with both end sounds.
    static ToolRunLayout WithEndSounds()
    {
        ToolRunLayout layout;
        layout.errorSound = layout.completedSound = true;
        return layout;
    }
};

class ToolRun {
public:
    // panel: the run's progress panel, whose drawn percent the caption and
    // the task bar follow from now on. taskbar: the window's entry now.
    ToolRun(FormServices& services, RunPanel& panel, std::function<TWin7TaskProgressBar&()> taskbar);
    // A main window's run: its services and task-bar entry, and the end's
    // exit code as the program's.
    ToolRun(TToolMainForm& form, RunPanel& panel, const ToolRunLayout& layout = {});
    ~ToolRun();
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;

    void AttachWindow(IToolMainView* window) { m_window = window; }
    void SetLayout(const ToolRunLayout& layout) { m_layout = layout; }
    const ToolRunLayout& Layout() const { return m_layout; }
    // Where the end's exit code goes (the program's exit code).
    void OnExitCode(std::function<void(int)> exitCode) { m_exitCode = std::move(exitCode); }

    // A run starts from the window's caption; the outcome is a success
    // until something else is reported.
    void Begin(std::string caption);
    // The window shows the progress panel (from the first copy's start
    // until the user returns from it).
    void SetPanelShown(bool shown) { m_panelShown = shown; }
    bool Running() const { return m_running; }
    // The caption the run started from.
    const std::string& Caption() const { return m_caption; }

    // reason: what failed and where, the log's last line; headline: the
    // action line when the tool's own says more than "Process failed".
    void Fail(std::string reason, std::string headline = {});
    void Cancel() { m_outcome.Cancel(); }
    void Note(std::string note) { m_outcome.Note(std::move(note)); }
    const RunOutcome& Outcome() const { return m_outcome; }

    // "100% <caption>" in 100 ms, after any progress still queued; not for
    // a run that was cancelled or failed by then.
    void ShowFullSoon();
    // The end: caption, disc bar, action line, the log's last lines, task
    // bar, sound and exit code, all from the outcome. A run that ended
    // before its panel showed leaves the window as it was: only the exit
    // code tells.
    void End();

private:
    void ShowPercent(int percent);
    void WriteEndLines(const std::string& headline);

    FormServices& m_services;
    RunPanel& m_panel;
    std::function<TWin7TaskProgressBar&()> m_taskbar;
    std::function<void(int)> m_exitCode;
    IToolMainView* m_window = nullptr;
    ToolRunLayout m_layout;
    RunOutcome m_outcome;
    std::string m_caption, m_failedHeadline;
    bool m_running = false;
    bool m_panelShown = false;
    std::unique_ptr<ITimer> m_fullTimer;
};

} // namespace Quorvex
