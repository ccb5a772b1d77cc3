// The UDF 2.01 project of one folder (KORVANE_BENCH_SOURCE) added, prepared
// and burned to the engine's image device as a BD-RE image
// (KORVANE_BENCH_IMAGE), once: the image-device path of bench/burn-bench.sh,
// which times it beside the library's and Tarnix's burns onto an emulated
// BD-R. The library's own image device stands for a CD, too small for the
// trees, so this path goes through the engine's classes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/drive/jobs/TaskList.h"
#include "engine/drive/image/ImageDeviceBase.h"
#include "engine/drive/image/ImageDeviceFactory.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/projects/udf/UDFProject.h"

namespace {

void BM_UdfProjectToImageDevice(benchmark::State& state)
{
    const char* source = std::getenv("KORVANE_BENCH_SOURCE");
    const char* image = std::getenv("KORVANE_BENCH_IMAGE");
    if (!source || !image) {
        state.SkipWithError("set KORVANE_BENCH_SOURCE and KORVANE_BENCH_IMAGE");
        return;
    }
    for (auto _ : state) {
        std::filesystem::remove(image);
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
        project->SetUDFOptions(options);
        // The folder itself in the root, as Tarnix and the C host add it.
        if (project->AddDir(KString(source), KString(), KString(u"*"), 0x7F, true, 2) != 0) {
            state.SkipWithError("AddDir failed");
            return;
        }
        auto device = DrvLib::CreateImageDevice(KString(image), true, DrvLib::MediumType::BDRE, nullptr);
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
    }
}

} // namespace

BENCHMARK(BM_UdfProjectToImageDevice)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
