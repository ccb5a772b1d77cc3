/*
 * Follows one run on the window from its first percent to its end. Begin resets the outcome; after
 * that the panel's percent drives the caption and the task-bar entry, while Fail, Cancel and Note
 * change the outcome. End stops the timer and draws the final state from that outcome alone, so
 * whatever is to be told has to arrive between Begin and End. The panel's view and the window may
 * both be absent, and the exit code is still passed on.
 */
#include "tools/framework/forms/ToolRun.h"

#include "tools/framework/forms/HundredPercentCaption.h"
#include "tools/framework/forms/RunLog.h"
#include "tools/framework/forms/ToolMainForm.h"

namespace Quorvex {

namespace {

// The last line of the log that is not empty.
std::string LastLine(const std::string& log)
{
    // Searches backwards, a line at a time: for "a\nb\n\n" the end moves from 5 to 4 to 3, the two
    // empty lines are passed over and "b" is returned. The loop's test keeps end - 1 from wrapping
    // at zero.
    std::size_t end = log.size();
    while (end > 0) {
        const std::size_t start = log.rfind('\n', end - 1);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        if (end > from)
            return log.substr(from, end - from);
        if (start == std::string::npos)
            break;
        end = start;
    }
    return {};
}

} // namespace

ToolRun::ToolRun(FormServices& services, RunPanel& panel, std::function<TWin7TaskProgressBar&()> taskbar)
    : m_services(services), m_panel(panel), m_taskbar(std::move(taskbar))
{
    m_panel.OnPercent([this](int percent) { ShowPercent(percent); });
    // Both functions read the run when they are called, not here, since the window is attached
    // later and the caption changes with each Begin. A stopped outcome hides the window, which
    // keeps a late "100%" off its caption.
    m_fullTimer = CreateHundredPercentTimer(
        services.timers, [this]() -> IToolMainView* { return m_outcome.Stopped() ? nullptr : m_window; },
        [this] { return m_caption; });
}

// The form is asked for its task-bar entry at each use, because a reference kept from here would
// dangle once the form exchanged the entry its pointer holds.
ToolRun::ToolRun(TToolMainForm& form, RunPanel& panel, const ToolRunLayout& layout)
    : ToolRun(form.Services(), panel, [&form]() -> TWin7TaskProgressBar& { return form.Taskbar(); })
{
    m_layout = layout;
    m_exitCode = [&form](int code) { form.SetExitCode(code); };
}

ToolRun::~ToolRun() = default;

void ToolRun::Begin(std::string caption)
{
    m_caption = std::move(caption);
    m_outcome.Clear();
    m_failedHeadline.clear();
    m_running = true;
}

void ToolRun::Fail(std::string reason, std::string headline)
{
    // The first stop wins: after Cancel, a Fail caused by the aborted job changes neither the
    // outcome nor the headline.
    if (m_outcome.Stopped())
        return;
    m_outcome.Fail(std::move(reason));
    m_failedHeadline = std::move(headline);
}

void ToolRun::ShowPercent(int percent)
{
    // Built from the caption the run started with, so "42% Burn" becomes "43% Burn" and percents
    // never pile up.
    if (m_window)
        m_window->SetCaption(std::to_string(percent) + "% " + m_caption);
    m_taskbar().SetProgress(percent);
}

void ToolRun::ShowFullSoon()
{
    m_fullTimer->Start();
}

void ToolRun::End()
{
    m_running = false;
    // Stopped before the final caption is set, or a pending "100%" could overwrite a caption the
    // layout wants without percent.
    m_fullTimer->Stop();
    if (!m_panelShown) {
        if (m_exitCode)
            m_exitCode(m_outcome.ExitCode());
        return;
    }
    const RunOutcome::Kind kind = m_outcome.Result();
    const bool completed = !m_outcome.Stopped();
    const TextKey& headline = kind == RunOutcome::Kind::Succeeded            ? m_layout.succeeded
                              : kind == RunOutcome::Kind::CompletedWithNotes ? m_layout.withNotes
                              : kind == RunOutcome::Kind::Cancelled          ? m_layout.cancelled
                                                                             : m_layout.failed;
    const std::string headlineText = kind == RunOutcome::Kind::Failed && !m_failedHeadline.empty()
                                         ? m_failedHeadline
                                         : headline.Translated(m_services);
    // A stopped run gets its bare caption back: "42% Burn" ends as "Burn".
    if (m_window)
        m_window->SetCaption(completed && m_layout.percentInCaption ? "100% " + m_caption : m_caption);
    if (IRunPanelView* panel = m_panel.View()) {
        // A run that stopped leaves the bar where it stopped.
        if (completed)
            panel->SetDiscProgress(100, 100);
        panel->SetAction(headlineText);
    }
    WriteEndLines(headlineText);
    TWin7TaskProgressBar& taskbar = m_taskbar();
    if (completed)
        taskbar.SetProgress(100);
    else
        taskbar.SetStyle(tbpsError);
    if (m_services.sounds && (completed ? m_layout.completedSound : m_layout.errorSound))
        m_services.sounds->Play(completed ? RunSound::Default : RunSound::Error);
    if (m_exitCode)
        m_exitCode(m_outcome.ExitCode());
}

// The notes, then for a run that did not simply succeed a closing line: the
// reason of a failure, else the headline; unless the log ends with it.
void ToolRun::WriteEndLines(const std::string& headline)
{
    IRunPanelView* panel = m_panel.View();
    if (!panel || m_outcome.Succeeded())
        return;
    for (const std::string& note : m_outcome.Notes())
        AppendToLog(panel->Log(), note, LogColor::Red);
    const std::string closing =
        m_outcome.Result() == RunOutcome::Kind::Failed && !m_outcome.Reason().empty() ? m_outcome.Reason() : headline;
    // Compared by ending, so a last line "10:15:02 Write error" already counts as "Write error".
    // With notes the check is skipped, as they were just appended and the closing line belongs
    // after them.
    if (m_outcome.Notes().empty() && LastLine(panel->Log().PlainText()).ends_with(closing))
        return;
    m_panel.TimedLine(closing, LogColor::Red);
}

} // namespace Quorvex
