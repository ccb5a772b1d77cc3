#include "engine/support/KThread.h"

#include "engine/support/KClock.h"
#include "engine/support/KCondition.h"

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
        std::lock_guard<std::mutex> lock(waitLock_);
        started = started_;
        detached = detached_;
    }
    if (!started)
        return;
    if (OnOwnThread()) {
        // Deleted by its own thread (a self-deleting thread ends this way):
        // nobody will join it any more.
        std::lock_guard<std::mutex> lock(joinLock_);
        if (!detached && !joined_) {
            pthread_detach(pthread_self());
            joined_ = true;
        }
        return;
    }
    bool finished;
    {
        std::lock_guard<std::mutex> lock(waitLock_);
        finished = finished_;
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
    std::lock_guard<std::mutex> joinLock(joinLock_);
    {
        std::lock_guard<std::mutex> lock(waitLock_);
        if (started_ && (!finished_ || (!detached_ && !joined_)))
            return false;
        started_ = true;
        detached_ = attributes.IsDetached();
        finished_ = false;
        waitingOn_ = nullptr;
        stop_.store(false);
    }
    joined_ = false;
    if (pthread_create(&thread_, attributes.NativeHandle(), &KThread::ThreadEntry, this) != 0) {
        std::lock_guard<std::mutex> lock(waitLock_);
        started_ = false;
        return false;
    }
    return true;
}

void* KThread::ThreadEntry(void* arg)
{
    KThread* self = static_cast<KThread*>(arg);
    t_current = self;
    self->state_.store(Running);
    self->Run();
    self->state_.store(Idle);
    if (self->selfDelete_) {
        // Still marked as this thread's object, so the destructor knows it
        // runs on its own thread and waits for nothing.
        delete self;
    } else {
        std::lock_guard<std::mutex> lock(self->waitLock_);
        self->finished_ = true;
        self->wakeUp_.notify_all();
    }
    t_current = nullptr;
    return nullptr;
}

void KThread::Join()
{
    if (OnOwnThread())
        return;
    std::unique_lock<std::mutex> lock(waitLock_);
    if (!started_)
        return;
    if (detached_) {
        wakeUp_.wait(lock, [this] { return finished_; });
        return;
    }
    lock.unlock();
    std::lock_guard<std::mutex> joinLock(joinLock_);
    if (!joined_) {
        pthread_join(thread_, nullptr);
        joined_ = true;
    }
}

void KThread::Cancel()
{
    state_.store(Cancelled);
    for (;;) {
        std::unique_lock<std::mutex> lock(waitLock_);
        stop_.store(true);
        wakeUp_.notify_all();
        // The waiter holds the condition's mutex from registering until it
        // blocks, and takes waitLock_ inside it; so only try the mutex here
        // and come back until the waiter is really blocked.
        if (waitingOn_ == nullptr || waitingOn_->TryWakeAll())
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
    std::lock_guard<std::mutex> lock(waitLock_);
    if (stop_.load())
        return false;
    waitingOn_ = condition;
    return true;
}

void KThread::LeaveWait()
{
    std::lock_guard<std::mutex> lock(waitLock_);
    waitingOn_ = nullptr;
}

bool KThread::OnOwnThread() const
{
    return t_current == this;
}

void KThread::SleepUntil(std::int64_t deadline)
{
    std::unique_lock<std::mutex> lock(waitLock_);
    KClock::WaitUntil(deadline, [this, &lock](std::int64_t realMs) {
        if (stop_.load())
            return true;
        wakeUp_.wait_for(lock, std::chrono::milliseconds(realMs));
        return stop_.load();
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
