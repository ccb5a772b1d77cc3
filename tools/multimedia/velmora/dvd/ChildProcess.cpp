/*
 * Starts a program with posix_spawnp, can pipe its output and error back, and collects its exit
 * code. The methods share m_pid: Start sets it, Wait reaps the child and puts it back to -1, and
 * the waiting and killing methods do nothing while it is not positive. ProgramRunner puts Start
 * and Wait together for callers that need only the outcome, with the output dropped.
 */
#include "tools/multimedia/velmora/dvd/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace Velmora {
namespace {

// The caller's environment with each NAME=value of extra in place of its
// NAME.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> merged;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string line = *entry;
        bool replaced = false;
        // The comparison includes the equals sign, so only the whole name matches: for
        // VIDEO_FORMAT=PAL the first 13 characters count, which drops an inherited
        // VIDEO_FORMAT=NTSC but keeps VIDEO_FORMAT_X=1.
        for (const std::string& add : extra)
            if (line.compare(0, add.find('=') + 1, add, 0, add.find('=') + 1) == 0)
                replaced = true;
        if (!replaced)
            merged.push_back(line);
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

// The pointers lead into the strings of texts, which must stay alive and unchanged until the
// spawn; the closing null marks the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ChildProcess::~ChildProcess()
{
    if (m_pid > 0) {
        Kill();
        Wait();
    }
    ClosePipes();
}

int ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, bool capture)
{
    if (argv.empty())
        return EINVAL;
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    // Close-on-exec keeps the pipe ends out of other programs started meanwhile; the copies made
    // by dup2 below lose that flag and stay open in the child.
    if (capture && (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)) {
        // Saved first, because close may change errno. The second pipe can fail with the first
        // already open, and -1 marks the ends that never opened.
        const int error = errno;
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            if (fd >= 0)
                close(fd);
        return error;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (capture) {
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // The child inherits none of our other files (devices, sockets, pipes).
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    std::vector<std::string> args = argv;
    std::vector<std::string> env = MergedEnvironment(extraEnv);
    const std::vector<char*> argp = Pointers(args);
    const std::vector<char*> envp = Pointers(env);
    const int error = posix_spawnp(&m_pid, argv[0].c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (capture) {
        // Were the parent to keep the write ends, a reader of m_out or m_err would never see the
        // end of the output.
        close(outPipe[1]);
        close(errPipe[1]);
        m_out = outPipe[0];
        m_err = errPipe[0];
    }
    if (error != 0) {
        m_pid = -1;
        ClosePipes();
    }
    return error;
}

int ChildProcess::Wait()
{
    if (m_pid <= 0)
        return -1;
    int status = 0;
    pid_t ended = 0;
    // A signal handled by this process can interrupt the wait, which is then repeated.
    do
        ended = waitpid(m_pid, &status, 0);
    while (ended < 0 && errno == EINTR);
    // Once reaped, the number may be given to another process, so a later Kill must not find it
    // here.
    m_pid = -1;
    if (ended < 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void ChildProcess::WaitUntilEnded() const
{
    if (m_pid <= 0)
        return;
    siginfo_t info{};
    // WNOWAIT leaves the ended child unreaped, which keeps its process number from being reused
    // until Wait.
    while (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
}

void ChildProcess::Kill()
{
    if (m_pid > 0)
        kill(m_pid, SIGKILL);
}

void ChildProcess::ClosePipes()
{
    for (int* fd : {&m_out, &m_err})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
}

ProgramResult ProgramRunner::Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv)
{
    ChildProcess child;
    ProgramResult result;
    result.startError = child.Start(argv, extraEnv, false);
    if (result.startError == 0)
        result.exitCode = child.Wait();
    return result;
}

} // namespace Velmora
