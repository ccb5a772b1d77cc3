/*
 * Answers message boxes and file dialogs in place of a user when a run has none. The two wrapper
 * classes pass each request to the real dialogs until a run is set, and to that run afterwards.
 * Answer prints the text, collects warnings, errors and their like as reasons, and calls the end
 * handler when the run must stop. WriteReasonsToLog belongs after the tool's last write to its
 * log, because it rewrites the whole file from what it finds there.
 */
#include "tools/framework/forms/UnattendedRun.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tools/framework/CommandLine.h"
#include "tools/framework/SettingsFile.h"

namespace Quorvex {

namespace {

std::optional<std::filesystem::file_time_type> WriteTime(const std::string& path)
{
    // The error code form does not throw; a log that does not exist yet simply has no time.
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error)
        return std::nullopt;
    return time;
}

// The tools break lines with '\r' alone; a terminal and the log file want '\n'.
std::string PlainLines(const std::string& text)
{
    // "A\r\nB\rC\r" becomes "A\nB\nC": a '\r' before '\n' is dropped, a lone one turns into '\n',
    // and line ends at the close of the text are cut.
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r')
            lines += text[i];
        else if (i + 1 >= text.size() || text[i + 1] != '\n')
            lines += '\n';
    }
    while (!lines.empty() && lines.back() == '\n')
        lines.pop_back();
    return lines;
}

const char* KindWord(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information: return "Information";
    case MessageKind::Warning: return "Warning";
    case MessageKind::Error: return "Error";
    case MessageKind::Question: return "Question";
    }
    return "";
}

// The answer that does nothing further: a question nobody can answer is
// not taken as consent.
MessageAnswer CancellingAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return MessageAnswer::Ok;
    case MessageButtons::YesNo: return MessageAnswer::No;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel: return MessageAnswer::Cancel;
    }
    return MessageAnswer::Cancel;
}

const char* AnswerWord(MessageAnswer answer)
{
    switch (answer) {
    case MessageAnswer::Ok: return "OK";
    case MessageAnswer::Cancel: return "Cancel";
    case MessageAnswer::Yes: return "Yes";
    case MessageAnswer::No: return "No";
    }
    return "";
}

} // namespace

bool IsUnattendedRun(const std::vector<std::string>& words, const std::string& platformName)
{
    return platformName == "offscreen" || platformName == "minimal" ||
           std::any_of(words.begin(), words.end(), [](const std::string& word) { return ExitAfterRun(word); });
}

// The time is read through the member, as the parameter has been moved from by then; this relies
// on m_logFile being declared before m_logTimeAtStart. Construct the run before the tool writes
// its log, or that log will look like an older one.
UnattendedRun::UnattendedRun(std::ostream& errors, std::string logFile)
    : m_errors(errors), m_logFile(std::move(logFile)), m_logTimeAtStart(WriteTime(m_logFile))
{
}

MessageAnswer UnattendedRun::Answer(const std::string& text, MessageKind kind, MessageButtons buttons)
{
    const std::string lines = PlainLines(text);
    const MessageAnswer answer = CancellingAnswer(buttons);
    const bool asks = buttons != MessageButtons::Ok;
    m_errors << KindWord(kind) << ": " << lines;
    if (asks)
        m_errors << "\n(nobody can answer: " << AnswerWord(answer) << ", the run is cancelled)";
    m_errors << '\n' << std::flush;
    // Information is only printed: it leaves no reason for the log and does not end the run.
    if (kind == MessageKind::Information)
        return answer;
    std::string reason = lines;
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    // Each reason must fit one log line. Erasing one blank of a pair until no pair is left turns
    // "a\n\n\nb" into "a b".
    for (std::size_t twice; (twice = reason.find("  ")) != std::string::npos;)
        reason.erase(twice, 1);
    m_reasons.push_back(asks ? reason + " (cancelled: nobody can answer)" : reason);
    // A warning with only an OK button is kept as a reason, but the run goes on.
    if (kind != MessageKind::Error && !asks)
        return answer;
    // Set before the handler is called, so a question asked while the window closes finds the run
    // ended and does not call it again. An error calls it each time.
    const bool firstEnd = !m_ended;
    m_ended = true;
    if ((kind == MessageKind::Error || firstEnd) && m_endRun)
        m_endRun();
    return answer;
}

void UnattendedRun::FileDialogCancelled(const std::string& caption)
{
    m_errors << "Nobody can answer the file dialog \"" << caption << "\": cancelled\n" << std::flush;
}

void UnattendedRun::WriteReasonsToLog(bool failed) const
{
    // Warnings of a run that neither ended nor failed stay out of the log.
    if (!(m_ended || failed) || m_reasons.empty() || m_logFile.empty())
        return;
    std::string log;
    const auto now = WriteTime(m_logFile);
    // A changed time, or a file where there was none, means the tool wrote in this run, and its
    // text is kept. An unchanged log is from an earlier run and is replaced by the reasons alone.
    if (now && now != m_logTimeAtStart) {
        std::ifstream in(m_logFile, std::ios::binary);
        std::ostringstream written;
        written << in.rdbuf();
        log = written.str();
        if (!log.empty() && log.back() != '\n')
            log += '\n';
    }
    for (const std::string& reason : m_reasons)
        log += reason + '\n';
    // The folder may not exist yet when the run ended before the tool wrote anything.
    MakeFolder(std::filesystem::path(m_logFile).parent_path().string());
    WriteFileAtomically(m_logFile, log);
}

MessageAnswer UnattendedMessageBoxes::Show(const std::string& text, MessageKind kind, MessageButtons buttons)
{
    // The pointer is tested at each box, so SetRun takes effect from the next one on.
    return m_run ? m_run->Answer(text, kind, buttons) : m_shown.Show(text, kind, buttons);
}

std::string UnattendedFileDialogs::OpenFile(const FileRequest& request)
{
    if (!m_run)
        return m_shown.OpenFile(request);
    // The empty path returned after this stands for a cancelled dialog; the other three dialogs
    // follow the same pattern.
    m_run->FileDialogCancelled(request.caption);
    return {};
}

std::vector<std::string> UnattendedFileDialogs::OpenFiles(const FileRequest& request)
{
    if (!m_run)
        return m_shown.OpenFiles(request);
    m_run->FileDialogCancelled(request.caption);
    return {};
}

std::string UnattendedFileDialogs::SaveFile(const FileRequest& request)
{
    if (!m_run)
        return m_shown.SaveFile(request);
    m_run->FileDialogCancelled(request.caption);
    return {};
}

std::string UnattendedFileDialogs::ChooseFolder(const std::string& caption, const std::string& folder,
                                                const std::string& acceptText)
{
    if (!m_run)
        return m_shown.ChooseFolder(caption, folder, acceptText);
    m_run->FileDialogCancelled(caption);
    return {};
}

} // namespace Quorvex
