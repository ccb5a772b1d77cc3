#include "engine/support/threads/KCondition.h"

#include "engine/support/time/KClock.h"
#include "engine/support/threads/KThread.h"

#include <time.h>

#include <algorithm>

KCondition::KCondition(int mutexKind, bool noBroadcastOnDestroy)
    : m_mutex(mutexKind), m_noBroadcastOnDestroy(noBroadcastOnDestroy)
{
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    // Timed waits count in monotonic time, like KClock.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&m_cond, &attributes);
    pthread_condattr_destroy(&attributes);
}

KCondition::~KCondition()
{
    if (!m_noBroadcastOnDestroy)
        pthread_cond_broadcast(&m_cond);
    pthread_cond_destroy(&m_cond);
}

void KCondition::Notify()
{
    m_mutex.Lock();
    pthread_cond_broadcast(&m_cond);
    m_mutex.Unlock();
}

bool KCondition::TryWakeAll()
{
    if (!m_mutex.TryLock())
        return false;
    pthread_cond_broadcast(&m_cond);
    m_mutex.Unlock();
    return true;
}

bool KCondition::Wait()
{
    KThread* self = KThread::Current();
    if (self && !self->EnterWait(this))
        return false;
    pthread_cond_wait(&m_cond, m_mutex.NativeHandle());
    if (!self)
        return true;
    self->LeaveWait();
    return !self->IsCancelRequested();
}

bool KCondition::WaitUntil(std::int64_t deadline)
{
    KThread* self = KThread::Current();
    if (self && !self->EnterWait(this))
        return false;
    // One block of at most one poll slice: a signal that races with the
    // slice's time-out may be reported as a time-out, so the caller must
    // look at its predicate after every slice, not only after a signal.
    {
        KClock::WaiterCount counted;
        IClock& clock = KClock::Current();
        const std::int64_t remaining = deadline - clock.Now();
        if (remaining > 0)
            BlockReal(std::min(remaining, clock.PollInterval()));
    }
    const bool inTime = deadline - KClock::Now() > 0;
    if (!self)
        return inTime;
    self->LeaveWait();
    return inTime && !self->IsCancelRequested();
}

void KCondition::BlockReal(std::int64_t realMs)
{
    constexpr std::int64_t longest = 24LL * 3600 * 1000;
    if (realMs > longest)
        realMs = longest;
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    at.tv_sec += static_cast<time_t>(realMs / 1000);
    at.tv_nsec += static_cast<long>(realMs % 1000) * 1000000L;
    if (at.tv_nsec >= 1000000000L) {
        at.tv_sec += 1;
        at.tv_nsec -= 1000000000L;
    }
    pthread_cond_timedwait(&m_cond, m_mutex.NativeHandle(), &at);
}
