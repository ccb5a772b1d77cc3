// Feeding a media compilation of about 50,000 entries to the engine: the
// prepare dialog's walk (folders, files, names kept within the MP3 disc's
// limit, priorities and dates) into the real engine's MP3 disc project,
// then the engine's layout of it, for an emulated blank BD-R.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>

#include "bench/BenchForms.h"
#include "bench/BenchTrees.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextLookup.h"
#include "tools/multimedia/velmora/MediaTypes.h"

namespace {

using namespace Quorvex;
using bench::Quiet;

// The process-wide engine and form services that the scan and the feed share. Members are built in
// declaration order: services takes quiet and texts, and main takes sdk and services, so those
// must stay above their users.
struct Engine {
    Engine()
    {
        const std::filesystem::path folder = bench::Work().path;
        std::ofstream(folder / "feed-drives.txt") << "[E:]\nproduct = BD WRITER\nwrites = BD-R\nmedium = BD-R\n"
                                                     "state = blank\nbacking = feed-disc.img\n";
        // Set before the SDK is activated, and after the temporary stream has closed, so the drive
        // list is complete on disk by then.
        setenv("KORVANE_DRIVES", (folder / "feed-drives.txt").c_str(), 1);
        sdk.SetDLLName(KESTROM_LIBRARY);
        sdk.SetActive(true);
        // There is no benchmark state here to report an error on, so anything but exactly one
        // drive ends the process.
        if (!sdk.Active() || !sdk.GetDevices() || sdk.DeviceCount() != 1)
            std::abort();
        sdk.SetBurnDevice(1);
    }
    ~Engine() { sdk.SetActive(false); }

    Quiet quiet;
    TextLookup texts;
    FormServices services{quiet, quiet, quiet, quiet, texts, {}};
    TQuorvexSDK sdk;
    TMainFormContract main{sdk, services};
};

Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

// Half of the wide tree: 50,000 files in 500 folders.
CompilationState& HalfWideTree()
{
    // The scan runs once, on the first call; later calls return the same compilation.
    static CompilationState compilation = [] {
        CompilationState scanned;
        std::vector<std::string> groups;
        for (int group = 0; group < 5; ++group)
            groups.push_back((bench::WideTree() / ("group " + std::to_string(group))).string());
        Engine& engine = TheEngine();
        Tfrm_Adding adding(engine.main, scanned, groups);
        adding.Attach(engine.quiet);
        adding.Shown();
        // No event loop runs here, so the form's timers are ticked by hand: start once, then step
        // until the form stops it.
        engine.quiet.start->tick();
        while (engine.quiet.step->Running())
            engine.quiet.step->tick();
        return scanned;
    }();
    return compilation;
}

void Feed(benchmark::State& state, bool addData)
{
    // Fetched ahead of the loop, which keeps the tree's creation and scan out of the measured
    // time.
    CompilationState& compilation = HalfWideTree();
    Engine& engine = TheEngine();
    int errors = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Empties the project the previous pass filled; otherwise the second of the three passes
        // would add to the first one's entries.
        engine.sdk.ClearAll();
        Velmora::ApplyEngineDefaults(engine.sdk);
        Velmora::ApplyProjectSetup(engine.sdk, Velmora::ProjectSetup::Mp3Data);
        PrepareSettings settings;
        settings.maxChars = Velmora::RulesFor(Velmora::kMp3Disc).maxChars;
        settings.fileSystem = -1;
        settings.shiftBothWays = true;
        settings.totalFiles = compilation.Totals().files;
        state.ResumeTiming();
        Tfrm_Prepare prepare(engine.main, compilation.Root(), settings);
        prepare.AddData = addData;
        prepare.Attach(engine.quiet);
        prepare.Shown();
        // This one tick carries the whole run: the error count is read straight after it, with no
        // stepping as in the scan.
        engine.quiet.start->tick();
        errors = prepare.PrepareErrors();
    }
    state.counters["Entries"] = static_cast<double>(compilation.Totals().files + compilation.Totals().folders);
    // Holds the last pass's count only, and errors do not fail the benchmark, so check it is 0
    // before trusting a time.
    state.counters["Errors"] = errors;
    state.counters["PeakMiB"] = bench::PeakMiB(RUSAGE_SELF);
}

void BM_FeedMediaCompilationAndLayOut(benchmark::State& state)
{
    Feed(state, true);
}
BENCHMARK(BM_FeedMediaCompilationAndLayOut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
