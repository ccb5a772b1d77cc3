// Services of the tools' dialogs without a window, for benchmarks that
// run a dialog's presenter to its end.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/framework/compilation/AddingDialog.h"
#include "tools/framework/compilation/PrepareDialog.h"

namespace bench {

using namespace Quorvex;

// A system with no drives, volumes or desktop to reach.
struct NoSystem : ISystem {
    std::string AppDataFolder() override { return "/nonexistent"; }
    std::string HomeFolder() override { return "/"; }
    bool DismountVolume(char, bool) override { return false; }
    bool PowerOff() override { return false; }
    bool OpenWithDesktop(const std::string&) override { return false; }
    bool HasCDROMDrive() override { return false; }
    bool MayUseOpticalDrives() override { return false; }
};

// Services of a dialog without a window: the scan's timers run when fired.
struct Quiet : IMessageBoxes, ITimers, IWorkers, NoSystem, IAddingView, IPrepareView {
    struct Timer : ITimer {
        std::function<void()> tick;
        int interval = 0;
        bool running = false;
        void Start() override { running = true; }
        void Stop() override { running = false; }
        bool Running() const override { return running; }
    };
    MessageAnswer Show(const std::string&, MessageKind, MessageButtons) override { return MessageAnswer::Ok; }
    std::unique_ptr<ITimer> Create(int interval, bool, std::function<void()> onTick) override
    {
        auto timer = std::make_unique<Timer>();
        timer->tick = onTick;
        timer->interval = interval;
        (interval == 0 ? step : start) = timer.get();
        return timer;
    }
    std::unique_ptr<IWorker> Start(std::function<void()> work, std::function<void()> finished) override
    {
        work();
        finished();
        return nullptr;
    }
    void SetCaption(const std::string&) override {}
    void SetTexts(const std::vector<std::string>&, const std::string&) override {}
    void SetName(const std::string&) override {}
    void SetPath(const std::string&) override {}
    void SetFileCount(const std::string&) override {}
    void SetWarningCount(const std::string&) override {}
    ReplaceAnswer AskReplace(const std::string&) override { return raNo; }
    void SetCancelText(const std::string&) override {}
    void SetStatus(const std::string&) override {}
    void SetCancelEnabled(bool) override {}
    void Close() override {}
    // The adding dialog's start timer and its scan slices.
    Timer* start = nullptr;
    Timer* step = nullptr;
};

} // namespace bench
