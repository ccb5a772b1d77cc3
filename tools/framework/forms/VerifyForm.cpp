/*
 * Runs the selected entries through the engine one job at a time and turns its events into log
 * lines and counts. Next starts a job and returns; the engine's job-done event reaches JobDone,
 * which calls Next again until the entries run out or Cancel was pressed, and Finish then turns
 * the button into OK. The OK line of a file is held back in m_reading until the next file, an
 * error or the end of the job settles it. A view must be attached before Shown, because m_view is
 * used without a check.
 */
#include "tools/framework/forms/VerifyForm.h"

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"

namespace Quorvex {

namespace {

std::string FileNamePart(const std::string& path)
{
    const std::size_t cut = path.find_last_of('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The engine names a file by its path from the session's root; the log
// shows it without the leading separators.
std::string WithoutLeadingSlashes(const std::string& path)
{
    const std::size_t start = path.find_first_not_of('\\');
    return start == std::string::npos ? std::string() : path.substr(start);
}

// Keeps the closing separator: "a\b.txt" gives "a\", while a file in the root gives an empty
// folder.
std::string FolderPart(const std::string& path)
{
    const std::size_t cut = path.find_last_of('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

} // namespace

Tfrm_Verify::Tfrm_Verify(TQuorvexSDK& burner, FormServices& services) : m_burner(burner), m_services(services)
{
    m_start = m_services.timers.Create(1, true, [this] { Next(); });
}

Tfrm_Verify::~Tfrm_Verify()
{
    // The handlers capture this, so they must be gone before the form is.
    TQuorvexEvents& events = m_burner.Events();
    events.OnStartVerify.Set(nullptr);
    events.OnVerifyFile.Set(nullptr);
    events.OnVerifyError.Set(nullptr);
    events.OnJobDone.Set(nullptr);
}

std::string Tfrm_Verify::T(const char* section, const char* key, const char* text) const
{
    return m_services.Translate(section, key, text);
}

void Tfrm_Verify::Shown()
{
    m_view->SetCaption(T("Strings2", "Verifying", "Verifying") + "...");
    m_view->SetButton(T("Buttons", "Cancel", "Cancel"), true, false);
    m_error = T("v6.4", "Error", "Error");
    m_filesWord = T("Strings", "Files", "Files:");
    m_errorsWord = T("Strings", "Errors", "Errors:");
    m_files = m_errors = 0;
    m_view->SetName("");
    m_view->SetFiles(m_filesWord + " 0");
    m_view->SetErrors(m_errorsWord + " 0");
    TQuorvexEvents& events = m_burner.Events();
    // Forgetting the folder makes a new job log its heading again, even when the last job ended in
    // the same folder. Root files have an empty folder and so get no heading here.
    events.OnStartVerify.Set([this](TQuorvexSDK&) { m_currentFolder.clear(); });
    events.OnVerifyFile.Set([this](TQuorvexSDK&, const SdkString& file) { FileRead(Utf16ToUtf8(file)); });
    events.OnVerifyError.Set([this](TQuorvexSDK&, const SdkString& file, const SdkString& error) {
        FileFailed(Utf16ToUtf8(file), Utf16ToUtf8(error));
    });
    events.OnJobDone.Set([this](TQuorvexSDK&) { JobDone(); });
    m_start->Start();
}

void Tfrm_Verify::Log(const std::string& text, std::uint32_t color)
{
    m_view->AddLine(text, color);
    ++m_lines;
}

// Starts the next selected entry's job, or ends the run.
void Tfrm_Verify::Next()
{
    while (m_next < Entries.size()) {
        // The index moves on before the checks, so the next call goes on with the following entry.
        const SessionEntry& entry = Entries[m_next++];
        if (entry.IsUpEntry() || !entry.selected)
            continue;
        if (m_cancelled)
            break;
        const std::string& path = entry.columns[ecPath];
        m_view->SetName(path);
        // An accepted job leaves the loop until JobDone; a refused one is logged and the loop
        // tries the next entry at once.
        if (m_burner.VerifyFile(Utf8ToUtf16(path))) {
            m_waiting = true;
            return;
        }
        Log(FileNamePart(path) + "... " + m_error, VerifyColor::Failed);
    }
    Finish();
}

void Tfrm_Verify::FileRead(const std::string& file)
{
    // Settles the previous file first, so that its OK line stands under its own folder and not
    // under the new heading.
    FileGood();
    const std::string folder = FolderPart(WithoutLeadingSlashes(file));
    if (folder != m_currentFolder) {
        if (m_lines > 0)
            Log("", VerifyColor::Good);
        m_currentFolder = folder;
        Log(folder, VerifyColor::Heading);
    }
    // Its verdict waits for the end of its reading: an error may follow.
    m_reading = file;
    ++m_files;
    m_view->SetFiles(m_filesWord + " " + std::to_string(m_files));
}

void Tfrm_Verify::FileGood()
{
    // A reading cut short by Cancel gives no verdict.
    if (m_reading.empty() || m_cancelled) {
        m_reading.clear();
        return;
    }
    Log(FileNamePart(m_reading) + "... OK", VerifyColor::Good);
    m_reading.clear();
}

void Tfrm_Verify::FileFailed(const std::string& file, const std::string& error)
{
    // An error for the file in m_reading takes the place of its OK. An error for another file
    // means the held one ended well, so FileGood logs it first.
    if (file == m_reading)
        m_reading.clear();
    FileGood();
    ++m_errors;
    Log(WithoutLeadingSlashes(file) + "... " + error, VerifyColor::Failed);
    m_view->SetErrors(m_errorsWord + " " + std::to_string(m_errors));
}

void Tfrm_Verify::JobDone()
{
    // Without an accepted job there is nothing to continue, and calling Next would start an entry
    // out of turn.
    if (!m_waiting)
        return;
    FileGood();
    m_waiting = false;
    Next();
}

void Tfrm_Verify::Finish()
{
    FileGood();
    m_done = true;
    Log("", VerifyColor::Closing);
    const std::string done = T("Captions4", "Done", "Done") + ".";
    Log(done, VerifyColor::Closing);
    m_view->SetName(done);
    m_view->SetButton(T("Buttons", "OK", "OK"), true, true);
}

void Tfrm_Verify::ButtonClicked()
{
    if (m_done) {
        m_view->Close();
        return;
    }
    if (m_cancelled)
        return;
    // Set before Abort, so events that follow already see it: FileGood then drops the held file
    // and Next ends the run. The dialog stays open until Finish.
    m_cancelled = true;
    m_view->SetButton(T("Buttons", "Cancel", "Cancel"), false, false);
    m_burner.Abort();
}

} // namespace Quorvex
