// The compilation document at the size of a large data disc: scanning a
// tree of 100,000 files in 1,000 folders into it (the adding dialog's
// scan), saving it as a ".vxcl" file and loading that file again, beside
// xmllint parsing the same file. Peak memory: run one benchmark per process
// (--benchmark_filter) and read its PeakMiB counter.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "bench/BenchForms.h"
#include "bench/BenchTrees.h"
#include "tools/framework/compilation/AddingDialog.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextLookup.h"

namespace {

using namespace Quorvex;
using bench::Quiet;

// The wide tree scanned into a compilation.
void Scan(CompilationState& compilation)
{
    static Quiet quiet;
    static TextLookup texts;
    static FormServices services{quiet, quiet, quiet, quiet, texts, {}};
    static TQuorvexSDK sdk;
    static TMainFormContract main(sdk, services);
    Tfrm_Adding adding(main, compilation, {bench::WideTree().string()});
    adding.Attach(quiet);
    adding.Shown();
    quiet.start->tick();
    while (quiet.step->Running())
        quiet.step->tick();
}

const std::string& SavedFile()
{
    static const std::string path = [] {
        CompilationState compilation;
        Scan(compilation);
        std::string file = (bench::Work().path / "wide.vxcl").string();
        std::string error;
        if (!compilation.Document().SaveToFile(file, error))
            std::abort();
        return file;
    }();
    return path;
}

void Finish(benchmark::State& state, std::int64_t entries)
{
    state.counters["Entries"] = static_cast<double>(entries);
    state.counters["PeakMiB"] = bench::PeakMiB(RUSAGE_SELF);
}

void BM_ScanTreeIntoCompilation(benchmark::State& state)
{
    bench::WideTree();
    std::int64_t entries = 0;
    for (auto _ : state) {
        CompilationState compilation;
        Scan(compilation);
        entries = compilation.Totals().files + compilation.Totals().folders;
        benchmark::DoNotOptimize(compilation.Root().ChildCount());
    }
    Finish(state, entries);
}
BENCHMARK(BM_ScanTreeIntoCompilation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SaveCompilation(benchmark::State& state)
{
    CompilationState compilation;
    Scan(compilation);
    const std::string file = (bench::Work().path / "save.vxcl").string();
    for (auto _ : state) {
        std::string error;
        if (!compilation.Document().SaveToFile(file, error))
            state.SkipWithError(error.c_str());
    }
    state.counters["MiB"] = static_cast<double>(std::filesystem::file_size(file)) / 1048576.0;
    Finish(state, compilation.Totals().files + compilation.Totals().folders);
}
BENCHMARK(BM_SaveCompilation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LoadCompilation(benchmark::State& state)
{
    const std::string& file = SavedFile();
    std::int64_t entries = 0;
    for (auto _ : state) {
        CompilationState compilation;
        std::string error;
        if (!compilation.Load(file, error))
            state.SkipWithError(error.c_str());
        entries = compilation.Totals().files + compilation.Totals().folders;
    }
    Finish(state, entries);
}
BENCHMARK(BM_LoadCompilation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The outside figure: xmllint reading the same file.
void BM_XmllintParsesTheFile(benchmark::State& state)
{
    const std::string command = "xmllint --noout '" + SavedFile() + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("xmllint failed");
    state.counters["PeakMiB"] = bench::PeakMiB(RUSAGE_CHILDREN);
}
BENCHMARK(BM_XmllintParsesTheFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
