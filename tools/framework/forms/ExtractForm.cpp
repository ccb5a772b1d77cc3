/*
 * Saves the wanted entries of a session to a folder one at a time, as files or as audio tracks,
 * driven by the engine's events. Shown starts a timer, StartExtraction counts the entries and sets
 * the handlers, and ProcessFrom starts one job and returns; JobDone then moves on to the next
 * entry. Completion, refusal and cancelling all end in Finish. m_running tells whether events
 * still matter, m_stopped marks an early end, and m_closed lets Finish do its work once.
 */
#include "tools/framework/forms/ExtractForm.h"

#include <cstdio>
#include <filesystem>

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/TextConvert.h"

namespace Quorvex {

namespace fs = std::filesystem;

namespace {

// Both "/a" and "/a/" give "/a/", so a name can be appended directly.
std::string WithSlash(const std::string& folder)
{
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

// The last part of a '\'-separated path inside a session.
std::string LastPart(const std::string& path)
{
    const std::size_t cut = path.find_last_of('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Looks at a link itself, so a dangling one still counts as existing. A failed look-up does not
// throw and counts as absent.
bool Exists(const std::string& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

} // namespace

// Makes a disc name usable as a single path part: "a/b" becomes "a_b".
std::string SafeFileName(const std::string& name)
{
    std::string safe = name;
    for (char& c : safe)
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    // Catches the empty name and names made of dots alone: ".." becomes "_..", which no longer
    // means the parent folder.
    if (safe.find_first_not_of('.') == std::string::npos)
        safe.insert(0, "_");
    return safe;
}

// Tries "/m/a(1).wav", then "/m/a(2).wav" and so on for "/m/a.wav". If all 100000 candidates
// exist, the path comes back unchanged.
std::string MakeUniqueFileName(const std::string& path)
{
    const fs::path p(path);
    const std::string folder = p.has_parent_path() ? p.parent_path().string() + "/" : std::string();
    const std::string stem = p.stem().string(), extension = p.extension().string();
    for (int k = 1; k <= 100000; ++k) {
        std::string candidate = folder + stem + "(" + std::to_string(k) + ")" + extension;
        if (!Exists(candidate))
            return candidate;
    }
    return path;
}

Tfrm_ExtractAudio::Tfrm_ExtractAudio(TQuorvexSDK& burner, FormServices& services, TWin7TaskProgressBar* taskbar)
    : m_burner(burner), m_services(services), m_taskbar(taskbar)
{
    m_start = m_services.timers.Create(10, true, [this] { StartExtraction(); });
    m_elapsedTimer = m_services.timers.Create(1000, false, [this] { ElapsedTick(); });
    m_elapsedTimer->Start();
}

Tfrm_ExtractAudio::~Tfrm_ExtractAudio()
{
    // The handlers capture this object, so they must not stay set in the engine's events after it
    // is gone.
    m_burner.Events().OnJobDone.Set(nullptr);
    m_burner.Events().OnProcess.Set(nullptr);
    m_burner.Events().OnVerifyError.Set(nullptr);
}

std::string Tfrm_ExtractAudio::T(const char* section, const char* key, const char* text) const
{
    return m_services.Translate(section, key, text);
}

void Tfrm_ExtractAudio::Shown()
{
    m_elapsed = 0;
    m_of = T("Strings", "Of", "of");
    m_elapsedText = T("Strings", "Elapsed", "Time elapsed:");
    m_view->SetTexts(T("v11.0", "Total", "Total:"), T("Buttons", "Cancel", "Cancel"));
    m_view->SetElapsed(m_elapsedText + " 00:00:00");
    if (m_taskbar) {
        m_taskbar->SetStyle(tbpsNormal);
        m_taskbar->SetVisible(true);
    }
    // The work begins in the timer's callback, after the texts and the clock have been set up.
    m_start->Start();
}

void Tfrm_ExtractAudio::StartExtraction()
{
    m_view->SetCaption(T("v3.0", "SaveDataCaption", "Saving data..."));
    m_count = 0;
    // Counted before any job starts because each entry is worth 100 steps: three entries make a
    // total of 300.
    for (const SessionEntry& entry : Entries)
        if (Wanted(entry))
            ++m_count;
    m_view->SetTotalProgress(0, 100 * m_count);
    if (m_taskbar)
        m_taskbar->SetMax(100 * m_count);
    // m_ix is the zero-based number of the current entry and -1 before the first, which Progress
    // checks; m_ax is the number shown, counted from 1.
    m_ix = -1;
    m_ax = 0;
    m_running = true;
    m_burner.Events().OnJobDone.Set([this](TQuorvexSDK&) { JobDone(); });
    m_burner.Events().OnProcess.Set(
        [this](TQuorvexSDK&, float percent, float, float, double, double) { Progress(percent); });
    // The engine names a file the disc does not deliver whole.
    m_burner.Events().OnVerifyError.Set([this](TQuorvexSDK&, const SdkString& file, const SdkString& error) {
        Unreadable(Utf16ToUtf8(file), Utf16ToUtf8(error));
    });
    ProcessFrom(0);
}

bool Tfrm_ExtractAudio::Wanted(const SessionEntry& entry) const
{
    return !entry.IsUpEntry() && (bool_ExtractAll || entry.selected);
}

// Leaves the loop with m_current on the entry whose job was started, so JobDone can go on from
// there. An entry that starts no job is passed over, and a cleared m_running ends the loop and
// leads to Finish.
void Tfrm_ExtractAudio::ProcessFrom(std::size_t i)
{
    for (m_current = i; m_running && m_current < Entries.size(); ++m_current) {
        const SessionEntry& entry = Entries[m_current];
        if (!Wanted(entry))
            continue;
        if (Audio ? ExtractTrack(entry) : ExtractEntry(entry))
            return; // its job's end moves on
    }
    Finish();
}

// Runs before it is known whether a job starts, so a skipped entry still uses up its 100 steps and
// the total can reach its end.
void Tfrm_ExtractAudio::BeginEntry(const std::string& name)
{
    ++m_ix;
    ++m_ax;
    m_view->SetPosition(std::to_string(m_ax) + " " + m_of + " " + std::to_string(m_count));
    m_view->SetEntryName(name);
    m_view->SetEntryProgress(0, "0%");
}

// Returns true only when a job was started; false means skipped, or stopped if m_running was
// cleared too.
bool Tfrm_ExtractAudio::ExtractEntry(const SessionEntry& entry)
{
    const std::string name = LastPart(entry.columns[ecPath]);
    BeginEntry(name);
    // The engine writes the entry under the same safe name.
    const std::string safe = SafeFileName(name);
    if (safe != name)
        m_view->AddNote(T("Strings2", "UnsafeName", "Unsafe name renamed:") + " \"" + name + "\" -> \"" + safe + "\"");
    const std::string target = WithSlash(Path) + safe;
    std::error_code error;
    // Does not follow links, so a link to a folder is reported as a file.
    const fs::file_status status = fs::symlink_status(target, error);
    if (fs::exists(status)) {
        const std::string clash = fs::is_directory(status)
                                      ? T("Messages2", "FolderExists", "Folder with following name already exists.")
                                      : T("Messages2", "FileExists", "File with following name already exists:");
        const MessageAnswer answer =
            m_services.messages.Show(clash + "\r\r\"" + name + "\"\r\r" + T("v8.0", "Overwrite", "Overwrite?"),
                                     MessageKind::Warning, MessageButtons::YesNoCancel);
        // No skips this entry alone; any answer other than Yes or No stops the whole run.
        if (answer == MessageAnswer::No)
            return false;
        if (answer != MessageAnswer::Yes) {
            m_stopped = true;
            m_running = false;
            m_view->SetCancelEnabled(false);
            return false;
        }
    }
    if (!m_burner.ImportFile(Utf8ToUtf16(entry.columns[ecPath]), Utf8ToUtf16(Path))) {
        Refused("NoSaveData", "Unable to save data (error ", m_burner.LastError());
        return false;
    }
    return true;
}

// Never asks about overwriting: a taken name gets a number instead.
bool Tfrm_ExtractAudio::ExtractTrack(const SessionEntry& entry)
{
    const std::string safe = SafeFileName(entry.caption);
    std::string target = WithSlash(Path) + safe;
    if (Exists(target))
        target = MakeUniqueFileName(target);
    // Shows the name after numbering, as it will be on disk.
    BeginEntry(fs::path(target).filename().string());
    if (safe != entry.caption)
        m_view->AddNote(T("Strings2", "UnsafeName", "Unsafe name renamed:") + " \"" + entry.caption + "\" -> \"" +
                        safe + "\"");
    // The engine numbers the read device apart from its burn list.
    if (!m_burner.SaveTrackToFile(KESTROM_READ_DEVICE, entry.track, Utf8ToUtf16(target), ffWave)) {
        Refused("NoSaveTrack", "Unable to save track (error ", m_burner.LastError());
        return false;
    }
    return true;
}

void Tfrm_ExtractAudio::Refused(const char* key, const char* defaultStart, std::int32_t code)
{
    if (m_taskbar)
        m_taskbar->SetStyle(tbpsError);
    // The default text already holds the code, for example "Unable to save data (error 5).".
    const std::string text = std::string(defaultStart) + std::to_string(code) + ").";
    m_services.messages.Show(T("v3.0", key, text.c_str()), MessageKind::Error, MessageButtons::Ok);
    // With m_stopped set, Finish closes the window without showing notes.
    m_stopped = true;
    m_running = false;
}

// Files the path under one of two lists, zero-filled or not saved; an entry in either makes Finish
// treat the run as completed with notes.
void Tfrm_ExtractAudio::Unreadable(const std::string& file, const std::string& error)
{
    if (!m_running)
        return;
    // The engine names it from the session's root, its separators doubled.
    const std::size_t start = file.find_first_not_of('\\');
    const std::string path = "\\" + (start == std::string::npos ? std::string() : file.substr(start));
    // A kept file comes with the byte ranges that are zeros in it.
    const bool kept = error.starts_with("bytes ");
    (kept ? m_zeroFilled : m_unreadable).push_back(path);
    const std::string what = kept ? T("Strings2", "KeptZeroed", "Kept with unreadable bytes zeroed:")
                                  : T("Strings2", "NotSaved", "Not saved, unreadable:");
    m_view->AddNote(what + " \"" + path + "\" (" + error + ")");
}

void Tfrm_ExtractAudio::JobDone()
{
    // A job's end that arrives after a cancel must not start the next entry.
    if (!m_running)
        return;
    ++m_finished;
    ProcessFrom(m_current + 1);
}

void Tfrm_ExtractAudio::Progress(float percent)
{
    if (!m_running || m_ix < 0)
        return;
    const int whole = static_cast<int>(percent);
    m_view->SetEntryProgress(whole, std::to_string(whole) + "%");
    // The second entry of three, with m_ix at 1, stands at 140 of 300 when it is 40 percent done.
    const int total = whole + m_ix * 100;
    m_view->SetTotalProgress(total, 100 * m_count);
    if (m_taskbar)
        m_taskbar->SetProgress(total);
}

void Tfrm_ExtractAudio::ElapsedTick()
{
    ++m_elapsed;
    // Starts again at zero after a day, which keeps the hours to two digits; 3725 seconds give
    // "01:02:05".
    const int seconds = m_elapsed % 86400;
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    m_view->SetElapsed(m_elapsedText + "  " + clock);
}

void Tfrm_ExtractAudio::CancelClicked()
{
    // The same button serves as OK after a run with notes. This test must precede the one for
    // m_closed, which Finish has already set by then.
    if (m_awaitingOk) {
        m_awaitingOk = false;
        m_view->Close();
        return;
    }
    if (m_closed)
        return;
    m_view->SetCancelEnabled(false);
    m_stopped = true;
    if (m_running) {
        // Cleared before Abort, so events the abort brings about are ignored by the handlers.
        m_running = false;
        m_burner.Abort();
    }
    Finish();
}

void Tfrm_ExtractAudio::Finish()
{
    if (m_closed)
        return;
    // Set before anything else, so a second call returns at once.
    m_closed = true;
    m_running = false;
    m_burner.Events().OnJobDone.Set(nullptr);
    m_burner.Events().OnProcess.Set(nullptr);
    m_burner.Events().OnVerifyError.Set(nullptr);
    if (m_taskbar) {
        m_taskbar->SetProgress(0);
        m_taskbar->SetVisible(false);
    }
    m_elapsedTimer->Stop();
    // Notes count only for a run that went through; a stopped one closes straight away.
    m_withNotes = !m_stopped && !(m_unreadable.empty() && m_zeroFilled.empty());
    if (!m_withNotes || !KeepOpenWithNotes) {
        m_view->Close();
        return;
    }
    const std::string ended = T("Strings2", "CompletedWithNotes", "Completed with notes");
    m_view->SetCaption(ended);
    m_view->SetEntryName(ended);
    m_view->SetTexts(T("v11.0", "Total", "Total:"), T("Buttons", "OK", "OK"));
    // Enabled again because the button is now the way to close the window.
    m_view->SetCancelEnabled(true);
    m_awaitingOk = true;
}

} // namespace Quorvex
