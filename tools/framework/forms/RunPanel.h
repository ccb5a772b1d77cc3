// The progress panel of one recorder's run: the disc and buffer bars with
// their percent, bytes written, elapsed and remaining time, the action
// line, the run log, Cancel, the options of the run's end and the
// read-back of the burnt disc. One panel per recorder: a tool that burns
// on several recorders at once makes one for each.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/NamedTexts.h"
#include "tools/framework/forms/ReadBackVerifier.h"
#include "tools/framework/forms/RunLog.h"
#include "tools/framework/forms/RunTexts.h"
#include "tools/framework/forms/ToolActions.h"

namespace Quorvex {

// The panel's buttons and labels that every copying or imaging tool names alike.
inline constexpr NamedText kRunPanelTexts[] = {
    {"btn_Advance", {"v2.2", "Advance", "Advance"}},
    {"btn_Cancel", {"Buttons", "Cancel", "Cancel"}},
    {"lbl_Shutdown", {"v8.9", "Shutdown", "Shutdown when done"}},
    {"lbl_TimeElapsed", {"Strings", "Elapsed", "Time elapsed:"}},
};

class IRunPanelView {
public:
    virtual ~IRunPanelView() = default;
    virtual void SetAction(const std::string& text) = 0;
    virtual void SetDiscProgress(int value, int maximum) = 0;
    virtual void SetBufferProgress(int value, int maximum) = 0;
    virtual void SetDiscProgressLabel(const std::string& text) = 0;
    virtual void SetBufferLabel(const std::string& text) = 0;
    virtual void SetUsage(const std::string& text) = 0;
    virtual void SetWritten(const std::string& text) = 0;
    virtual void SetElapsed(const std::string& text) = 0;
    virtual void SetRemaining(const std::string& text) = 0;
    virtual void SetCancel(bool visible, bool enabled) = 0;
    virtual bool CancelEnabled() const = 0;
    virtual void SetAdvanceVisible(bool visible) = 0;
    virtual void SetOptionsVisible(bool visible) = 0;
    virtual bool VerifyChecked() const = 0;
    virtual void SetVerifyChecked(bool checked) = 0;
    virtual bool ShutDownChecked() const = 0;
    virtual ILogView& Log() = 0;
    virtual void ClearLog() = 0;
};

// Where the tools' panels differ.
struct RunPanelLayout {
    // The disc bar's caption while the job runs.
    TextKey progressCaption{"Captions", "DiscProgress", "Disc progress:"};
    // Cancel fills the disc bar and leaves the writing line at 100%, as the
    // job's last state; otherwise the bar stays where the job stopped.
    bool cancelFillsBar = false;
    // The read-back counts "n of total files checked" over a bar of every
    // file; otherwise "n files checked" over a bar that is full at 100 files.
    bool readBackAgainstTotal = true;
    // The end of a copy sums up the run when the log holds more lines than
    // this; a failed copy too unless summaryOfFailure is clear.
    int summaryAfterLines = 7;
    bool summaryOfFailure = true;
    bool blankAfterSummary = true;
};

class RunPanel {
public:
    // now gives the local time of the log's time stamps.
    RunPanel(FormServices& services, std::function<std::tm()> now);
    ~RunPanel();
    RunPanel(const RunPanel&) = delete;
    RunPanel& operator=(const RunPanel&) = delete;

    void Attach(IRunPanelView& view) { m_view = &view; }
    void SetLayout(const RunPanelLayout& layout) { m_layout = layout; }
    IRunPanelView* View() const { return m_view; }

    // Called with the percent the window shows in its caption and its
    // task-bar entry each time the bars are drawn.
    void OnPercent(std::function<void(int)> shown) { m_percentShown = std::move(shown); }

    // A log line after the time: "[hh:mm:ss] text".
    void TimedLine(const std::string& text, std::uint32_t color = LogColor::Default);

    // Bars at 0, times "...", the disc bar's label back.
    void Reset();
    // The panel as a run begins: Cancel on, options shown, preparing.
    void Begin(const std::string& preparingText);
    // The elapsed time from 0, every second.
    void StartClock();
    // The bars follow the job from now on; writingText heads the action
    // line, oneTimesSpeed (KB/s of 1x) makes the average speed.
    void StartProgress(const std::string& writingText, int oneTimesSpeed);
    // The job's progress (from its events); drawn by the panel's timer.
    void Progress(double percent, double buffer, double written, double size);
    // The speed the run reports until it is estimated: the one the
    // recorder was given.
    void SetStartSpeed(std::string text) { m_averageSpeed = std::move(text); }
    // From the job's first progress: the speed and remaining time are
    // estimated every second past the first 10 MB.
    void StartEstimate();
    // The job writes no more: disc at 100%, the track is being closed.
    void Finalizing();
    void StopTimers();
    // Cancel was confirmed: the bars stop where the run stopped.
    void Cancelling();
    // The end of one copy: the summary lines (when the log is long enough)
    // and the panel ready for another copy. True when it summed up.
    bool EndOfCopy(bool failed = false);
    // The run is over: Advance instead of Cancel.
    void RunEnded();

    // Reads the burnt disc's files back; finished tells whether every file
    // came back whole.
    void ReadBack(TQuorvexSDK& sdk, std::vector<ReadBackVerifier::File> files, std::int64_t total,
                  std::function<void(bool good)> finished);
    bool ReadingBack() const { return m_readingBack; }
    void StopReadBack();

    int ElapsedSeconds() const { return m_elapsed; }
    const std::string& AverageSpeed() const { return m_averageSpeed; }
    double BytesWritten() const { return m_written; }
    double ImageSize() const { return m_size; }
    bool Finalized() const { return m_finalizing; }

private:
    std::string T(const char* section, const char* key, const char* text) const;
    void Draw();
    void Estimate();
    std::string CheckedText(std::int64_t total) const;

    FormServices& m_services;
    std::function<std::tm()> m_now;
    IRunPanelView* m_view = nullptr;
    RunPanelLayout m_layout;
    std::function<void(int)> m_percentShown;
    std::unique_ptr<ITimer> m_drawTimer, m_estimateTimer, m_clockTimer;
    std::unique_ptr<ReadBackVerifier> m_verifier;
    std::string m_writing, m_averageSpeed;
    int m_oneTimesSpeed = 1385, m_elapsed = 0, m_ticks = 0;
    double m_percent = 0, m_buffer = 0, m_written = 0, m_size = 0;
    bool m_finalizing = false, m_readingBack = false;
    std::int64_t m_checked = 0, m_errors = 0;
};

} // namespace Quorvex
