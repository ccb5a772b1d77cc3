// A program started with an argument vector (never through a shell), its
// standard input from /dev/null and its output piped or dropped.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace Velmora {

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Kills a child still running and waits for it.
    ~ChildProcess();

    // argv[0] is looked up on PATH; extraEnv ("NAME=value") overrides the
    // caller's environment. With capture, standard output and error come
    // through OutputFd and ErrorFd, else they are dropped. 0, or the
    // system's error code when the program could not be started.
    int Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, bool capture);
    int OutputFd() const { return m_out; }
    int ErrorFd() const { return m_err; }
    pid_t Pid() const { return m_pid; }
    // Waits for the end: the exit code, -1 when it ended by a signal.
    int Wait();
    // Waits until the child has ended but leaves it to Wait, so a Kill
    // from another thread meanwhile still names this child.
    void WaitUntilEnded() const;
    void Kill();

private:
    void ClosePipes();

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
};

// Runs a program to its end. The interface lets tests see the arguments.
struct ProgramResult {
    int startError = 0; // the system's code when it could not be started
    int exitCode = -1;
};

class IProgramRunner {
public:
    virtual ~IProgramRunner() = default;
    virtual ProgramResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) = 0;
};

class ProgramRunner : public IProgramRunner {
public:
    ProgramResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) override;
};

} // namespace Velmora
