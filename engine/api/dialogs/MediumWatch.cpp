/*
 * Polls the drives on a background thread and calls back when their state differs from the last
 * known one. Start takes the baseline on the caller's thread, then Run compares later answers with
 * it. Stop sets the flag under the lock, wakes the thread and joins it. The callback runs on the
 * watch thread, so it must not call Stop: the thread would join itself.
 */
#include "engine/api/dialogs/MediumWatch.h"

namespace RavIZA::Dialogs {

void MediumWatch::Start(Probe probe, Changed changed, Pace pace)
{
    Stop();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopped = false;
    }
    // What the drives hold when the watch begins is not a change.
    std::optional<std::vector<bool>> present = probe();
    m_thread = std::thread([this, present = std::move(present), probe = std::move(probe), changed = std::move(changed),
                            pace]() mutable { Run(present, probe, changed, pace); });
}

void MediumWatch::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopped = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool MediumWatch::Wait(std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return !m_wake.wait_for(guard, time, [this] { return m_stopped; });
}

void MediumWatch::Run(std::optional<std::vector<bool>> present, const Probe& probe, const Changed& changed, Pace pace)
{
    while (Wait(pace.poll)) {
        std::optional<std::vector<bool>> now = probe();
        if (!now)
            continue;
        // Without a first answer there is nothing to compare with, so this one becomes the
        // baseline and is not reported.
        if (!present) {
            present = std::move(now);
            continue;
        }
        if (*now == *present)
            continue;
        bool arrived = false;
        // One newly loaded drive is enough: {1,0} to {0,1} is an arrival although a disc also
        // left, {1,1} to {1,0} is a removal.
        for (std::size_t i = 0; i < now->size(); ++i)
            arrived = arrived || ((*now)[i] && (i >= present->size() || !(*present)[i]));
        present = std::move(now);
        if (arrived && !Wait(pace.settle))
            return;
        changed(arrived);
    }
}

} // namespace RavIZA::Dialogs
