/*
 * Runs a rip as a chain of engine jobs driven by events. A short timer leads to Start, which
 * either starts one image job or lets RipNext start the first wanted track. Process then moves the
 * bars, BurnDone records the result and JobDone starts the next track or ends the run. Both ways
 * finish in DoneTracks, which writes the CUE sheets and frees the window for closing. m_error ties
 * these steps together: empty means success so far, and a cancel fills it as well.
 */
#include "tools/multimedia/ruskelt/RipRun.h"

#include <sys/stat.h>

#include "tools/framework/CueSheetFiles.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/RunTexts.h"

namespace Ruskelt {

using namespace Quorvex;

namespace {

std::string FileNameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

} // namespace

// m_written is sized from the member, not from the parameter that was just moved from; this relies
// on m_request being declared before it.
Tfrm_ExtractAudio::Tfrm_ExtractAudio(TQuorvexSDK& burner, FormServices& services, RipRequest request,
                                     TWin7TaskProgressBar* taskbar)
    : m_burner(burner), m_services(services), m_request(std::move(request)), m_taskbar(taskbar),
      m_written(m_request.rows.size())
{
    m_start = services.timers.Create(10, true, [this] { Start(); });
    // One tick per second, so m_elapsed counts seconds.
    m_elapsedTimer = services.timers.Create(1000, false, [this] { Tick(); });
}

Tfrm_ExtractAudio::~Tfrm_ExtractAudio() = default;

std::string Tfrm_ExtractAudio::T(const char* section, const char* key, const char* text) const
{
    return m_services.Translate(section, key, text);
}

void Tfrm_ExtractAudio::Log(const std::string& line, std::uint32_t color, bool stamped)
{
    // Lines are dropped while no view is attached, before Attach and after Closing.
    if (m_view)
        m_view->Log().AppendLine(stamped ? TimeStampText(LocalNow()) + line : line, color);
}

void Tfrm_ExtractAudio::Attach(IRipView& view)
{
    m_view = &view;
    // The caller's header lines and the blank line after them carry no time stamp.
    for (const std::string& line : m_request.header)
        Log(line, LogColor::Default, false);
    Log("", LogColor::Default, false);
}

void Tfrm_ExtractAudio::SetTotal(int position, int maximum)
{
    m_view->SetTotal(position, maximum);
    if (m_taskbar) {
        m_taskbar->SetMax(maximum);
        m_taskbar->SetProgress(position);
    }
}

void Tfrm_ExtractAudio::Shown()
{
    if (m_taskbar) {
        m_taskbar->SetVisible(true);
        m_taskbar->SetStyle(tbpsNormal);
    }
    m_elapsed = 0;
    m_view->SetAdvanceEnabled(false);
    m_view->SetTotalLabel(T("v11.0", "Total", "Total:"));
    // The words are translated once here, since RipNext, Tick and CancelClicked reuse them.
    m_saving = T("v3.1.2", "Saving", "Saving") + " " + T("v3.1.2", "Track", "track") + " #";
    m_of = T("Strings", "Of", "of");
    m_elapsedWord = T("Strings", "Elapsed", "Time elapsed:");
    m_cancelling = T("Strings", "Cancelling", "Cancelling");
    m_view->SetButtonTexts(T("Buttons", "Cancel", "Cancel"), T("v2.2", "Advance", "Advance"));
    m_view->SetElapsed(m_elapsedWord + " 00:00:00");
    Log(T("Strings2", "Destination", "Destination:") + " " + m_request.path, LogColor::Default);
    m_elapsedTimer->Start();
    m_start->Start();
}

void Tfrm_ExtractAudio::Start()
{
    // Stopped first so that the run can't be started a second time by the same timer.
    m_start->Stop();
    if (m_request.saveAsCue) {
        const std::string caption = T("v3.0", "SaveCaption", "Saving disc image...");
        m_view->SetCaption(caption);
        Log(caption, LogColor::Default);
        StartImage();
    } else {
        m_view->SetCaption(T("v3.0", "SaveTracksCaption", "Saving tracks..."));
        StartTracks();
    }
}

void Tfrm_ExtractAudio::StartTracks()
{
    // Counted before the first job, because the total scale gives each track 100 steps: three
    // tracks make 300. Process uses the same count.
    m_toRip = 0;
    for (const TrackRow& row : m_request.rows)
        m_toRip += Wanted(row) ? 1 : 0;
    SetTotal(0, 100 * m_toRip);
    Log(std::to_string(m_toRip) + " " + T("v8.0", "Tracks2", "tracks"), LogColor::Default);
    // RipNext raises this before each track, so the first one runs at position 0.
    m_ix = -1;
    m_started = 0;
    m_next = 0;
    RipNext();
}

void Tfrm_ExtractAudio::RipNext()
{
    // Skips rows that aren't wanted. When none is left, or none was wanted at all, the run ends at
    // once.
    while (m_next < m_request.rows.size() && !Wanted(m_request.rows[m_next]))
        ++m_next;
    if (m_next >= m_request.rows.size()) {
        DoneTracks();
        return;
    }
    // m_next moves past the row before its job starts, so the call from JobDone goes on with the
    // following one.
    const std::size_t index = m_next++;
    const TrackRow& row = m_request.rows[index];
    ++m_ix;
    ++m_started;
    m_view->SetOf(std::to_string(m_started) + " " + m_of + " " + std::to_string(m_toRip));
    Log(m_saving + std::to_string(row.number), LogColor::Default);

    std::string folder = m_request.path;
    // "/music/" becomes "/music"; the size check keeps the root "/" from turning empty.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string file = folder + "/" + SafeFileName(row.caption, row.number) + FormatExtension(m_request.options.format);
    // A taken name gets a number, so "Track 07.mp3" is written as "Track 07(1).mp3".
    if (Exists(file))
        file = UniqueFileName(file);
    m_fileLabel = FileNameOf(file);
    m_view->SetFileLabel(m_fileLabel);
    // A track that can't be started ends the whole run; later rows aren't tried.
    if (!StartJob(index, file))
        JobFailed(Utf16ToUtf8(m_burner.LastErrorText()));
}

// Returns whether the engine accepted the job. An exception counts as a refusal, and so does a
// format outside the enum, which matches no case and leaves started false.
bool Tfrm_ExtractAudio::StartJob(std::size_t row, const std::string& file)
{
    const RipOptions& options = m_request.options;
    const int number = m_request.rows[row].number;
    const int rate = BitrateOf(options.bitrate);
    const TTagExtraction tags = options.tags ? teCDText : teNone;
    bool started = false;
    try {
        switch (static_cast<OutputFormat>(options.format)) {
        case OutputFormat::MP3:
        case OutputFormat::AAC:
        case OutputFormat::OGG:
            started = m_burner.GrabAudioTrack(number, rate, rate, rate, 1, Utf8ToUtf16(file), btConstant,
                                              FormatEncoder(options.format), tags);
            break;
        case OutputFormat::FLAC:
            // The stored quality counts from 0 and the engine gets one more, so 0 is passed as 1.
            started = m_burner.GrabAudioTrack(number, rate, rate, rate, options.quality + 1, Utf8ToUtf16(file),
                                              btConstant, etFLAC, tags);
            break;
        // WAV goes through a different call, which takes neither bit rate nor tags.
        case OutputFormat::WAV: started = m_burner.SaveTrackToFile(0, number, Utf8ToUtf16(file), ffWave); break;
        }
    } catch (const std::exception&) {
        started = false;
    }
    // Only an accepted job leaves its file name for the track CUE and sets m_jobRunning, without
    // which JobDone ignores an end event.
    if (started) {
        m_written[row] = FileNameOf(file);
        m_jobRunning = true;
    }
    return started;
}

void Tfrm_ExtractAudio::StartImage()
{
    m_fileLabel = FileNameOf(m_request.path);
    m_view->SetFileLabel(m_fileLabel);
    // With position 0 and a maximum of 100, Process shows the plain percentage as the total.
    m_ix = 0;
    SetTotal(0, 100);
    Log(std::to_string(m_request.rows.size()) + " " + T("v8.0", "Tracks2", "tracks"), LogColor::Default);
    bool started = false;
    try {
        // Kind 2: a BIN of raw sectors with its CUE sheet; the mask asks for
        // the image to be made (not verified).
        started = m_burner.CreateImage(Utf8ToUtf16(m_request.path), u"", 2, TImageTypes{ffISO}, 8, true);
    } catch (const std::exception&) {
        started = false;
    }
    if (started)
        m_jobRunning = true;
    else
        JobFailed(Utf16ToUtf8(m_burner.LastErrorText()));
}

void Tfrm_ExtractAudio::Process(float percent)
{
    // Late reports are ignored once the run is over, as DoneTracks has already reset the bar.
    if (!m_view || m_finished)
        return;
    const int value = static_cast<int>(percent);
    m_view->SetPercent(value);
    // The second of three tracks at 40 percent gives 40 + 1 * 100 = 140 of 300.
    SetTotal(value + m_ix * 100, m_request.saveAsCue ? 100 : 100 * m_toRip);
}

// Records the result of a job but doesn't move on; that is left to JobDone. It must come before
// JobDone, which reads the m_error set here. A success leaves m_error alone, so a cancelled run
// stays failed.
void Tfrm_ExtractAudio::BurnDone(const std::string& error)
{
    if (!m_view)
        return;
    if (!error.empty()) {
        ShowError(error);
    } else {
        Log(m_fileLabel + "... " + T("Buttons", "OK", "OK"), LogColor::Green);
    }
}

void Tfrm_ExtractAudio::JobDone()
{
    if (!m_jobRunning)
        return;
    // Cleared before RipNext, which sets it again when the next job starts.
    m_jobRunning = false;
    if (m_finished)
        return;
    // Cancelled, failed or an image: the run ends here.
    if (!m_cancelEnabled || !m_error.empty() || m_request.saveAsCue) {
        DoneTracks();
        return;
    }
    RipNext();
}

void Tfrm_ExtractAudio::JobFailed(const std::string& error)
{
    // A job the engine would not start sends no end: end the run now.
    ShowError(error.empty() ? T("v6.4", "Error", "Error") : error);
    DoneTracks();
}

void Tfrm_ExtractAudio::ShowError(const std::string& error)
{
    // Sets the run's outcome: from here on Failed is true and DoneTracks writes no CUE sheet.
    m_error = error;
    Log(m_fileLabel + "... " + T("v6.4", "Error", "Error"), LogColor::Red);
    Log(error, LogColor::Red);
    if (m_taskbar)
        m_taskbar->SetStyle(tbpsError);
}

void Tfrm_ExtractAudio::DoneTracks()
{
    // Several paths lead here, among them JobDone, JobFailed and CancelClicked; only the first
    // call does the work.
    if (m_finished)
        return;
    m_finished = true;
    m_cancelEnabled = false;
    m_view->SetCancelEnabled(false);
    m_view->SetAdvanceEnabled(true);
    m_elapsedTimer->Stop();
    const std::string generating = T("v6.5", "GeneratingCue", "Generating CUE") + "...";
    // Skipped after an error or a cancel. Here cueCDText decides whether the sheet is written at
    // all; for separate tracks it is only passed on to WriteTrackCue.
    if (m_request.saveAsCue && m_error.empty() && m_request.options.cueCDText) {
        m_view->SetFileLabel(generating);
        Log(generating, LogColor::Default);
        std::vector<CueTrack> tracks;
        // All tracks lie in one image, so each is located by its start sector and names no file of
        // its own.
        for (const TrackRow& row : m_request.rows)
            tracks.push_back({row.number, row.title, row.performer, row.startSector, {}});
        if (WriteImageCue(m_request.path, tracks, m_request.discTitle, m_request.discPerformer))
            Log(FileNameOf(ImageCuePath(m_request.path)) + "... " + T("Buttons", "OK", "OK"), LogColor::Green);
        else
            Log(FileNameOf(ImageCuePath(m_request.path)) + "... " + T("v6.4", "Error", "Error"), LogColor::Red);
    }
    if (!m_request.saveAsCue && m_error.empty() && m_request.options.cueTracks) {
        m_view->SetFileLabel(generating);
        Log(generating, LogColor::Default);
        std::vector<CueTrack> tracks;
        // Covers all rows of the request, not just the ripped ones; m_written has the same indexes
        // as the rows.
        for (std::size_t i = 0; i < m_request.rows.size(); ++i) {
            const TrackRow& row = m_request.rows[i];
            // The file the rip wrote, or the one a rip of this row would.
            const std::string file = !m_written[i].empty() ? m_written[i]
                                                           : SafeFileName(row.caption, row.number) +
                                                                 FormatExtension(m_request.options.format);
            // Each track has its own file, so its start is 0.
            tracks.push_back({row.number, row.title, row.performer, 0, file});
        }
        if (WriteTrackCue(m_request.path, tracks, m_request.discTitle, m_request.discPerformer,
                          m_request.options.cueCDText))
            Log(std::string(kTrackCueName) + "... " + T("Buttons", "OK", "OK"), LogColor::Green);
        else
            Log(std::string(kTrackCueName) + "... " + T("v6.4", "Error", "Error"), LogColor::Red);
    }
    m_view->SetFileLabel(T("Captions", "Done", "Done."));
    m_view->SetPercent(0);
    Log("", LogColor::Blue, false);
    Log(T("Strings", "TotalTime", "Total time:") + " " + ElapsedText(m_elapsed), LogColor::Blue, false);
    // A cancelled run ends as a failed one.
    m_view->Beep(!m_error.empty());
}

void Tfrm_ExtractAudio::Tick()
{
    ++m_elapsed;
    m_view->SetElapsed(m_elapsedWord + "    " + ElapsedText(m_elapsed));
}

void Tfrm_ExtractAudio::CancelClicked()
{
    if (!m_cancelEnabled)
        return;
    // Turned off first: a second click does nothing, and JobDone takes it as the sign to end the
    // run instead of starting the next track.
    m_cancelEnabled = false;
    m_view->SetCancelEnabled(false);
    Log(m_cancelling, LogColor::Red);
    // Set before Abort or DoneTracks, so that the end of the run already counts as failed.
    m_error = m_cancelling;
    // A running job reports its end through JobDone, which finishes the run. Without one no such
    // event would come, so it is finished here.
    if (m_jobRunning)
        m_burner.Abort();
    else
        DoneTracks();
}

void Tfrm_ExtractAudio::AdvanceClicked()
{
    m_view->Close();
}

void Tfrm_ExtractAudio::Closing()
{
    m_elapsedTimer->Stop();
    if (m_taskbar) {
        m_taskbar->SetProgress(0);
        m_taskbar->SetVisible(false);
    }
    // After a cancel m_cancelEnabled is false and the engine has already been told to stop, so it
    // isn't asked twice.
    if (m_jobRunning && m_cancelEnabled)
        m_burner.Abort();
    // From here on Log, Process and BurnDone leave the closed view alone.
    m_view = nullptr;
}

} // namespace Ruskelt
