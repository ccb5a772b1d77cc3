#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace RavIZA::Dialogs {

// Notices a disc arriving in or leaving drives by asking at a steady pace
// whether each holds one: the system sends a program no message for it.
// An arrival is reported once the drive had time to settle; a removal at
// once. The probe answers nothing while it cannot tell (a job holds a
// drive), which changes nothing. Runs on its own thread; stopping it waits
// at most for one probe.
class MediumWatch {
public:
    // A disc present or not, drive by drive.
    using Probe = std::function<std::optional<std::vector<bool>>()>;
    using Changed = std::function<void(bool arrived)>;
    struct Pace {
        std::chrono::milliseconds poll{1000};
        std::chrono::milliseconds settle{1000};
    };

    MediumWatch() = default;
    MediumWatch(const MediumWatch&) = delete;
    MediumWatch& operator=(const MediumWatch&) = delete;
    ~MediumWatch() { Stop(); }

    void Start(Probe probe, Changed changed, Pace pace);
    void Stop();

private:
    void Run(std::optional<std::vector<bool>> present, const Probe& probe, const Changed& changed, Pace pace);
    // Waits, or returns false at once when stopped.
    bool Wait(std::chrono::milliseconds time);

    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stopped = false;
    std::thread m_thread;
};

} // namespace RavIZA::Dialogs
