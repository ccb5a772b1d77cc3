// The ISO data project end to end: a host tree added and prepared (100,000
// files in 1,000 folders), and a 4 GiB tree burned to the engine's image
// device on tmpfs, beside two outside image makers and a plain `cat` of
// the same files into one file, in the same run.
//
// Peak memory is per process: run one benchmark per process, e.g.
//   KORVANE_BENCH_TREES=/dev/shm/trees /usr/bin/time -v
//       bench/bench_ISOProjectBench --benchmark_filter=Prepare_Wide
// KORVANE_BENCH_BURN_MIB sets the burned tree's size (default 4096); it is
// cut to what tmpfs and memory can hold twice (tree and image).
#include <benchmark/benchmark.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "bench/BenchTrees.h"
#include "engine/drive/jobs/TaskList.h"
#include "engine/drive/image/ImageDeviceFactory.h"
#include "engine/projects/iso/ISOProject.h"

using namespace bench;
namespace fs = std::filesystem;

namespace {

// Removes the benchmark's tmpfs folder at exit.
struct TmpfsCleanup {
    fs::path folder;
    ~TmpfsCleanup()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

fs::path Tmpfs()
{
    static const fs::path folder = [] {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path f = base / ("korvane-burn-" + std::to_string(::getpid()));
        fs::create_directories(f);
        return f;
    }();
    // Made after the path, so gone before it.
    static const TmpfsCleanup cleanup{folder};
    return folder;
}

std::uint64_t AvailableMemoryBytes()
{
    std::ifstream info("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (info >> key >> kib >> unit)
        if (key == "MemAvailable:")
            return kib * 1024;
    return 0;
}

// The burned tree's size: asked for, or as much as tmpfs and memory hold
// for the tree, one image and a margin.
std::uint64_t BurnTreeBytes()
{
    std::uint64_t want = 4096;
    if (const char* asked = std::getenv("KORVANE_BENCH_BURN_MIB"))
        want = std::strtoull(asked, nullptr, 10);
    want <<= 20;
    struct statvfs fsInfo {};
    statvfs(Tmpfs().c_str(), &fsInfo);
    const std::uint64_t tmpfsFree = std::uint64_t(fsInfo.f_bavail) * fsInfo.f_frsize;
    const std::uint64_t room = std::min(tmpfsFree, AvailableMemoryBytes());
    const std::uint64_t margin = 2ull << 30;
    if (room < margin + 2 * want)
        want = room > margin ? (room - margin) / 2 / (64u << 20) * (64u << 20) : (64u << 20);
    return want;
}

// Files of 64 MiB and a few small ones, in a few folders, of bytes that do
// not repeat within a file.
const fs::path& BurnTree()
{
    static const fs::path root = [] {
        fs::path r = Tmpfs() / "tree";
        const std::uint64_t total = BurnTreeBytes();
        std::fprintf(stderr, "burn tree: %llu MiB on %s\n", static_cast<unsigned long long>(total >> 20),
                     Tmpfs().c_str());
        std::mt19937_64 random(42);
        std::vector<std::uint64_t> block((8u << 20) / 8);
        std::uint64_t written = 0;
        for (int n = 0; written < total; ++n) {
            const fs::path dir = r / ("part " + std::to_string(n / 16));
            fs::create_directories(dir);
            std::ofstream out(dir / ("data " + std::to_string(n) + ".bin"), std::ios::binary);
            for (int i = 0; i < 8 && written < total; ++i) {
                for (auto& word : block)
                    word = random();
                out.write(reinterpret_cast<const char*>(block.data()), block.size() * 8);
                written += block.size() * 8;
            }
        }
        WriteSmallFile(r / "readme.txt", 1000);
        return r;
    }();
    return root;
}

std::unique_ptr<Projects::ISOProject> ProjectOf(const fs::path& tree)
{
    auto project = std::make_unique<Projects::ISOProject>(nullptr);
    project->SetDefaultOptions();
    // The record is plain data: start from the project's own options.
    Projects::ProjectOptions options;
    project->GetOptions(options);
    options.RockRidgeFileSystem = 1;
    options.EjectAfterBurn = 0;
    project->ApplyOptions(options);
    project->AddDir(KString(tree.c_str()), KString(), KString(), 0x7F, true, 0);
    return project;
}

std::unique_ptr<DrvLib::ImageDeviceBase> ImageDevice(const fs::path& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
    return DrvLib::CreateImageDevice(KString(path.c_str()), true, DrvLib::MediumType::DVDPlusRW, nullptr);
}

// The host adds the tree and prepares it for the image device.
void BM_Prepare_Wide_AddAndPrepare(benchmark::State& state)
{
    const fs::path& tree = WideTree();
    for (auto _ : state) {
        auto project = ProjectOf(tree);
        auto device = ImageDevice(Tmpfs() / "prepare.iso");
        if (project->Prepare(device.get()) != 0)
            state.SkipWithError("prepare failed");
    }
    state.counters["peak_MiB"] = PeakMiB(RUSAGE_SELF);
}

// Prepare alone, the tree already added.
void BM_Prepare_Wide_LayoutOnly(benchmark::State& state)
{
    const fs::path& tree = WideTree();
    auto project = ProjectOf(tree);
    auto device = ImageDevice(Tmpfs() / "prepare.iso");
    for (auto _ : state)
        if (project->Prepare(device.get()) != 0)
            state.SkipWithError("prepare failed");
    state.counters["peak_MiB"] = PeakMiB(RUSAGE_SELF);
}

void SetBytes(benchmark::State& state, const fs::path& image)
{
    std::error_code ec;
    const auto size = fs::file_size(image, ec);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (ec ? 0 : size)));
    fs::remove(image, ec);
}

void BM_Burn_Ours(benchmark::State& state)
{
    const fs::path& tree = BurnTree();
    const fs::path image = Tmpfs() / "ours.iso";
    for (auto _ : state) {
        auto project = ProjectOf(tree);
        auto device = ImageDevice(image);
        int result = project->Prepare(device.get());
        std::unique_ptr<TaskList> tasks;
        if (result == 0)
            result = project->CreateBurnTasks(device.get(), tasks);
        for (std::size_t i = 0; result == 0 && i < tasks->GetTaskCount(); ++i)
            result = tasks->GetTask(i)->Run(device.get());
        device.reset();
        if (result != 0)
            state.SkipWithError(("burn failed: " + std::to_string(result)).c_str());
    }
    state.counters["peak_MiB"] = PeakMiB(RUSAGE_SELF);
    SetBytes(state, image);
}

void RunShell(benchmark::State& state, const std::string& line, const fs::path& image)
{
    const double before = ChildCpuSeconds();
    for (auto _ : state)
        if (std::system(line.c_str()) != 0)
            state.SkipWithError(("failed: " + line).c_str());
    state.counters["tool_cpu_s"] = benchmark::Counter(ChildCpuSeconds() - before, benchmark::Counter::kAvgIterations);
    state.counters["peak_MiB"] = PeakMiB(RUSAGE_CHILDREN);
    SetBytes(state, image);
}

void BM_Burn_Xorriso(benchmark::State& state)
{
    const fs::path image = Tmpfs() / "xorriso.iso";
    RunShell(state,
             "xorriso -as mkisofs -J -R -o '" + image.string() + "' '" + BurnTree().string() + "' >/dev/null 2>&1",
             image);
}

void BM_Burn_Genisoimage(benchmark::State& state)
{
    const fs::path image = Tmpfs() / "genisoimage.iso";
    RunShell(state,
             "genisoimage -quiet -J -R -o '" + image.string() + "' '" + BurnTree().string() + "' >/dev/null 2>&1",
             image);
}

// The floor: every file's bytes copied once into one file.
void BM_Burn_Cat(benchmark::State& state)
{
    const fs::path image = Tmpfs() / "cat.bin";
    RunShell(state,
             "find '" + BurnTree().string() + "' -type f -print0 | sort -z | xargs -0 cat > '" + image.string() + "'",
             image);
}

// The outside makers' own layout pass: sizes computed, nothing written.
void BM_Prepare_Wide_XorrisoPrintSize(benchmark::State& state)
{
    RunShell(state, "xorriso -as mkisofs -J -R -print-size '" + WideTree().string() + "' >/dev/null 2>&1",
             Tmpfs() / "none");
}

void BM_Prepare_Wide_GenisoimagePrintSize(benchmark::State& state)
{
    RunShell(state, "genisoimage -quiet -J -R -print-size '" + WideTree().string() + "' >/dev/null 2>&1",
             Tmpfs() / "none");
}

void BM_Prepare_Wide_Cat(benchmark::State& state)
{
    const fs::path image = Tmpfs() / "wide-cat.bin";
    RunShell(state,
             "find '" + WideTree().string() + "' -type f -print0 | sort -z | xargs -0 cat > '" + image.string() + "'",
             image);
}

} // namespace

BENCHMARK(BM_Prepare_Wide_XorrisoPrintSize)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Prepare_Wide_GenisoimagePrintSize)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Prepare_Wide_Cat)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Prepare_Wide_AddAndPrepare)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Prepare_Wide_LayoutOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// The first writer of gigabytes into tmpfs pays for the memory the system
// reclaims for them: the tools go first, the same for each, then ours.
BENCHMARK(BM_Burn_Cat)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Burn_Genisoimage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Burn_Xorriso)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Burn_Ours)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Burn_Cat)->Name("BM_Burn_Cat_again")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
