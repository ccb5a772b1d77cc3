#pragma once

#include "engine/support/threads/KCriticalSection.h"
#include "engine/support/base/NonCopyableMix.h"

#include <pthread.h>

#include <cstdint>

// A condition variable with its own mutex, the meeting point of the
// threads that wait on events (KWaitForAnyEvent). Waits take the mutex
// held by the caller, as with any condition variable.
class KCondition : public NonCopyableMix {
public:
    // mutexKind: a KCriticalSection kind. Unless noBroadcastOnDestroy,
    // destruction wakes all waiters first.
    explicit KCondition(int mutexKind = KCriticalSection::Recursive, bool noBroadcastOnDestroy = false);
    ~KCondition();

    void Lock() { m_mutex.Lock(); }
    void Unlock() { m_mutex.Unlock(); }

    // Locks the mutex, wakes all waiters, unlocks.
    void Notify();
    // Blocks once (the mutex held by the caller). False when the calling
    // KThread was cancelled; callers re-check what they wait for either way.
    bool Wait();
    // Blocks once, at most until `deadline` (KClock milliseconds) and on a
    // manual clock only briefly; false once the deadline has passed or the
    // calling KThread was cancelled. Callers re-check after every return.
    bool WaitUntil(std::int64_t deadline);

private:
    friend class KThread;
    // Wakes all waiters when the mutex is free; false when it is held.
    bool TryWakeAll();
    void BlockReal(std::int64_t realMs);

    KCriticalSection m_mutex;
    bool m_noBroadcastOnDestroy;
    pthread_cond_t m_cond;
};
