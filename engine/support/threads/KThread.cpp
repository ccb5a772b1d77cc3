#include "engine/support/threads/KThread.h"

#include "engine/support/time/KClock.h"
#include "engine/support/threads/KCondition.h"

#include <sched.h>

#include <chrono>
#include <thread>

namespace {
thread_local KThread* t_current = nullptr;
}

KThread::KThread() = default;

KThread::~KThread()
{
    bool started;
    bool detached;
    {
        std::lock_guard<std::mutex> lock(m_waitLock);
        started = m_started;
        detached = m_detached;
    }
    if (!started)
        return;
    if (OnOwnThread()) {
        // Deleted by its own thread (a self-deleting thread ends this way):
        // nobody will join it any more.
        std::lock_guard<std::mutex> lock(m_joinLock);
        if (!detached && !m_joined) {
            pthread_detach(pthread_self());
            m_joined = true;
        }
        return;
    }
    bool finished;
    {
        std::lock_guard<std::mutex> lock(m_waitLock);
        finished = m_finished;
    }
    if (!finished)
        Cancel();
    Join();
}

bool KThread::Start()
{
    KThreadAttributes attributes;
    return Start(attributes);
}

bool KThread::Start(const KThreadAttributes& attributes)
{
    // Held across the creation so that the handle is stored before anyone
    // (a joiner, or a self-deleting thread's own destructor) can use it.
    std::lock_guard<std::mutex> joinLock(m_joinLock);
    {
        std::lock_guard<std::mutex> lock(m_waitLock);
        if (m_started && (!m_finished || (!m_detached && !m_joined)))
            return false;
        m_started = true;
        m_detached = attributes.IsDetached();
        m_finished = false;
        m_waitingOn = nullptr;
        m_stop.store(false);
    }
    m_joined = false;
    if (pthread_create(&m_thread, attributes.NativeHandle(), &KThread::ThreadEntry, this) != 0) {
        std::lock_guard<std::mutex> lock(m_waitLock);
        m_started = false;
        return false;
    }
    return true;
}

void* KThread::ThreadEntry(void* arg)
{
    KThread* self = static_cast<KThread*>(arg);
    t_current = self;
    self->m_state.store(Running);
    self->Run();
    self->m_state.store(Idle);
    if (self->m_selfDelete) {
        // Still marked as this thread's object, so the destructor knows it
        // runs on its own thread and waits for nothing.
        delete self;
    } else {
        std::lock_guard<std::mutex> lock(self->m_waitLock);
        self->m_finished = true;
        self->m_wakeUp.notify_all();
    }
    t_current = nullptr;
    return nullptr;
}

void KThread::Join()
{
    if (OnOwnThread())
        return;
    std::unique_lock<std::mutex> lock(m_waitLock);
    if (!m_started)
        return;
    if (m_detached) {
        m_wakeUp.wait(lock, [this] { return m_finished; });
        return;
    }
    lock.unlock();
    std::lock_guard<std::mutex> joinLock(m_joinLock);
    if (!m_joined) {
        pthread_join(m_thread, nullptr);
        m_joined = true;
    }
}

void KThread::Cancel()
{
    m_state.store(Cancelled);
    for (;;) {
        std::unique_lock<std::mutex> lock(m_waitLock);
        m_stop.store(true);
        m_wakeUp.notify_all();
        // The waiter holds the condition's mutex from registering until it
        // blocks, and takes m_waitLock inside it; so only try the mutex here
        // and come back until the waiter is really blocked.
        if (m_waitingOn == nullptr || m_waitingOn->TryWakeAll())
            return;
        lock.unlock();
        sched_yield();
    }
}

KThread* KThread::Current()
{
    return t_current;
}

bool KThread::CurrentCancelRequested()
{
    return t_current != nullptr && t_current->IsCancelRequested();
}

bool KThread::EnterWait(KCondition* condition)
{
    std::lock_guard<std::mutex> lock(m_waitLock);
    if (m_stop.load())
        return false;
    m_waitingOn = condition;
    return true;
}

void KThread::LeaveWait()
{
    std::lock_guard<std::mutex> lock(m_waitLock);
    m_waitingOn = nullptr;
}

bool KThread::OnOwnThread() const
{
    return t_current == this;
}

void KThread::SleepUntil(std::int64_t deadline)
{
    std::unique_lock<std::mutex> lock(m_waitLock);
    KClock::WaitUntil(deadline, [this, &lock](std::int64_t realMs) {
        if (m_stop.load())
            return true;
        m_wakeUp.wait_for(lock, std::chrono::milliseconds(realMs));
        return m_stop.load();
    });
}

void KThread::Sleep(std::uint32_t milliseconds)
{
    if (milliseconds == 0) {
        Yield();
        return;
    }
    const std::int64_t deadline = KClock::Now() + milliseconds;
    if (KThread* self = t_current) {
        self->SleepUntil(deadline);
        return;
    }
    KClock::WaitUntil(deadline, [](std::int64_t realMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(realMs));
        return false;
    });
}

void KThread::Yield()
{
    sched_yield();
}
