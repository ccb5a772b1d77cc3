/*
 * Turns a run's job events into what the panel shows. Progress only stores the latest numbers; one
 * timer draws them every 100 ms, a second estimates speed and remaining time once a second, and a
 * third counts the elapsed seconds. The byte counts and the average speed outlive the job, because
 * the summary in EndOfCopy reads them. ReadBack then uses the same bars and labels, driven by the
 * verifier's handlers instead of the timers.
 */
#include "tools/framework/forms/RunPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Quorvex {

namespace {

constexpr double kMB = 1048576.0;
// Speed and remaining time are estimated only past this many bytes.
constexpr double kEstimateStart = 10000000.0;
// A read-back counted without a total fills its bar at this many files.
constexpr int kRunningBarFiles = 100;

// Rounds halves to even, as the progress bars do.
int RoundEven(double value)
{
    // With the default rounding mode, which nearbyint follows, 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(value));
}

} // namespace

RunPanel::RunPanel(FormServices& services, std::function<std::tm()> now) : m_services(services), m_now(std::move(now))
{
    m_drawTimer = services.timers.Create(100, false, [this] { Draw(); });
    m_estimateTimer = services.timers.Create(1000, false, [this] { Estimate(); });
    m_clockTimer = services.timers.Create(1000, false, [this] {
        // Counted even with no view attached, so ElapsedSeconds does not depend on one.
        ++m_elapsed;
        if (m_view)
            m_view->SetElapsed(ClockText(m_elapsed));
    });
}

RunPanel::~RunPanel() = default;

std::string RunPanel::T(const char* section, const char* key, const char* text) const
{
    return m_services.Translate(section, key, text);
}

void RunPanel::TimedLine(const std::string& text, std::uint32_t color)
{
    if (!m_view)
        return;
    const std::tm now = m_now();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%02d:%02d:%02d] ", now.tm_hour, now.tm_min, now.tm_sec);
    AppendToLog(m_view->Log(), stamp + text, color);
}

void RunPanel::Reset()
{
    if (!m_view)
        return;
    m_view->SetElapsed("...");
    m_view->SetRemaining("...");
    m_view->SetWritten("");
    m_view->SetUsage("0%");
    m_view->SetDiscProgress(0, 100);
    m_view->SetBufferProgress(0, 100);
    m_view->SetDiscProgressLabel(m_layout.progressCaption.Translated(m_services));
}

void RunPanel::Begin(const std::string& preparingText)
{
    if (!m_view)
        return;
    m_view->SetWritten("");
    m_view->SetAdvanceVisible(false);
    m_view->SetOptionsVisible(true);
    m_view->SetCancel(true, true);
    m_view->SetAction(preparingText);
    m_view->SetRemaining(T("v3.0", "Calculation", "calculation") + "...");
}

void RunPanel::StartClock()
{
    m_elapsed = 0;
    m_clockTimer->Start();
}

void RunPanel::StartProgress(const std::string& writingText, int oneTimesSpeed)
{
    m_writing = writingText;
    m_oneTimesSpeed = oneTimesSpeed;
    // The last copy's numbers must be gone before the timer starts, or the first draw would show
    // them.
    m_percent = m_buffer = m_written = m_size = 0;
    m_finalizing = false;
    m_drawTimer->Start();
}

void RunPanel::Progress(double percent, double buffer, double written, double size)
{
    m_written = written;
    m_size = size;
    // Once Finalizing has set the percent to 100, later events must not pull it back. The byte
    // counts are still taken, since the summary and BytesWritten use them.
    if (!m_finalizing) {
        m_percent = percent;
        m_buffer = buffer;
    }
}

void RunPanel::StartEstimate()
{
    m_percent = m_buffer = m_written = m_size = 0;
    m_ticks = 0;
    m_estimateTimer->Start();
}

void RunPanel::Draw()
{
    if (!m_view)
        return;
    // A value that rounds to outside 0 to 100 is not drawn and the bar keeps its last state. The
    // callback below gets the disc percent clamped instead, so it is told something on every draw.
    const int buffer = RoundEven(m_buffer);
    if (buffer >= 0 && buffer <= 100) {
        m_view->SetBufferProgress(buffer, 100);
        m_view->SetUsage(std::to_string(buffer) + "%");
    }
    const int disc = RoundEven(m_percent);
    if (disc >= 0 && disc <= 100) {
        m_view->SetDiscProgress(disc, 100);
        m_view->SetAction(m_writing + " " + std::to_string(disc) + "%");
    }
    if (m_percentShown)
        m_percentShown(m_finalizing ? 100 : std::clamp(disc, 0, 100));
    // While more is reported written than the size, the previous text stays.
    if (m_written <= m_size)
        m_view->SetWritten(GroupedText(m_written / kMB) + " " + T("Strings", "Of", "of") + " " +
                           GroupedText(m_size / kMB) + " " + T("Strings", "Written", "MB written"));
}

void RunPanel::Estimate()
{
    // Ticks are counted only from the first 10,000,000 bytes on, and the same bytes are taken off
    // below, so the slow start does not weigh on the average.
    if (m_written < kEstimateStart || !m_view)
        return;
    ++m_ticks;
    // For example, 38,364,800 bytes written at tick 10 leave 28,364,800, which is 2770 KB per
    // tick; with a 1x speed of 1385 that is a factor of 2. For a size of 283,648,000 the remaining
    // time is 10 * 10 - 10 = 90 seconds.
    const double written = m_written - kEstimateStart;
    const double perTick = written / m_ticks / 1024;
    // Without a 1x speed there is nothing to divide by, and the text given to SetStartSpeed stays.
    if (m_oneTimesSpeed > 0)
        m_averageSpeed = OptionalDecimalText(perTick / m_oneTimesSpeed) + "x (" + FixedText(perTick, 0) + " " +
                         T("Strings", "KBS", "KB/s") + ")";
    // Exactly at the threshold written is 0 and cannot be a divisor.
    if (written > 0)
        m_view->SetRemaining(ClockText(static_cast<int>(m_size / written * m_ticks - m_ticks)));
}

void RunPanel::Finalizing()
{
    // Set before the view is checked, so Finalized answers correctly without one. Both timers stop
    // here because a later tick would write the percent line and a remaining time over the closing
    // texts.
    m_percent = 100;
    m_finalizing = true;
    m_estimateTimer->Stop();
    m_drawTimer->Stop();
    const std::string closing = T("Messages", "ClosingTrack", "Closing track");
    TimedLine(closing);
    if (!m_view)
        return;
    m_view->SetAction(closing + "...");
    m_view->SetDiscProgress(100, 100);
    m_view->SetBufferProgress(0, 100);
    m_view->SetUsage("0%");
    m_view->SetRemaining("...");
    m_view->SetWritten("");
}

void RunPanel::StopTimers()
{
    m_clockTimer->Stop();
    m_estimateTimer->Stop();
    m_drawTimer->Stop();
}

void RunPanel::Cancelling()
{
    if (!m_view)
        return;
    // Cancel stays visible but disabled, so it cannot be pressed a second time while the run winds
    // down.
    m_view->SetCancel(true, false);
    TimedLine(T("Strings", "Cancelling", "Cancelling"), LogColor::Red);
    m_view->SetAction(T("Strings", "Cancelling", "Cancelling") + "...");
    // Stopped before the texts are blanked, or the next tick would fill them again. The clock runs
    // on until EndOfCopy or StopTimers.
    m_estimateTimer->Stop();
    m_drawTimer->Stop();
    m_view->SetRemaining("...");
    m_view->SetWritten("");
    if (m_layout.cancelFillsBar) {
        m_view->SetDiscProgress(100, 100);
        m_view->SetAction(m_writing + " 100%");
    }
}

bool RunPanel::EndOfCopy(bool failed)
{
    // Stopped first, so the total time in the summary is final.
    m_clockTimer->Stop();
    if (!m_view)
        return false;
    const std::string log = m_view->Log().PlainText();
    // Lines are newlines plus one: with a limit of 7, a log holding 7 newlines counts as 8 lines
    // and is summed up. The count is taken before the summary adds its own lines.
    const bool summary = std::count(log.begin(), log.end(), '\n') + 1 > m_layout.summaryAfterLines &&
                         (m_layout.summaryOfFailure || !failed);
    if (summary) {
        ILogView& out = m_view->Log();
        AppendToLog(out, "", LogColor::Default);
        AppendToLog(out, T("Strings", "TotalTime", "Total time:") + " " + ClockText(m_elapsed), LogColor::Blue);
        // A run that wrote nothing has no speed to tell.
        if (m_written > 0)
            AppendToLog(out, T("Strings", "AvSpeed", "Average write speed:") + " " + m_averageSpeed, LogColor::Blue);
        if (m_layout.blankAfterSummary)
            AppendToLog(out, "", LogColor::Default);
    }
    m_view->SetCancel(true, false);
    // The disc bar and the elapsed time stay as the run left them; the next
    // copy starts from a reset panel.
    m_view->SetRemaining("...");
    m_view->SetWritten("");
    m_view->SetUsage("0%");
    m_view->SetBufferProgress(0, 100);
    m_view->SetDiscProgressLabel(m_layout.progressCaption.Translated(m_services));
    return summary;
}

void RunPanel::RunEnded()
{
    if (!m_view)
        return;
    m_view->SetOptionsVisible(false);
    m_view->SetCancel(false, false);
    m_view->SetAdvanceVisible(true);
}

void RunPanel::ReadBack(TQuorvexSDK& sdk, std::vector<ReadBackVerifier::File> files, std::int64_t total,
                        std::function<void(bool good)> finished)
{
    TimedLine(T("Strings2", "VerifyStart", "Verify process started"));
    const std::string checkedText = T("Strings2", "Checked", "files checked");
    m_view->SetDiscProgressLabel(T("Captions2", "VerifyProgress", "Verify progress:"));
    // CheckedText reads m_checked, so the counters are cleared before the first text is made.
    m_checked = m_errors = 0;
    m_view->SetDiscProgress(0, m_layout.readBackAgainstTotal ? static_cast<int>(total) : kRunningBarFiles);
    m_view->SetWritten(CheckedText(total));
    // Set before Start, because StopReadBack does nothing while it is clear and the finished
    // handler is what clears it.
    m_readingBack = true;
    ReadBackVerifier::Handlers handlers;
    handlers.started = [this](const ReadBackVerifier::File& file) {
        // A path without a backslash is shown whole: rfind gives npos, and npos + 1 wraps to 0.
        m_view->SetBufferLabel(T("Strings2", "VerifyFile", "Verifying file:") + " " +
                               file.path.substr(file.path.rfind('\\') + 1));
        m_view->SetBufferProgress(0, 100);
    };
    handlers.checked = [this, total](const ReadBackVerifier::File& file, std::int64_t read) {
        // An empty file has no percent to compute and counts as checked without an error. Of a
        // 4000-byte file, 3000 bytes read show 75% and count as an error.
        if (file.size > 0) {
            const int percent =
                std::min(static_cast<int>(static_cast<double>(read) / static_cast<double>(file.size) * 100), 100);
            m_view->SetBufferProgress(percent, 100);
            m_view->SetUsage(std::to_string(percent) + "%");
            if (read < file.size) {
                AppendToLog(m_view->Log(), T("v7.7", "UnableRead", "Unable to read file") + " " + file.path,
                            LogColor::Red);
                ++m_errors;
            }
        }
        ++m_checked;
        m_view->SetWritten(CheckedText(total));
        // The bar stays full from the 100th file on, while the text goes on counting.
        if (!m_layout.readBackAgainstTotal)
            m_view->SetDiscProgress(static_cast<int>(std::min<std::int64_t>(m_checked, kRunningBarFiles)),
                                    kRunningBarFiles);
        else if (m_checked < total)
            m_view->SetDiscProgress(static_cast<int>(m_checked), static_cast<int>(total));
    };
    handlers.finished = [this, checkedText, finished = std::move(finished)] {
        m_view->SetBufferLabel(T("v3.0", "Buffer", "Buffer") + ":");
        // A read-back that checked no file, as with an empty list, is reported as failed.
        const bool good = m_errors == 0 && m_checked > 0;
        if (good)
            TimedLine(T("Messages2", "VerifySuccess", "Verify process completed successfully") + " (" +
                          std::to_string(m_checked) + " " + checkedText + ")",
                      LogColor::Green);
        else
            TimedLine(T("Messages2", "VerifyFailed", "Verify process failed"), LogColor::Red);
        // Cleared before the callback, which then already finds ReadingBack false.
        m_readingBack = false;
        finished(good);
    };
    m_verifier = std::make_unique<ReadBackVerifier>(sdk, std::move(handlers));
    m_verifier->Start(std::move(files));
}

std::string RunPanel::CheckedText(std::int64_t total) const
{
    const std::string checked = T("Strings2", "Checked", "files checked");
    if (!m_layout.readBackAgainstTotal)
        return std::to_string(m_checked) + " " + checked;
    return std::to_string(m_checked) + " " + T("Strings", "Of", "of") + " " + std::to_string(total) + " " + checked;
}

void RunPanel::StopReadBack()
{
    // The flag also guards m_verifier, which is null until the first ReadBack. It is left set
    // here; the finished handler clears it once the verifier has ended.
    if (!m_readingBack)
        return;
    TimedLine(T("Captions4", "Cancelled", "Operation cancelled by user"), LogColor::Red);
    m_verifier->Stop();
}

} // namespace Quorvex
