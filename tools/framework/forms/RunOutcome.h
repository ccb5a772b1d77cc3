// How a run ended. Everything that shows the end (caption, bar, headline,
// the log's last lines, sound, exit code) reads it from here, so they
// cannot disagree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Quorvex {

class RunOutcome {
public:
    enum class Kind : std::uint8_t { Succeeded, Failed, Cancelled, CompletedWithNotes };

    // A run starts as a success; failures, a cancel and notes change that.
    // The first failure or cancel is the run's end; later ones (the engine
    // reporting the abort it was asked for) do not change it.
    void Fail(std::string reason);
    void Cancel();
    // Something the run left out or could not do while still finishing
    // (a file skipped, a disc not burned).
    void Note(std::string note);
    void Clear() { *this = {}; }

    Kind Result() const;
    bool Succeeded() const { return Result() == Kind::Succeeded; }
    // Ended by a failure or a cancel: the job did not complete.
    bool Stopped() const { return m_stop != Stop::None; }
    const std::string& Reason() const { return m_reason; }
    const std::vector<std::string>& Notes() const { return m_notes; }
    // What a command-line run exits with: 0 only for a plain success.
    int ExitCode() const { return Succeeded() ? 0 : 1; }

private:
    enum class Stop : std::uint8_t { None, Failed, Cancelled };
    Stop m_stop = Stop::None;
    std::string m_reason;
    std::vector<std::string> m_notes;
};

} // namespace Quorvex
