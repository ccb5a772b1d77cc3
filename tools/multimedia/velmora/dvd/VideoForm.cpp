/*
 * Drives the conversion dialog as a chain of timer ticks and converter notices on the GUI thread.
 * Shown starts the timers, StartTick checks the converter, and ConvertNext finds the next existing
 * source and starts it. A good end notice leads through ProcessTick back to ConvertNext, until no
 * source is left and authoring starts on a worker. Failure, cancelling and the worker's end all
 * meet in CloseDialog, which acts once. m_index is the source in hand, and m_titles collects the
 * outputs that go into the DVD description.
 */
#include "tools/multimedia/velmora/dvd/VideoForm.h"

#include <filesystem>
#include <system_error>

#include "tools/framework/forms/RunLog.h"
#include "tools/framework/forms/RunTexts.h"
#include "tools/multimedia/velmora/dvd/DvdAuthorRun.h"
#include "tools/multimedia/velmora/dvd/DvdAuthorXml.h"
#include "tools/multimedia/velmora/dvd/TvSystems.h"

namespace Velmora {

using namespace Quorvex;

namespace {

constexpr double kMiB = 1048576.0;
constexpr int kEstimateAfterSeconds = 5; // the first seconds of a file give no fair rate

std::string FileNameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

} // namespace

// Exactly 1048576 bytes still counts as KB and gives 1024; 1572864 bytes divide to 1.5 and are
// shown in MB.
std::string WrittenSizeText(std::int64_t bytes, const std::string& mbText)
{
    if (bytes <= 1048576)
        return GroupedText(static_cast<double>(bytes) / 1024.0) + " KB";
    return GroupedFixedText(static_cast<double>(bytes) / kMiB, 2) + " " + mbText;
}

std::int64_t FindFileSize(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // Any error gives 0, not just a missing file, so the size can go straight into a log line.
    return error ? 0 : static_cast<std::int64_t>(size);
}

Tfrm_Video::Tfrm_Video(const FormServices& services, VideoDvdFields& fields, std::string conversionFolder,
                       ILogView& log, IVideoConverter& converter, IProgramRunner& dvdauthor)
    : m_services(services), m_fields(fields), m_folder(std::move(conversionFolder)), m_log(log), m_converter(converter),
      m_dvdauthor(dvdauthor)
{
    m_startTimer = services.timers.Create(100, true, [this] { StartTick(); });
    m_elapsedTimer = services.timers.Create(1000, false, [this] { ElapsedTick(); });
    m_processTimer = services.timers.Create(100, true, [this] { ProcessTick(); });
}

Tfrm_Video::~Tfrm_Video()
{
    // The converter's callbacks hold this object, so a running conversion has to stop before the
    // members go.
    if (m_converting)
        m_converter.Stop();
    // The authoring worker is awaited here: dvdauthor ends by itself.
    m_authoring.reset();
}

std::string Tfrm_Video::Translate(const char* section, const char* key, const char* text) const
{
    return m_services.Translate(section, key, text);
}

void Tfrm_Video::ShowCaption()
{
    m_view->SetCaption(m_convertingText + "... [" + std::to_string(m_index + 1) + "/" + std::to_string(m_sourceCount) +
                       "]");
}

void Tfrm_Video::Shown()
{
    // The view must be attached before this runs. The count is taken once here and bounds both the
    // loop in ConvertNext and the total in the caption.
    m_sourceCount = m_fields.sources.size();
    m_convertingText = Translate("v11.0", "Converting", "Converting");
    m_mbText = Translate("Strings2", "MB", "MB");
    ShowCaption();
    m_view->SetRemaining(Translate("v3.0", "Calculation", "calculation") + "...");
    m_view->SetLabels(Translate("Strings", "Elapsed", "Time elapsed:"),
                      Translate("v3.0", "Remaining", "Time remaining:"), Translate("Buttons", "Cancel", "Cancel"));
    m_totalSeconds = 0;
    m_fileSeconds = 0;
    std::error_code ignored; // a folder that cannot be made fails each conversion with its reason
    std::filesystem::create_directories(m_folder, ignored);
    m_elapsedTimer->Start();
    m_startTimer->Start();
}

void Tfrm_Video::StartTick()
{
    if (!m_converter.Ready()) {
        AppendToLog(m_log, m_converter.LastError(), LogColor::Red);
        CloseDialog();
        return;
    }
    ConvertNext();
}

// Starts at most one conversion and returns; the rest of the chain comes back here through
// ProcessTick. With three sources and the second gone, the outputs are dvd1.mpg and dvd3.mpg, and
// the caption goes from [1/3] to [3/3].
void Tfrm_Video::ConvertNext()
{
    // Sources that are gone are skipped; their numbers stay unused.
    while (m_index < m_sourceCount) {
        m_fileSeconds = 0;
        m_view->SetRemaining(Translate("v3.0", "Calculation", "calculation") + "...");
        ShowCaption();
        const std::string& source = m_fields.sources[m_index];
        std::error_code error;
        if (std::filesystem::is_regular_file(source, error)) {
            m_view->SetFileName(FileNameOf(source));
            ConvertFile(source, m_folder + "dvd" + std::to_string(m_index + 1) + ".mpg");
            return;
        }
        ++m_index;
    }
    m_elapsedTimer->Stop();
    AppendToLog(m_log, Translate("Messages", "Prepare", "Preparing DVD table of contents"), LogColor::Default);
    StartAuthoring();
}

void Tfrm_Video::ConvertFile(const std::string& source, const std::string& target)
{
    m_view->SetProgress(0);
    // Reset with each file, or ElapsedTick would estimate from the previous file's figures until
    // the first notice arrives.
    m_totalDuration = 0;
    m_currentDuration = 0;
    m_outputPath.clear();
    if (!m_converter.Load(source)) {
        Fail("Loading file... " + m_converter.LastError());
        return;
    }
    AppendToLog(m_log,
                m_convertingText + "... " + FileNameOf(source) + " (" +
                    GroupedText(static_cast<double>(FindFileSize(source)) / kMiB) + " " + m_mbText + ")",
                LogColor::Default);
    // Set before the start because Ended and ProcessTick read it to find the finished file.
    m_outputPath = target;
    // The flag takes its value after Start returns, so this relies on the end notice being
    // delivered later and not from inside Start; otherwise the false set by Ended would be
    // overwritten.
    m_converting = m_converter.Start(
        source, target, TvSystemAt(m_fields.pal).encoderOptions,
        [this](const ConvertProgress& notice) { Progress(notice); },
        [this](const ConvertEnd& notice) { Ended(notice); });
    if (!m_converting)
        Fail(TimeStampText(LocalNow()) + m_converter.LastError());
}

void Tfrm_Video::Progress(const ConvertProgress& notice)
{
    m_totalDuration = notice.totalDuration;
    m_currentDuration = notice.currentDuration;
    // An unknown length, 0, would divide by zero and leaves the bar as it is. At or past the total
    // nothing is set either, so 100 is shown only by Ended.
    if (m_totalDuration > 0 && m_currentDuration < m_totalDuration) {
        // Multiplied before dividing, as whole numbers would otherwise give 0: 30000000 of
        // 120000000 makes 25.
        const auto percent = static_cast<int>(m_currentDuration * 100 / m_totalDuration);
        m_view->SetProgress(percent);
        m_view->SetPercent(std::to_string(percent) + "%");
    }
    m_view->SetWritten(WrittenSizeText(notice.currentSize, m_mbText));
}

void Tfrm_Video::Ended(const ConvertEnd& notice)
{
    m_converting = false;
    if (notice.failed) {
        // A broken conversion ends the run: authoring the rest would burn a
        // disc with a title missing or cut short.
        Fail(TimeStampText(LocalNow()) + notice.message);
        return;
    }
    m_view->SetProgress(100);
    m_view->SetPercent("100%");
    m_view->SetRemaining("00:00:00");
    AppendToLog(m_log,
                FileNameOf(m_outputPath) + "... OK (" +
                    GroupedText(static_cast<double>(FindFileSize(m_outputPath)) / kMiB) + " " + m_mbText + ")",
                LogColor::Green);
    // The next file starts from a timer tick, so this notice has returned before the converter is
    // started again.
    m_processTimer->Start();
}

void Tfrm_Video::ProcessTick()
{
    // The index moves on whether or not an output is found; only an existing file becomes a title.
    ++m_index;
    std::error_code error;
    if (!m_outputPath.empty() && std::filesystem::is_regular_file(m_outputPath, error))
        m_titles.push_back(m_outputPath);
    ConvertNext();
}

void Tfrm_Video::ElapsedTick()
{
    ++m_totalSeconds;
    ++m_fileSeconds;
    m_view->SetElapsed(ClockText(m_totalSeconds));
    // Up to the fifth second of a file the "calculation" text set by ConvertNext stays in place.
    if (m_fileSeconds <= kEstimateAfterSeconds)
        return;
    // Without a known length there is no ratio to estimate from.
    if (m_currentDuration > 0 && m_totalDuration > 0) {
        // The total time is scaled up from the part done, then the time spent is taken off: 10
        // seconds for 30 of 120 gives 10 * 120 / 30 - 10 = 30 seconds left.
        const double remaining = static_cast<double>(m_fileSeconds) * static_cast<double>(m_totalDuration) /
                                     static_cast<double>(m_currentDuration) -
                                 m_fileSeconds;
        m_view->SetRemaining(ClockText(static_cast<int>(remaining)));
    } else {
        m_view->SetRemaining("N/A");
    }
}

void Tfrm_Video::Fail(const std::string& line)
{
    // Set before closing, so the flag is in place by the time the modal dialog returns to its
    // caller.
    m_fields.convertErr = true;
    AppendToLog(m_log, line, LogColor::Red);
    CloseDialog();
}

void Tfrm_Video::StartAuthoring()
{
    const std::string description = m_folder + "dvd.xml";
    // Titles and format are copied into the job, while the folder and the runner are reached
    // through this object; that is why the destructor has to wait for the worker.
    m_authoring = m_services.workers.Start(
        [this, description, titles = m_titles, videoFormat = std::string(TvSystemAt(m_fields.pal).videoFormat)] {
            // The burn road judges the outcome by the VIDEO_TS folder, so
            // failures here only end the worker.
            try {
                WriteDVDAuthorXML(description, m_folder, titles);
                RunDVDAuthor(m_dvdauthor, description, false, videoFormat);
                RunDVDAuthor(m_dvdauthor, description, true, videoFormat);
            } catch (const std::exception&) {
            }
        },
        [this] { CloseDialog(); });
}

// A click after closing is ignored, so a finished run is not marked as cancelled. Stop returns
// only when the converter has ended, and the dialog closes after that.
void Tfrm_Video::CancelClicked()
{
    if (m_closed)
        return;
    m_fields.convertErr = true;
    AppendToLog(m_log, TimeStampText(LocalNow()) + Translate("Captions4", "Cancelled", "Operation cancelled by user"),
                LogColor::Red);
    if (m_converting) {
        m_converter.Stop();
        m_converting = false;
    }
    CloseDialog();
}

// Several paths can arrive here, for example a cancel during authoring followed by the worker's
// end; m_closed lets only the first through. The timers stop so that no pending tick starts
// another file.
void Tfrm_Video::CloseDialog()
{
    if (m_closed)
        return;
    m_closed = true;
    m_startTimer->Stop();
    m_elapsedTimer->Stop();
    m_processTimer->Stop();
    m_view->Close();
}

} // namespace Velmora
