/*
 * Runs calls from other threads on the thread that built the dispatcher. Send queues a pointer to
 * a record on its own stack and sleeps; PumpUntil, on the owner thread, takes records off the
 * queue, runs them and marks them finished. One mutex guards the queue, the wake counter and the
 * closed flag, and one condition variable serves both directions, so notifications use notify_all.
 */
#include "tools/framework/EventDispatcher.h"

namespace Quorvex {

OwnerThreadDispatcher::OwnerThreadDispatcher() : m_owner(std::this_thread::get_id()) {}

OwnerThreadDispatcher::~OwnerThreadDispatcher()
{
    Close();
}

bool OwnerThreadDispatcher::Send(const std::function<void()>& call)
{
    if (IsOwnerThread()) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_closed)
                return false;
        }
        call();
        return true;
    }
    Pending pending{&call};
    std::unique_lock<std::mutex> guard(m_lock);
    if (m_closed)
        return false;
    m_queue.push_back(&pending);
    m_changed.notify_all();
    // The queue holds a pointer into this stack frame, so the wait must last until the record is
    // finished; returning sooner would leave it dangling.
    m_changed.wait(guard, [&] { return pending.finished; });
    return pending.ran;
}

void OwnerThreadDispatcher::Close()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_closed = true;
    // Only calls still queued are cancelled. One that PumpUntil has already taken off runs to its
    // end, and its sender gets true.
    for (Pending* pending : m_queue)
        pending->finished = true;
    m_queue.clear();
    m_changed.notify_all();
}

void OwnerThreadDispatcher::Wake()
{
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_wakes;
    m_changed.notify_all();
}

void OwnerThreadDispatcher::PumpUntil(const std::function<bool()>& done)
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        // Taken before done() is asked, so a Wake() in between is not lost.
        const unsigned wakes = m_wakes;
        guard.unlock();
        if (done())
            return;
        guard.lock();
        m_changed.wait(guard, [&] { return !m_queue.empty() || m_wakes != wakes; });
        while (!m_queue.empty()) {
            Pending* pending = m_queue.front();
            m_queue.pop_front();
            // The lock is released while the call runs, because the call may itself use Send, Wake
            // or Close, which take the same lock.
            guard.unlock();
            (*pending->call)();
            guard.lock();
            pending->ran = true;
            pending->finished = true;
            m_changed.notify_all();
        }
    }
}

void OwnerThreadDispatcher::RunWhilePumping(const std::function<void()>& work)
{
    std::mutex doneLock;
    bool finished = false;
    std::thread worker([&] {
        work();
        {
            std::lock_guard<std::mutex> guard(doneLock);
            finished = true;
        }
        Wake();
    });
    PumpUntil([&] {
        std::lock_guard<std::mutex> guard(doneLock);
        return finished;
    });
    worker.join();
}

} // namespace Quorvex
