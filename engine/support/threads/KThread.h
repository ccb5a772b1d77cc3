#pragma once

#include "engine/support/threads/KThreadAttributes.h"
#include "engine/support/base/NonCopyableMix.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class KCondition;

// Base of every long-lived engine thread; the subclass supplies Run.
//
// Cancelling is cooperative: Cancel marks the thread (state 2), ends its
// KThread::Sleep and wakes any KCondition, KEvent, KSemaphore or KBarrier
// wait it is blocked in; those waits then report "nothing" to the caller,
// and Run must return soon after IsCancelRequested() turns true. Killing a
// thread in the middle of C++ code would leave locks held and destructors
// unrun.
class KThread : public NonCopyableMix {
public:
    enum State { Idle = 0, Running = 1, Cancelled = 2 };

    KThread();
    // A thread still running is cancelled and waited for: it must not
    // outlive the object it runs on. Subclasses whose Run uses their own
    // members should call Cancel and Join in their own destructor.
    virtual ~KThread();

    virtual void Run() = 0;

    // Starts the thread; false when it cannot be created, or when a thread
    // started earlier has not been joined (or, detached, has not ended).
    bool Start(const KThreadAttributes& attributes);
    bool Start();
    // Waits until the thread has ended; returns at once when none was
    // started or when called from the thread itself.
    void Join();
    // Never call it while holding the mutex of a condition the thread may
    // be waiting on (unless that mutex is recursive).
    void Cancel();

    int GetState() const { return m_state.load(); }
    bool IsCancelRequested() const { return m_stop.load(); }

    // The KThread the caller runs on, or null for other threads.
    static KThread* Current();
    // True when the calling thread is a KThread that was asked to stop.
    static bool CurrentCancelRequested();

    // Sleeps on the installed clock (KClock); a cancel ends it early.
    static void Sleep(std::uint32_t milliseconds);
    static void Yield();

protected:
    // The object deletes itself when its thread function ends. Its creator
    // must not touch it after a successful Start.
    void SetSelfDelete(bool value) { m_selfDelete = value; }

private:
    friend class KCondition;

    static void* ThreadEntry(void* self);
    // Registers the condition the calling thread is about to block on, so
    // Cancel can wake it; false when a cancel is already pending.
    bool EnterWait(KCondition* condition);
    void LeaveWait();
    void SleepUntil(std::int64_t deadline);
    bool OnOwnThread() const;

    bool m_selfDelete = false;
    pthread_t m_thread{};
    std::atomic<int> m_state{Idle};
    std::atomic<bool> m_stop{false};

    std::mutex m_waitLock;            // guards the fields below
    std::condition_variable m_wakeUp; // sleeps and the end of the thread
    KCondition* m_waitingOn = nullptr;
    bool m_started = false;
    bool m_detached = false;
    bool m_finished = false;

    std::mutex m_joinLock; // one joiner at a time
    bool m_joined = false;
};
