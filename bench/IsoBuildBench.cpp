// Building whole ISO 9660 images (level 2, Joliet, Rock Ridge) of large
// trees, beside two outside image makers on the same trees.
//
// Peak memory is per process, so measure one benchmark per run, e.g.
//   KORVANE_BENCH_TREES=/tmp/trees /usr/bin/time -v
//       bench/bench_IsoBuildBench --benchmark_filter=ManyFolders_Ours
// and the same for ManyFolders_Genisoimage and ManyFolders_Xorriso; the
// peak_MiB counter gives the same figure from inside. Folder_Ours builds
// the folder KORVANE_BENCH_SOURCE names (bench/perf-table.sh's trees).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/filesys/FileSysImage.h"
#include "engine/filesys/iso/ISOBuilder.h"
#include "bench/BenchTrees.h"
#include "tests/testkit/IsoImageKit.h"

using namespace FileSys;
using namespace bench;
namespace fs = std::filesystem;

namespace {

// 70,000 folders (70 groups of a thousand), each holding one small file:
// the tree where the directory area, not the file data, is the bulk.
const fs::path& ManyFoldersTree()
{
    static const fs::path root = MakeTree("folders", [](const fs::path& r) {
        for (int group = 0; group < 70; ++group)
            for (int folder = 0; folder < 1000; ++folder) {
                const fs::path dir = r / ("group " + std::to_string(group)) / ("folder " + std::to_string(folder));
                fs::create_directories(dir);
                WriteSmallFile(dir / "note.txt", 100);
            }
    });
    return root;
}

// 20,000 empty files in one folder, names sharing their first eight
// characters.
const fs::path& SharedPrefixTree()
{
    static const fs::path root = MakeTree("prefix", [](const fs::path& r) {
        fs::create_directories(r);
        for (int i = 0; i < 20000; ++i)
            WriteSmallFile(r / ("samename_" + std::to_string(i) + ".txt"), 0);
    });
    return root;
}

ISOLib::ISOBuildSettings Settings(int level)
{
    ISOLib::ISOBuildSettings settings;
    settings.isoInfo.level = level;
    settings.joliet = true;
    settings.rockRidge = true;
    return settings;
}

void BuildImage(benchmark::State& state, const fs::path& source, int level)
{
    const std::string out = (Work().path / "ours.iso").string();
    for (auto _ : state) {
        std::unique_ptr<Directory> root = TreeFromHostFolder(source.string());
        ISOLib::ISOBuilder builder(*root, Settings(level));
        FileSysImage image;
        const std::uint32_t total = LayOutSession(builder, *root, image);
        std::string error;
        if (!WriteImageFile(image, total, out, error))
            state.SkipWithError(error.c_str());
    }
    state.counters["peak_MiB"] = PeakMiB(RUSAGE_SELF);
}

void RunTool(benchmark::State& state, const std::string& command, const fs::path& source)
{
    const std::string out = (Work().path / "tool.iso").string();
    const std::string line = command + " -o '" + out + "' '" + source.string() + "' >/dev/null 2>&1";
    const double before = ChildCpuSeconds();
    for (auto _ : state)
        if (std::system(line.c_str()) != 0)
            state.SkipWithError(("failed: " + command).c_str());
    // The tool's own processor time, comparable with ours on a busy machine.
    state.counters["tool_cpu_s"] = benchmark::Counter(ChildCpuSeconds() - before, benchmark::Counter::kAvgIterations);
    state.counters["peak_MiB"] = PeakMiB(RUSAGE_CHILDREN);
}

void BM_WideTree_Ours(benchmark::State& state)
{
    BuildImage(state, WideTree(), 2);
}

void BM_WideTree_Xorriso(benchmark::State& state)
{
    RunTool(state, "xorriso -as mkisofs -J -R", WideTree());
}

void BM_WideTree_Genisoimage(benchmark::State& state)
{
    RunTool(state, "genisoimage -J -R", WideTree());
}

void BM_ManyFolders_Ours(benchmark::State& state)
{
    BuildImage(state, ManyFoldersTree(), 2);
}

void BM_ManyFolders_Xorriso(benchmark::State& state)
{
    RunTool(state, "xorriso -as mkisofs -J -R", ManyFoldersTree());
}

void BM_ManyFolders_Genisoimage(benchmark::State& state)
{
    RunTool(state, "genisoimage -J -R", ManyFoldersTree());
}

void BM_Folder_Ours(benchmark::State& state)
{
    const char* source = std::getenv("KORVANE_BENCH_SOURCE");
    if (!source) {
        state.SkipWithError("set KORVANE_BENCH_SOURCE");
        return;
    }
    BuildImage(state, source, 2);
}

// The layout alone (names, records, tables), no file data: the part that
// must stay linear when 8.3 names clash.
void BM_SharedPrefix_OurLayout(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    std::unique_ptr<Directory> root = NewDirectory(FileTimes(), 0);
    for (int i = 0; i < 20000; ++i)
        root->AddChild(KString::Formatted("samename_%d.txt", i), NewFile(KString(), FileTimes(), 0, 0));
    for (auto _ : state) {
        ISOLib::ISOBuilder builder(*root, Settings(level));
        FileSysImage image;
        benchmark::DoNotOptimize(LayOutSession(builder, *root, image));
    }
}

void BM_SharedPrefix_Ours(benchmark::State& state)
{
    BuildImage(state, SharedPrefixTree(), 1);
}

void BM_SharedPrefix_Xorriso(benchmark::State& state)
{
    RunTool(state, "xorriso -as mkisofs -J -R", SharedPrefixTree());
}

void BM_SharedPrefix_Genisoimage(benchmark::State& state)
{
    RunTool(state, "genisoimage -J -R", SharedPrefixTree());
}

} // namespace

BENCHMARK(BM_WideTree_Ours)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WideTree_Xorriso)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WideTree_Genisoimage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ManyFolders_Ours)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ManyFolders_Xorriso)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ManyFolders_Genisoimage)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Folder_Ours)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SharedPrefix_OurLayout)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SharedPrefix_Ours)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SharedPrefix_Xorriso)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SharedPrefix_Genisoimage)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
