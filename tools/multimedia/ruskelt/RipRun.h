// The rip window: rips the chosen tracks one engine job after the other,
// or reads the whole disc into a BIN image, with progress, a log and the
// CUE sheets at the end. The next job starts when the engine reports the
// end of the last one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/framework/forms/CaptionedView.h"
#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/RunLog.h"
#include "tools/multimedia/ruskelt/RipRules.h"

namespace Quorvex {
class TQuorvexSDK;
class TWin7TaskProgressBar;
} // namespace Quorvex

namespace Ruskelt {

class IRipView : public Quorvex::ICaptionedView {
public:
    virtual void SetFileLabel(const std::string& text) = 0;
    virtual void SetTotalLabel(const std::string& text) = 0;
    virtual void SetPercent(int percent) = 0;
    virtual void SetTotal(int position, int maximum) = 0;
    virtual void SetOf(const std::string& text) = 0;
    virtual void SetElapsed(const std::string& text) = 0;
    virtual void SetButtonTexts(const std::string& cancel, const std::string& advance) = 0;
    virtual void SetCancelEnabled(bool enabled) = 0;
    virtual void SetAdvanceEnabled(bool enabled) = 0;
    virtual Quorvex::ILogView& Log() = 0;
    // The end of the run: the system's error sound, or the default beep.
    virtual void Beep(bool error) = 0;
    virtual void Close() = 0;
};

// What a run is asked to do and what it needs of the main window.
struct RipRequest {
    std::string path;        // destination folder, or the image file
    bool extractAll = false; // every row, else the selected ones
    bool saveAsCue = false;  // a BIN image instead of tracks
    std::vector<TrackRow> rows;
    RipOptions options;
    std::string discTitle, discPerformer;
    std::vector<std::string> header; // the log's first lines
};

class Tfrm_ExtractAudio {
public:
    // The task bar's entry follows the whole run when there is one.
    Tfrm_ExtractAudio(Quorvex::TQuorvexSDK& burner, Quorvex::FormServices& services, RipRequest request,
                      Quorvex::TWin7TaskProgressBar* taskbar = nullptr);
    ~Tfrm_ExtractAudio();

    void Attach(IRipView& view);
    // Arms the start so the window is painted first.
    void Shown();

    // The engine's events while the window exists.
    void Process(float percent);
    void BurnDone(const std::string& error);
    void JobDone();

    void CancelClicked();
    void AdvanceClicked();
    // Closing while a job may run asks the engine to stop it.
    void Closing();

    bool Finished() const { return m_finished; }
    bool Failed() const { return !m_error.empty(); }
    // The files written, by row index of the request's rows.
    const std::vector<std::string>& WrittenFiles() const { return m_written; }

private:
    std::string T(const char* section, const char* key, const char* text) const;
    void Log(const std::string& line, std::uint32_t color, bool stamped = true);
    void Start();
    void StartTracks();
    // Starts the next row to rip from m_next on; DoneTracks after the last.
    void RipNext();
    bool StartJob(std::size_t row, const std::string& file);
    void StartImage();
    void JobFailed(const std::string& error);
    void ShowError(const std::string& error);
    void SetTotal(int position, int maximum);
    void DoneTracks();
    void Tick();
    bool Wanted(const TrackRow& row) const { return m_request.extractAll || row.selected; }

    Quorvex::TQuorvexSDK& m_burner;
    Quorvex::FormServices& m_services;
    RipRequest m_request;
    Quorvex::TWin7TaskProgressBar* m_taskbar;
    IRipView* m_view = nullptr;
    std::unique_ptr<Quorvex::ITimer> m_start;
    std::unique_ptr<Quorvex::ITimer> m_elapsedTimer;
    int m_elapsed = 0;
    int m_toRip = 0;
    int m_started = 0; // tracks started so far
    int m_ix = -1;     // position of the running track among the ripped ones
    std::size_t m_next = 0;
    bool m_jobRunning = false;
    bool m_cancelEnabled = true;
    bool m_finished = false;
    std::string m_fileLabel;
    std::string m_error;
    std::string m_saving, m_of, m_elapsedWord, m_cancelling;
    std::vector<std::string> m_written;
};

} // namespace Ruskelt
