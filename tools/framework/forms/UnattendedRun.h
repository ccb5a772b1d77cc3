// A run nobody can answer: started with "-X" or on a display nobody sees
// (Qt's offscreen or minimal platform). Its message boxes never wait: each
// text goes to standard error; an error, or a question (which takes its
// cancelling answer), ends the run with exit code 1. A run that failed ends
// its log with the warnings and errors it showed, so a script learns what
// failed and where.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/framework/forms/FormServices.h"

namespace Quorvex {

// True for a run started with "-X" among its words or on a platform no one
// looks at.
bool IsUnattendedRun(const std::vector<std::string>& words, const std::string& platformName);

class UnattendedRun {
public:
    // The log file the tool writes its run log to ("log.txt").
    UnattendedRun(std::ostream& errors, std::string logFile);

    // What a box would have shown, answered without waiting.
    MessageAnswer Answer(const std::string& text, MessageKind kind, MessageButtons buttons);
    // A file dialog nobody can answer: said on standard error, cancelled.
    void FileDialogCancelled(const std::string& caption);

    // Called at each error and at a question that ends the run: the program
    // closes its window from there, after the handler that showed the box
    // has finished (a question while it closes ends nothing more).
    void OnEnd(std::function<void()> endRun) { m_endRun = std::move(endRun); }

    bool Ended() const { return m_ended; }
    // The program's exit code: 1 once the run ended, else the tool's own.
    int ExitCode(int toolCode) const { return m_ended ? 1 : toolCode; }

    // At the program's end, when the run failed: the texts shown become the
    // log's last lines, after what the tool wrote in this run, or alone when
    // it wrote nothing.
    void WriteReasonsToLog(bool failed) const;

private:
    std::ostream& m_errors;
    std::string m_logFile;
    std::optional<std::filesystem::file_time_type> m_logTimeAtStart;
    std::vector<std::string> m_reasons;
    bool m_ended = false;
    std::function<void()> m_endRun;
};

// The boxes of a program: unattended while a run is set, else the window's.
class UnattendedMessageBoxes : public IMessageBoxes {
public:
    explicit UnattendedMessageBoxes(IMessageBoxes& shown) : m_shown(shown) {}
    void SetRun(UnattendedRun* run) { m_run = run; }
    MessageAnswer Show(const std::string& text, MessageKind kind, MessageButtons buttons) override;
    bool Unattended() const override { return m_run != nullptr; }

private:
    IMessageBoxes& m_shown;
    UnattendedRun* m_run = nullptr;
};

// The file dialogs of a program: cancelled while an unattended run is set.
class UnattendedFileDialogs : public IFileDialogs {
public:
    explicit UnattendedFileDialogs(IFileDialogs& shown) : m_shown(shown) {}
    void SetRun(UnattendedRun* run) { m_run = run; }
    std::string OpenFile(const FileRequest& request) override;
    std::vector<std::string> OpenFiles(const FileRequest& request) override;
    std::string SaveFile(const FileRequest& request) override;
    std::string ChooseFolder(const std::string& caption, const std::string& folder,
                             const std::string& acceptText = {}) override;

private:
    IFileDialogs& m_shown;
    UnattendedRun* m_run = nullptr;
};

} // namespace Quorvex
