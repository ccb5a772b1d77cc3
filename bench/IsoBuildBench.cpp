// Building whole ISO 9660 images (level 2, Joliet, Rock Ridge) of large
// trees, beside two outside image makers on the same trees.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/filesys/FileSysImage.h"
#include "engine/filesys/iso/ISOBuilder.h"
#include "tests/testkit/IsoImageKit.h"

using namespace FileSys;
namespace fs = std::filesystem;

namespace {

// A scratch folder removed at exit.
struct Scratch {
    Scratch()
    {
        std::string templ = (fs::temp_directory_path() / "korvane-isobench-XXXXXX").string();
        if (mkdtemp(templ.data()))
            path = templ;
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

Scratch& Work()
{
    static Scratch scratch;
    return scratch;
}

void WriteSmallFile(const fs::path& p, std::size_t size)
{
    static const std::string bytes(4096, 'k');
    const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        if (write(fd, bytes.data(), size) < 0)
            std::perror("write");
        close(fd);
    }
}

// 100,000 small files in 1,000 folders (ten groups of a hundred).
const fs::path& WideTree()
{
    static const fs::path root = [] {
        const fs::path r = Work().path / "wide";
        for (int group = 0; group < 10; ++group)
            for (int folder = 0; folder < 100; ++folder) {
                const fs::path dir = r / ("group " + std::to_string(group)) / ("folder " + std::to_string(folder));
                fs::create_directories(dir);
                for (int file = 0; file < 100; ++file)
                    WriteSmallFile(dir / ("file " + std::to_string(file) + ".dat"),
                                   static_cast<std::size_t>(100 + (file * 37 + folder) % 3000));
            }
        // Let write-back of the new tree finish before anything is timed.
        sync();
        return r;
    }();
    return root;
}

// 20,000 empty files in one folder, names sharing their first eight
// characters.
const fs::path& SharedPrefixTree()
{
    static const fs::path root = [] {
        const fs::path r = Work().path / "prefix";
        fs::create_directories(r);
        for (int i = 0; i < 20000; ++i)
            WriteSmallFile(r / ("samename_" + std::to_string(i) + ".txt"), 0);
        sync();
        return r;
    }();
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
}

double ChildCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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
    state.counters["tool_cpu_s"] =
        benchmark::Counter(ChildCpuSeconds() - before, benchmark::Counter::kAvgIterations);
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
BENCHMARK(BM_SharedPrefix_OurLayout)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SharedPrefix_Ours)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SharedPrefix_Xorriso)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SharedPrefix_Genisoimage)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
