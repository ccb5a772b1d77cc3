// A Blu-ray project of a 20 GiB tree of sparse files burned onto an
// emulated BD-R, beside genisoimage's UDF image of the same tree and cat
// of its files. Set KORVANE_BENCH_TREES to a tmpfs folder (/dev/shm) so
// the source and the disc stay in memory: sparse sources and a disc that
// keeps zero blocks as holes take no room there. KORVANE_BLURAY_GIB
// changes the size. Run each benchmark alone under /usr/bin/time -v for
// its peak memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchTrees.h"
#include "engine/drive/jobs/TaskList.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/projects/bluray/BlurayProject.h"
#include "platform/recorder/SoftwareRecorder.h"
#include "tests/testkit/ScriptedCommandChannel.h"

using bench::Work;

namespace {

// All three benchmarks read one tree, made on first use, and report its nominal size per pass as
// the bytes processed, so their rates compare directly. The engine's pass goes from an empty
// project through AddDir, Prepare and CreateBurnTasks to running each task against a device on top
// of the software recorder. The two outside figures are plain shell commands over the same folder.
constexpr std::uint64_t kGiB = 1ull << 30;

std::uint64_t TreeGiB()
{
    // Text that is not a number reads as 0, which gives a tree without stream files.
    const char* size = std::getenv("KORVANE_BLURAY_GIB");
    return size ? std::strtoull(size, nullptr, 10) : 20;
}

// BDMV with one stream file per GiB and its clip information, all sparse.
const bench::fs::path& BlurayTree()
{
    // MakeTree takes a plain function pointer, so this lambda cannot capture anything and asks
    // TreeGiB itself. The folder it fills is the temporary one, renamed once complete.
    static const bench::fs::path root = bench::MakeTree("bluray", [](const bench::fs::path& r) {
        bench::fs::create_directories(r / "BDMV" / "STREAM");
        bench::fs::create_directories(r / "BDMV" / "CLIPINF");
        bench::WriteSmallFile(r / "BDMV" / "index.bdmv", 300);
        for (std::uint64_t i = 1; i <= TreeGiB(); ++i) {
            char name[16];
            // Stream and clip information share a five-digit stem: 1 becomes 00001.m2ts and
            // 00001.clpi.
            std::snprintf(name, sizeof name, "%05llu", static_cast<unsigned long long>(i));
            bench::WriteSmallFile(r / "BDMV" / "CLIPINF" / (std::string(name) + ".clpi"), 700);
            const int fd = open((r / "BDMV" / "STREAM" / (std::string(name) + ".m2ts")).c_str(),
                                O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                // Extending an empty file writes no data: it reads back as 1 GiB of zeros while a
                // file system with sparse files allocates no blocks for it.
                if (ftruncate(fd, static_cast<off_t>(kGiB)) != 0)
                    std::perror("ftruncate");
                close(fd);
            }
        }
    });
    return root;
}

void BM_Bluray_ProjectOntoEmulatedBdR(benchmark::State& state)
{
    const std::string source = BlurayTree().string();
    // Scratch deletes a file of this name at exit even from a kept folder, unless images are to be
    // kept, so the name has to match there.
    const std::string disc = (Work().path / "ours.iso").string();
    for (auto _ : state) {
        // Each pass starts without the image and state file of an earlier burn. A missing file is
        // no error for remove.
        std::filesystem::remove(disc);
        std::filesystem::remove(disc + ".state");
        Platform::RecorderConfig config;
        config.loadedMedium = Platform::MediumKind::BdR;
        config.writableMedia.push_back(Platform::MediumKind::BdR);
        config.backingFile = disc;
        std::string error;
        auto recorder = Platform::SoftwareRecorder::Create(config, error);
        if (!recorder) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Declared after the recorder it refers to, so it is destroyed first.
        TargetPhysicalDevice device(*recorder, MakeDescriptor("E:", "KORVANE ", "SOFT RECORDER   ", "1.00"));
        int code = 0;
        std::unique_ptr<Projects::IProject> project =
            Projects::CreateProjectByType(Projects::kProjectBluray, nullptr, &code);
        if (!project) {
            state.SkipWithError("no Blu-ray project");
            return;
        }
        project->SetDefaultOptions();
        if (project->AddDir(KString(source.c_str()), KString(), KString(u"*"), 0, true, 0) != 0) {
            state.SkipWithError("AddDir failed");
            return;
        }
        std::unique_ptr<TaskList> tasks;
        code = project->Prepare(&device);
        if (code == 0)
            code = project->CreateBurnTasks(&device, tasks);
        // Testing code first keeps tasks from being touched unless CreateBurnTasks succeeded, and
        // stops at the first task that fails, with its code kept for the message.
        for (std::size_t i = 0; code == 0 && i < tasks->GetTaskCount(); ++i)
            code = tasks->GetTask(i)->Run(&device);
        if (code != 0)
            state.SkipWithError(("burn failed: " + std::to_string(code)).c_str());
    }
    // Only the stream files are counted, 20 * 2^30 = 21,474,836,480 bytes a pass by default; the
    // small files are left out.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TreeGiB() * kGiB));
    state.counters["peak_MiB"] = bench::PeakMiB(RUSAGE_SELF);
}

void BM_Bluray_GenisoimageUdf(benchmark::State& state)
{
    // The tree is made while this command is put together, before timing starts. Writing to
    // /dev/null leaves out the cost of storing the image.
    const std::string line = "genisoimage -udf -o /dev/null '" + BlurayTree().string() + "' >/dev/null 2>&1";
    for (auto _ : state)
        if (std::system(line.c_str()) != 0)
            state.SkipWithError("genisoimage failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TreeGiB() * kGiB));
}

void BM_Bluray_CatOfTheFiles(benchmark::State& state)
{
    // The plus sign hands many files to each cat, so starting processes hardly counts and the
    // figure is close to the bare cost of reading.
    const std::string line = "find '" + BlurayTree().string() + "' -type f -exec cat {} + >/dev/null";
    for (auto _ : state)
        if (std::system(line.c_str()) != 0)
            state.SkipWithError("cat failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TreeGiB() * kGiB));
}

} // namespace

// One pass already moves the whole tree, so a single iteration is enough.
BENCHMARK(BM_Bluray_ProjectOntoEmulatedBdR)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Bluray_GenisoimageUdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Bluray_CatOfTheFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
