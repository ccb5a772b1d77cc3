/*
 * Splits a job into numbered slices that the helper threads and the caller claim from one atomic
 * counter. Start publishes the job under the mutex and wakes the helpers; Wait claims what is
 * left, then sleeps until no helper is inside the job. The job's fields change only between jobs,
 * which is why TakeSlices may read them without the lock.
 */
#include "platform/recorder/SliceWorkers.h"

#include <algorithm>

namespace Platform {

SliceWorkers::SliceWorkers(unsigned helpers) : m_helperCount(helpers) {}

SliceWorkers::~SliceWorkers()
{
    Wait();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& helper : m_helpers)
        helper.join();
}

void SliceWorkers::StartHelpers()
{
    m_helpers.reserve(m_helperCount);
    for (unsigned i = 0; i < m_helperCount; ++i)
        m_helpers.emplace_back([this] { HelperLoop(); });
}

void SliceWorkers::Run(uint32_t items, uint32_t sliceItems, Work work)
{
    Wait();
    if (items <= std::max<uint32_t>(sliceItems, 1) || m_helperCount == 0) {
        if (items != 0)
            work(0, items);
        return;
    }
    Start(items, sliceItems, std::move(work));
    TakeSlices();
    Wait();
}

void SliceWorkers::Start(uint32_t items, uint32_t sliceItems, Work work)
{
    Wait();
    if (m_helperCount == 0) {
        if (items != 0)
            work(0, items);
        return;
    }
    if (m_helpers.empty())
        StartHelpers();
    {
        std::lock_guard lock(m_mutex);
        m_work = std::move(work);
        m_items = items;
        m_sliceItems = std::max<uint32_t>(sliceItems, 1);
        m_nextSlice.store(0, std::memory_order_relaxed);
        m_running = true;
        ++m_generation;
    }
    m_wake.notify_all();
}

void SliceWorkers::Wait()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_running)
            return;
    }
    // Rather than sleep, the waiting thread takes the slices no helper has
    // taken yet (only this thread starts jobs, so the job stays this one).
    TakeSlices();
    std::unique_lock lock(m_mutex);
    // Every slice is taken once the counter passes the end; helpers that
    // took one may still be inside it.
    m_finished.wait(lock, [this] { return m_busyHelpers == 0 && SlicesTaken(); });
    m_work = nullptr;
    m_running = false;
}

bool SliceWorkers::SlicesTaken() const
{
    // With 100 items in slices of 32, slices 0 to 3 begin at 0, 32, 64 and 96, so a counter of 4
    // gives 128 and passes the end. The product is 64-bit so that it cannot wrap.
    return uint64_t(m_nextSlice.load(std::memory_order_relaxed)) * m_sliceItems >= m_items;
}

void SliceWorkers::TakeSlices()
{
    for (;;) {
        const uint32_t slice = m_nextSlice.fetch_add(1, std::memory_order_relaxed);
        const uint64_t first = uint64_t(slice) * m_sliceItems;
        if (first >= m_items)
            return;
        m_work(uint32_t(first), uint32_t(std::min<uint64_t>(first + m_sliceItems, m_items)));
    }
}

void SliceWorkers::HelperLoop()
{
    uint64_t seen = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // m_running stays true until Wait clears it, so without `seen` a helper that ran out of
        // slices would enter the same job again at once. One that wakes after the job has ended
        // finds m_running false and sleeps on.
        m_wake.wait(lock, [&] { return m_stopping || (m_generation != seen && m_running); });
        if (m_stopping)
            return;
        seen = m_generation;
        // Counted under the lock before a slice is taken, so Wait cannot clear m_work while this
        // helper may still call it.
        ++m_busyHelpers;
        lock.unlock();
        TakeSlices();
        lock.lock();
        if (--m_busyHelpers == 0)
            m_finished.notify_all();
    }
}

} // namespace Platform
