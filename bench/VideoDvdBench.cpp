// Converting a 20-second clip to a DVD program stream with ffmpeg and
// authoring it with dvdauthor, as the media disc tool's conversion dialog
// does for one source. Run it on two cores: taskset -c 6,7.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "tools/multimedia/velmora/dvd/DvdAuthorRun.h"
#include "tools/multimedia/velmora/dvd/DvdAuthorXml.h"
#include "tools/multimedia/velmora/dvd/FfmpegConverter.h"
#include "tools/multimedia/velmora/dvd/TvSystems.h"

namespace {

namespace fs = std::filesystem;

// Measures turning one generated clip into a DVD folder, conversion and authoring together. The
// clip is made once, before the timed loop. Each iteration then empties the output folder and
// starts a fresh converter, whose notices go into a queue that the benchmark's own thread drains
// until the end callback sets a flag. Only after that are the XML written and the authoring steps
// run, since they need the finished MPEG file. This constant sets both the clip's length and the
// speed counter, so the two stay in step.
constexpr int kClipSeconds = 20;

// A camcorder-like source: 640x480 MPEG-4 at 25 frames with stereo AAC.
std::string MakeClip(const fs::path& folder)
{
    const std::string clip = (folder / "clip 20s.mp4").string();
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=640x480:rate=25:duration=" +
        std::to_string(kClipSeconds) + " -f lavfi -i sine=frequency=440:duration=" + std::to_string(kClipSeconds) +
        " -ac 2 -c:v mpeg4 -q:v 4 -c:a aac -shortest '" + clip + "'";
    // An empty string stands for failure; the caller tests for it before it times anything.
    return std::system(command.c_str()) == 0 ? clip : std::string();
}

// The conversion's notices, run on this thread as the GUI thread would.
class Notices {
public:
    // The returned closure holds a pointer to this object, so the object must outlive whoever
    // posts through it. The benchmark declares it before the converter, which is therefore
    // destroyed first.
    Velmora::PostToGui Poster()
    {
        return [this](std::function<void()> call) {
            std::lock_guard lock(m_lock);
            m_calls.push_back(std::move(call));
            m_ready.notify_one();
        };
    }
    // The flag is looked at only between batches, and the wait wakes for a new call, not for a
    // change of the flag. So one of the queued calls has to set it.
    void RunUntil(const bool& done)
    {
        while (!done) {
            std::deque<std::function<void()>> calls;
            {
                std::unique_lock lock(m_lock);
                m_ready.wait(lock, [this] { return !m_calls.empty(); });
                // Taking the whole batch out lets the calls run without the lock; a call that
                // posts another would otherwise block on the mutex its own thread holds.
                calls.swap(m_calls);
            }
            for (auto& call : calls)
                call();
        }
    }

private:
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_calls;
};

void BM_ConvertAndAuthor(benchmark::State& state, int tvSystem)
{
    const fs::path folder = fs::temp_directory_path() / "korvane-video-dvd-bench";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string clip = MakeClip(folder);
    if (clip.empty()) {
        state.SkipWithError("ffmpeg cannot make the clip");
        return;
    }
    const std::string out = (folder / "DVDVIDEO").string() + "/";
    for (auto _ : state) {
        fs::remove_all(out);
        fs::create_directories(out);
        Notices notices;
        Velmora::FfmpegConverter converter(notices.Poster());
        bool done = false;
        bool failed = false;
        if (!converter.Load(clip) ||
            !converter.Start(
                clip, out + "dvd1.mpg", Velmora::TvSystemAt(tvSystem).encoderOptions, [](const auto&) {},
                [&](const Velmora::ConvertEnd& end) {
                    failed = end.failed;
                    done = true;
                })) {
            state.SkipWithError(converter.LastError().c_str());
            return;
        }
        notices.RunUntil(done);
        Velmora::WriteDVDAuthorXML(out + "dvd.xml", out, {out + "dvd1.mpg"});
        Velmora::ProgramRunner runner;
        const char* format = Velmora::TvSystemAt(tvSystem).videoFormat;
        // The second run, with true, starts only if the first one succeeded.
        const bool authored = Velmora::RunDVDAuthor(runner, out + "dvd.xml", false, format) &&
                              Velmora::RunDVDAuthor(runner, out + "dvd.xml", true, format);
        if (failed || !authored || !fs::exists(out + "VIDEO_TS/VTS_01_1.VOB")) {
            state.SkipWithError("conversion or authoring failed");
            return;
        }
    }
    // The library multiplies this by the iterations and divides by the elapsed time: three
    // 20-second clips done in 30 seconds give 2, twice as fast as playback.
    state.counters["x_realtime"] = benchmark::Counter(kClipSeconds, benchmark::Counter::kIsIterationInvariantRate);
    fs::remove_all(folder);
}

BENCHMARK_CAPTURE(BM_ConvertAndAuthor, pal_16_9, 0)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_ConvertAndAuthor, ntsc_4_3, 3)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

} // namespace
