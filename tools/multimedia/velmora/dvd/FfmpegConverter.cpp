/*
 * Runs ffprobe to learn a source's length and ffmpeg to convert it, both as child processes whose
 * output and error pipes are read together. Load stores the length that a following Start hands to
 * the progress notices. Start launches ffmpeg and a reader thread, which cuts the output into
 * lines, posts a notice at the end of each block and posts the end notice last. Callbacks run only
 * through the post function given at construction and check a flag per run that Stop clears. Stop
 * kills the child and joins the reader, and both Start and the destructor go through it.
 */
#include "tools/multimedia/velmora/dvd/FfmpegConverter.h"

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace Velmora {
namespace {

constexpr std::size_t kErrorTail = 4096;   // enough for ffmpeg's last lines
constexpr std::size_t kLongestLine = 4096; // progress lines are far shorter

// Trailing line ends and blanks are cut first, or text that ends in a newline would give an empty
// last line: "a\nb\r\n" gives "b". Text of nothing but these characters gives an empty string,
// which callers replace with a message of their own.
std::string LastLine(const std::string& text)
{
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r' || trimmed.back() == ' '))
        trimmed.pop_back();
    const auto start = trimmed.find_last_of('\n');
    return start == std::string::npos ? trimmed : trimmed.substr(start + 1);
}

// Keeps only the newest kErrorTail bytes: with 4000 held and 200 added, the oldest 104 go. A child
// that writes without end therefore cannot grow the buffer.
void AppendTail(std::string& tail, const char* bytes, std::size_t count)
{
    tail.append(bytes, count);
    if (tail.size() > kErrorTail)
        tail.erase(0, tail.size() - kErrorTail);
}

// Reads the child's output and error pipes until both have closed; each
// chunk goes to its sink.
void ReadPipes(const ChildProcess& child, const std::function<void(const char*, std::size_t)>& onOutput,
               const std::function<void(const char*, std::size_t)>& onError)
{
    // Both pipes are watched in one loop because a child blocks once a pipe it writes to is full;
    // draining one to its end before the other could leave both sides waiting.
    pollfd fds[2] = {{child.OutputFd(), POLLIN, 0}, {child.ErrorFd(), POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char chunk[4096];
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0)
                (i == 0 ? onOutput : onError)(chunk, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR) {
                // End of file and read errors other than EINTR both retire the pipe. poll skips
                // negative descriptors, so the other pipe can go on alone until the count reaches
                // 0.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

// Runs a short program to its end and keeps its output.
int RunCapturing(const std::vector<std::string>& argv, std::string& out, std::string& err)
{
    ChildProcess child;
    // A start error is turned into text in err with -1 as the exit code, so callers need to test
    // only for a code other than 0.
    if (const int error = child.Start(argv, {}, true); error != 0) {
        err = "Cannot start " + argv[0] + ": " + std::strerror(error);
        return -1;
    }
    ReadPipes(
        child, [&out](const char* bytes, std::size_t count) { AppendTail(out, bytes, count); },
        [&err](const char* bytes, std::size_t count) { AppendTail(err, bytes, count); });
    return child.Wait();
}

// Looks through the PATH folders in order and stops at the first executable match. Empty entries
// are passed over, and an unset PATH finds nothing.
bool OnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

} // namespace

std::string FfmpegFileArgument(const std::string& path)
{
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    // When the absolute path cannot be formed the result is empty, and the path is then used as
    // given.
    return "file:" + (absolute.empty() ? path : absolute.string());
}

std::vector<std::string> FfmpegArguments(const std::string& source, const std::string& target,
                                         const std::string& options)
{
    std::vector<std::string> argv{
        "ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-loglevel", "error", "-y", "-i", FfmpegFileArgument(source)};
    // Splitting is by white space alone, with no quoting, so one option value cannot contain a
    // blank.
    std::istringstream words(options);
    for (std::string word; words >> word;)
        argv.push_back(word);
    // ffmpeg applies output options to the next output file named, so the target has to stay the
    // last argument.
    for (const char* word : {"-progress", "pipe:1"})
        argv.emplace_back(word);
    argv.push_back(FfmpegFileArgument(target));
    return argv;
}

bool FfmpegProgressReader::Line(const std::string& line)
{
    const auto equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    // A value without leading digits, such as "N/A", or a negative one leaves the field at its
    // last good number, so a notice never carries a negative position or size.
    const auto number = [&value](std::int64_t& field) {
        char* end = nullptr;
        const long long parsed = std::strtoll(value.c_str(), &end, 10);
        if (end != value.c_str() && parsed >= 0)
            field = parsed;
    };
    if (key == "out_time_us")
        number(m_progress.currentDuration);
    else if (key == "total_size")
        number(m_progress.currentSize);
    return key == "progress";
}

FfmpegConverter::FfmpegConverter(PostToGui post) : m_post(std::move(post)) {}

FfmpegConverter::~FfmpegConverter()
{
    Stop();
}

bool FfmpegConverter::Ready()
{
    for (const char* program : {"ffmpeg", "ffprobe"})
        if (!OnPath(program)) {
            m_lastError = std::string("Cannot find the program ") + program + ".";
            return false;
        }
    return true;
}

bool FfmpegConverter::Load(const std::string& source)
{
    // Cleared before probing, so a source that fails or has no known length does not inherit the
    // length of the one before.
    m_totalMicroseconds = 0;
    std::string out, err;
    const int exitCode = RunCapturing({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                       "default=noprint_wrappers=1:nokey=1", FfmpegFileArgument(source)},
                                      out, err);
    if (exitCode != 0) {
        const std::string reason = LastLine(err);
        m_lastError = reason.empty() ? source + ": cannot be read" : reason;
        return false;
    }
    // "N/A" for a stream without a known length: progress then stays put.
    char* end = nullptr;
    const double seconds = std::strtod(out.c_str(), &end);
    // ffprobe prints seconds, while progress counts microseconds: "12.5" becomes 12500000.
    if (end != out.c_str() && seconds > 0)
        m_totalMicroseconds = static_cast<std::int64_t>(seconds * 1e6);
    return true;
}

bool FfmpegConverter::Start(const std::string& source, const std::string& target, const std::string& options,
                            std::function<void(const ConvertProgress&)> onProgress,
                            std::function<void(const ConvertEnd&)> onEnd)
{
    // The former run must be over first: assigning to a thread object that is still joinable would
    // end the program.
    Stop();
    auto child = std::make_unique<ChildProcess>();
    if (const int error = child->Start(FfmpegArguments(source, target, options), {}, true); error != 0) {
        m_lastError = std::string("Cannot start ffmpeg: ") + std::strerror(error);
        return false;
    }
    // Lowest priority, so the desktop stays responsive while it converts.
    setpriority(PRIO_PROCESS, static_cast<id_t>(child->Pid()), 19);
    m_child = std::move(child);
    // Each run gets a flag of its own. Notices still queued from an earlier run hold the old,
    // cleared flag and stay silent.
    m_alive = std::make_shared<std::atomic<bool>>(true);
    m_reader = std::thread(&FfmpegConverter::Read, this, source, m_alive, std::move(onProgress), std::move(onEnd));
    return true;
}

void FfmpegConverter::Read(const std::string& source, const std::shared_ptr<std::atomic<bool>>& alive,
                           std::function<void(const ConvertProgress&)> onProgress,
                           std::function<void(const ConvertEnd&)> onEnd)
{
    FfmpegProgressReader progress(m_totalMicroseconds);
    std::string pending, errors;
    // A chunk may end in the middle of a line, so the rest waits in pending for the next one. The
    // notice is copied into the posted call because the reader goes on changing its values
    // meanwhile.
    const auto onOutput = [&](const char* bytes, std::size_t count) {
        pending.append(bytes, count);
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (progress.Line(line))
                m_post([alive, onProgress, notice = progress.Progress()] {
                    if (*alive)
                        onProgress(notice);
                });
        }
        // Progress lines are short; a run without line ends is no progress.
        if (pending.size() > kLongestLine)
            pending.clear();
    };
    ReadPipes(*m_child, onOutput,
              [&errors](const char* bytes, std::size_t count) { AppendTail(errors, bytes, count); });
    // This wait does not hold the lock, so Stop can take it and kill the child; only the reap
    // below is guarded.
    m_child->WaitUntilEnded();
    int exitCode = -1;
    {
        std::lock_guard lock(m_childLock);
        exitCode = m_child->Wait();
    }
    ConvertEnd end;
    if (exitCode != 0) {
        end.failed = true;
        const std::string reason = LastLine(errors);
        end.message = source + ": " + (reason.empty() ? "ffmpeg ended with code " + std::to_string(exitCode) : reason);
    }
    m_post([alive, onEnd, end] {
        if (*alive)
            onEnd(end);
    });
}

// The order matters: the flag silences queued notices, the kill lets the reader finish, and the
// join comes before the reset because Read uses m_child until its end. Without a run each step
// does nothing, so repeated calls are fine. It must not be called on the reader thread, which
// cannot join itself.
void FfmpegConverter::Stop()
{
    if (m_alive)
        *m_alive = false;
    if (m_child) {
        std::lock_guard lock(m_childLock);
        m_child->Kill();
    }
    if (m_reader.joinable())
        m_reader.join();
    m_child.reset();
}

} // namespace Velmora
