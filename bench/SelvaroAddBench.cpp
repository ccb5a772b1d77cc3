// Adding 200 WAVE files to the audio CD burner's track list through the
// real engine: the whole adding, the engine's own test and measuring, and
// the rest (extension checks, tags, rows, the dialog's slices) apart.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/multimedia/selvaro/TrackAdder.h"

namespace {

using namespace Quorvex;

// A CD-format WAVE file of `seconds` of a quiet ramp.
void WriteWave(const std::string& path, int seconds)
{
    // A second is 44,100 sample pairs of 4 bytes (two 16-bit channels), so 1 gives 176,400 bytes
    // of samples and 10 gives 1,764,000.
    const std::uint32_t data = static_cast<std::uint32_t>(seconds) * 44100 * 4;
    // Shifting the low byte out first gives the little-endian fields WAVE requires, whatever the
    // host's byte order.
    auto le32 = [](std::ofstream& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.put(static_cast<char>(v >> (8 * i)));
    };
    auto le16 = [](std::ofstream& out, std::uint16_t v) {
        out.put(static_cast<char>(v));
        out.put(static_cast<char>(v >> 8));
    };
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 bytes of "WAVE", 24 of the fmt chunk and 8
    // of the data chunk's header make the 36.
    le32(out, 36 + data);
    out.write("WAVEfmt ", 8);
    le32(out, 16);
    le16(out, 1);
    le16(out, 2);
    le32(out, 44100);
    le32(out, 44100 * 4);
    le16(out, 4);
    le16(out, 16);
    out.write("data", 4);
    le32(out, data);
    // Each turn writes one channel's sample: left takes the even steps of the ramp and right the
    // odd ones, until it restarts after 511.
    for (std::uint32_t i = 0; i < data / 2; ++i)
        le16(out, static_cast<std::uint16_t>(i % 512));
}

class QuietProgress : public Selvaro::IProgressView {
public:
    void SetTexts(const std::map<std::string, std::string>&) override {}
    void SetCurrent(const std::string&, const std::string&) override {}
    void SetCounts(const std::string&, const std::string&) override {}
    void AddError(const std::string&) override {}
    void SetButtonText(const std::string&) override {}
    void Close() override {}
};

void AddTwoHundredFiles(benchmark::State& state)
{
    TempDir dir;
    // The temporary stream closes at the end of this statement, so the drive description is
    // complete on disc before the SDK is started.
    std::ofstream(dir.File("drives.txt")) << "[E:]\nproduct = AUDIO WRITER\nwrites = CD-R\nmedium = CD-R\n"
                                             "backing = disc.img\n";
    setenv("KORVANE_DRIVES", dir.File("drives.txt").c_str(), 1);
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i) {
        paths.push_back(dir.File("track" + std::to_string(i) + ".wav"));
        WriteWave(paths.back(), static_cast<int>(state.range(0)));
    }
    TQuorvexSDK sdk;
    sdk.SetDLLName(KESTROM_LIBRARY);
    sdk.SetActive(true);
    sdk.SetProjectType(ptAudio);
    FormFakes::Services fakes;
    // Sums over all passes; the counters below divide them by the number of passes.
    double engine = 0, ours = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::size_t rows = 0;
        Selvaro::Tfrm_Progress adding(sdk, fakes.services, paths, {}, [&rows](Selvaro::AddedTrack) { ++rows; });
        QuietProgress view;
        adding.Attach(view);
        // The fake timers are fired by hand, so the adding proceeds without an event loop and
        // inside the timed stretch.
        fakes.timers.Fire(10);
        fakes.timers.FireWhileRunning(0);
        const std::chrono::duration<double> total = std::chrono::steady_clock::now() - start;
        // The adder keeps the engine's share itself. What remains of the total is counted as ours,
        // including the calls to the empty view and the fakes.
        const std::chrono::duration<double> inEngine = adding.EngineTime();
        engine += inEngine.count();
        ours += (total - inEngine).count();
        if (rows != paths.size())
            state.SkipWithError("not every file became a row");
    }
    state.counters["engine_s"] = benchmark::Counter(engine, benchmark::Counter::kAvgIterations);
    state.counters["ours_s"] = benchmark::Counter(ours, benchmark::Counter::kAvgIterations);
    sdk.SetActive(false);
}

} // namespace

// Arguments: seconds per file.
BENCHMARK(AddTwoHundredFiles)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
