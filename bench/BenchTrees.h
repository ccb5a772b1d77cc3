#pragma once

// Source trees shared by the image build and read benchmarks, made once per
// run in a scratch folder removed at exit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

namespace fs = std::filesystem;

// A scratch folder removed at exit; with KORVANE_BENCH_TREES set, that
// folder instead, kept so that runs of one benchmark each (as peak memory
// needs) make the trees only once.
struct Scratch {
    Scratch()
    {
        if (const char* kept = std::getenv("KORVANE_BENCH_TREES")) {
            path = kept;
            keep = true;
            fs::create_directories(path);
            return;
        }
        std::string templ = (fs::temp_directory_path() / "korvane-bench-XXXXXX").string();
        if (mkdtemp(templ.data()))
            path = templ;
    }
    ~Scratch()
    {
        std::error_code ignored;
        // KORVANE_BENCH_KEEP_IMAGES keeps our last image too, to compare
        // the bytes of two builds of the engine.
        if (keep && std::getenv("KORVANE_BENCH_KEEP_IMAGES"))
            return;
        if (keep) {
            fs::remove(path / "ours.iso", ignored);
            fs::remove(path / "tool.iso", ignored);
        } else {
            fs::remove_all(path, ignored);
        }
    }
    fs::path path;
    bool keep = false;
};

inline Scratch& Work()
{
    static Scratch scratch;
    return scratch;
}

// Makes a tree once: built beside its place and moved there when whole.
inline fs::path MakeTree(const std::string& name, void (*fill)(const fs::path&))
{
    fs::path r = Work().path / name;
    if (!fs::exists(r)) {
        const fs::path partial = Work().path / (name + ".partial");
        std::error_code ignored;
        fs::remove_all(partial, ignored);
        fill(partial);
        fs::rename(partial, r);
        // Let write-back of the new tree finish before anything is timed.
        sync();
    }
    return r;
}

inline void WriteSmallFile(const fs::path& p, std::size_t size)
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
inline const fs::path& WideTree()
{
    static const fs::path root = MakeTree("wide", [](const fs::path& r) {
        for (int group = 0; group < 10; ++group)
            for (int folder = 0; folder < 100; ++folder) {
                const fs::path dir = r / ("group " + std::to_string(group)) / ("folder " + std::to_string(folder));
                fs::create_directories(dir);
                for (int file = 0; file < 100; ++file)
                    WriteSmallFile(dir / ("file " + std::to_string(file) + ".dat"),
                                   static_cast<std::size_t>(100 + (file * 37 + folder) % 3000));
            }
    });
    return root;
}

// Peak resident memory in MiB of this process, or of the largest child
// waited for. Run one benchmark per process (--benchmark_filter) so the
// figure belongs to it; /usr/bin/time -v around that process agrees.
inline double PeakMiB(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

inline double ChildCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// genisoimage's UDF bridge image of the wide tree, the outside figure the
// UDF benchmarks stand beside, with the tool's own CPU time. Its peak
// memory comes from /usr/bin/time -v on a run of this benchmark alone: a
// child forked from a large benchmark process reports the parent's pages.
inline void GenisoimageUdfOfWideTree(benchmark::State& state)
{
    const std::string source = WideTree().string();
    const std::string out = (Work().path / "tool.iso").string();
    const std::string line = "genisoimage -udf -o '" + out + "' '" + source + "' >/dev/null 2>&1";
    const double before = ChildCpuSeconds();
    for (auto _ : state)
        if (std::system(line.c_str()) != 0)
            state.SkipWithError("genisoimage failed");
    state.counters["tool_cpu_s"] = benchmark::Counter(ChildCpuSeconds() - before, benchmark::Counter::kAvgIterations);
}

} // namespace bench
