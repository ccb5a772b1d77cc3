// The extraction dialog of the image and recovery tools: copies the chosen
// entries of a list out of the open session into a folder, one engine job
// at a time (files and folders through ImportFile, audio tracks as WAVE
// files through SaveTrackToFile), with the overwrite question, per-entry
// and overall progress, the elapsed time and Cancel; a file the disc no
// longer delivers whole is named in the notes, with the byte ranges kept as
// zeros or as left out. A run with notes ends "Completed with notes" and
// stays open for them until OK. It moves on when the engine reports a
// job's end, so the GUI thread never waits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/framework/forms/CaptionedView.h"
#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/SessionEntryList.h"

namespace Quorvex {

class TQuorvexSDK;
class TWin7TaskProgressBar;

class IExtractView : public ICaptionedView {
public:
    virtual void SetTexts(const std::string& total, const std::string& cancel) = 0;
    virtual void SetEntryName(const std::string& text) = 0;
    virtual void SetEntryProgress(int percent, const std::string& text) = 0;
    virtual void SetTotalProgress(int position, int maximum) = 0;
    virtual void SetPosition(const std::string& text) = 0;
    virtual void SetElapsed(const std::string& text) = 0;
    virtual void SetCancelEnabled(bool enabled) = 0;
    // A line of the dialog's notes, such as a name that was made safe.
    virtual void AddNote(const std::string& text) = 0;
    virtual void Close() = 0;
};

// The name with every separator and NUL replaced by '_', and "_" put in
// front of a name that is empty or only dots, so that it stays one entry
// of the folder it is written to.
std::string SafeFileName(const std::string& name);

// The path itself when no file is there, else the first of "name(1).ext",
// "name(2).ext" ... up to 100,000 that names no file; the path itself when
// all of them exist.
std::string MakeUniqueFileName(const std::string& path);

class Tfrm_ExtractAudio {
public:
    Tfrm_ExtractAudio(TQuorvexSDK& burner, FormServices& services, TWin7TaskProgressBar* taskbar = nullptr);
    ~Tfrm_ExtractAudio();
    Tfrm_ExtractAudio(const Tfrm_ExtractAudio&) = delete;
    Tfrm_ExtractAudio& operator=(const Tfrm_ExtractAudio&) = delete;

    // Set by the caller before the dialog is shown.
    std::string Path;             // the destination folder
    bool bool_ExtractAll = false; // every entry, else the selected ones
    bool Audio = false;           // the entries are tracks of the read device
    // A run nobody watches (a command line) closes even with notes.
    bool KeepOpenWithNotes = true;
    std::vector<SessionEntry> Entries;

    void Attach(IExtractView& view) { m_view = &view; }
    void Shown();
    // Cancel while running, OK once a run with notes has ended.
    void CancelClicked();

    // After the dialog closed: entries whose job ran to its end, and
    // whether the run stopped early (a refusal, Cancel).
    int Finished() const { return m_finished; }
    bool Stopped() const { return m_stopped; }
    int EntriesToProcess() const { return m_count; }
    // Files of the session the engine could not read and left out, by
    // their paths inside the session.
    const std::vector<std::string>& UnreadableFiles() const { return m_unreadable; }
    // Files kept with their unreadable bytes as zeros, by the same paths.
    const std::vector<std::string>& ZeroFilledFiles() const { return m_zeroFilled; }
    // Every entry was done, some with notes.
    bool CompletedWithNotes() const { return m_withNotes; }

private:
    void StartExtraction();
    // From list index i on: skips what is not to be extracted and starts
    // the next job, or closes when none is left.
    void ProcessFrom(std::size_t i);
    // False when the entry did not start a job.
    bool ExtractEntry(const SessionEntry& entry);
    bool ExtractTrack(const SessionEntry& entry);
    bool Wanted(const SessionEntry& entry) const;
    void BeginEntry(const std::string& name);
    void JobDone();
    void Unreadable(const std::string& file, const std::string& error);
    void Progress(float percent);
    void ElapsedTick();
    void Refused(const char* key, const char* defaultStart, std::int32_t code);
    void Finish();
    std::string T(const char* section, const char* key, const char* text) const;

    TQuorvexSDK& m_burner;
    FormServices& m_services;
    TWin7TaskProgressBar* m_taskbar;
    IExtractView* m_view = nullptr;
    std::unique_ptr<ITimer> m_start, m_elapsedTimer;
    int m_elapsed = 0;
    int m_count = 0, m_ix = -1, m_ax = 0, m_finished = 0;
    std::size_t m_current = 0;
    bool m_running = false, m_stopped = false, m_closed = false, m_withNotes = false, m_awaitingOk = false;
    std::string m_of, m_elapsedText;
    std::vector<std::string> m_unreadable, m_zeroFilled;
};

} // namespace Quorvex
