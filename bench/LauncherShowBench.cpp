// How long the launcher takes from nothing to a window on the screen
// (offscreen): the presenter reads the settings, the window builds its
// three views and menus, and is shown and painted. The aim is under 1 s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "launcher/qt/QtLauncherWindow.h"
#include "tools/framework/TextLookup.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtFormServices.h"

namespace {

void LauncherFirstShow(benchmark::State& state)
{
    const std::string folder = std::filesystem::temp_directory_path() / "korvane-launcher-bench";
    std::filesystem::create_directories(folder + "/config/Korvane/Korvane");
    // No update check: the benchmark stays off the network.
    std::ofstream(folder + "/config/Korvane/Korvane/korvane.ini") << "[Korvane]\nAutoUpdate=0\n";
    Quorvex::QtFormServiceSet set;
    Quorvex::FormServices services{set.messages, set.timers, set.workers, set.system, Quorvex::ProgramTexts(), {}};
    Quorvex::QtFormRunner forms;
    Launcher::ShellExtension shell(folder + "/data", folder + "/Brasko");
    for (auto _ : state) {
        Launcher::Tfrm_Main presenter(services, forms, {folder, folder + "/config"}, Launcher::StartProgramDetached);
        Launcher::QtLauncherWindow window(presenter, services, shell);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            state.SkipWithError("the window was not shown");
        window.grab();
        benchmark::DoNotOptimize(window.isVisible());
        window.hide();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(LauncherFirstShow)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
