// The converter on the ffmpeg and ffprobe programs: the output options are
// their command-line options, progress comes from ffmpeg's progress lines.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/multimedia/velmora/dvd/ChildProcess.h"
#include "tools/multimedia/velmora/dvd/VideoConverter.h"

namespace Velmora {

// How a call reaches the GUI thread.
using PostToGui = std::function<void(std::function<void()>)>;

// A source path as ffmpeg reads it: absolute and with the file protocol,
// so a name that begins with '-' or holds ':' is a file.
std::string FfmpegFileArgument(const std::string& path);
// The argument vector of one conversion.
std::vector<std::string> FfmpegArguments(const std::string& source, const std::string& target,
                                         const std::string& options);

// Reads ffmpeg's "-progress" lines; a notice is due at each "progress=".
class FfmpegProgressReader {
public:
    explicit FfmpegProgressReader(std::int64_t totalMicroseconds) { m_progress.totalDuration = totalMicroseconds; }
    // Takes one line; true when it closes a block of values.
    bool Line(const std::string& line);
    const ConvertProgress& Progress() const { return m_progress; }

private:
    ConvertProgress m_progress;
};

class FfmpegConverter : public IVideoConverter {
public:
    explicit FfmpegConverter(PostToGui post);
    ~FfmpegConverter() override;

    bool Ready() override;
    bool Load(const std::string& source) override;
    std::string LastError() const override { return m_lastError; }
    bool Start(const std::string& source, const std::string& target, const std::string& options,
               std::function<void(const ConvertProgress&)> onProgress,
               std::function<void(const ConvertEnd&)> onEnd) override;
    void Stop() override;

private:
    void Read(const std::string& source, const std::shared_ptr<std::atomic<bool>>& alive,
              std::function<void(const ConvertProgress&)> onProgress, std::function<void(const ConvertEnd&)> onEnd);

    PostToGui m_post;
    std::string m_lastError;
    std::int64_t m_totalMicroseconds = 0;
    std::mutex m_childLock; // Kill on the GUI thread against the reap on the reader
    std::unique_ptr<ChildProcess> m_child;
    std::thread m_reader;
    // Cleared by Stop: notices still queued for the GUI thread are dropped.
    std::shared_ptr<std::atomic<bool>> m_alive;
};

} // namespace Velmora
