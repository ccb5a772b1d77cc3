// A UDF 2.01 project of the 100,000-file tree prepared and burned to the
// image device, beside genisoimage's UDF bridge image of the same tree.
// Set KORVANE_BENCH_TREES to a tmpfs folder to keep the disc out of the
// figures; run each benchmark alone (--benchmark_filter) under
// /usr/bin/time -v for its peak memory.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchTrees.h"
#include "engine/drive/jobs/TaskList.h"
#include "engine/drive/image/ImageDeviceBase.h"
#include "engine/drive/image/ImageDeviceFactory.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/projects/udf/UDFProject.h"

using bench::Work;

namespace {

void BM_WideTree_Udf201Project_PrepareAndBurn(benchmark::State& state)
{
    const std::string source = bench::WideTree().string();
    const std::string out = (Work().path / "ours.iso").string();
    for (auto _ : state) {
        // An image file already there is opened as a finished disc to read,
        // not burned over: every pass starts without one.
        std::filesystem::remove(out);
        int error = 0;
        std::unique_ptr<Projects::IProject> made =
            Projects::CreateProjectByType(Projects::kProjectUDF, nullptr, &error);
        auto* project = dynamic_cast<Projects::UDFProject*>(made.get());
        if (!project) {
            state.SkipWithError("no UDF project");
            return;
        }
        project->SetDefaultOptions();
        Projects::UDFSettingsChange options;
        options.Version = 0x201;
        options.PartitionType = 0;
        project->SetUDFOptions(options);
        // A fresh image starts at block 0: no next writable address to ask.
        Projects::ProjectOptions start;
        project->GetOptions(start);
        start.AutoErase = 1;
        project->ApplyOptions(start);
        if (project->AddDir(KString(source.c_str()), KString(), KString(u"*"), 0, true, 0) != 0) {
            state.SkipWithError("AddDir failed");
            return;
        }
        auto device = DrvLib::CreateImageDevice(KString(out.c_str()), true, DrvLib::MediumType::DVDPlusRW, nullptr);
        std::unique_ptr<TaskList> tasks;
        const int prepared = project->Prepare(device.get());
        const int built = prepared ? prepared : project->CreateBurnTasks(device.get(), tasks);
        if (built != 0) {
            state.SkipWithError(("prepare failed: " + std::to_string(built)).c_str());
            return;
        }
        for (std::size_t i = 0; i < tasks->GetTaskCount(); ++i)
            if (const int code = tasks->GetTask(i)->Run(device.get()))
                state.SkipWithError(("burn failed: " + std::to_string(code)).c_str());
        tasks.reset();
        device.reset();
    }
    state.counters["peak_MiB"] = bench::PeakMiB(RUSAGE_SELF);
}

void BM_WideTree_GenisoimageUdf(benchmark::State& state)
{
    bench::GenisoimageUdfOfWideTree(state);
}

} // namespace

BENCHMARK(BM_WideTree_Udf201Project_PrepareAndBurn)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WideTree_GenisoimageUdf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
