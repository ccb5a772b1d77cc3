#include "engine/support/threads/KSemaphore.h"

#include "engine/support/threads/KLockGuard.h"

#include <algorithm>

KSemaphore::KSemaphore(std::uint32_t initial, std::uint32_t maximum)
    : KEvent(false, true), m_count(std::min(initial, maximum)), m_maximum(maximum)
{
    ExchangeState(m_count != 0);
}

bool KSemaphore::Release(std::uint32_t n)
{
    bool wake = false;
    {
        KLockGuard guard(m_countLock);
        if (std::uint64_t(m_count) + n > m_maximum)
            return false;
        m_count += n;
        if (m_count != 0)
            wake = !ExchangeState(true);
    }
    // Waiters hold their condition's mutex while they take the count lock,
    // so the conditions are notified only after the count lock is released.
    if (wake)
        NotifyWaiters();
    return true;
}

bool KSemaphore::TryWait()
{
    KLockGuard guard(m_countLock);
    if (m_count == 0)
        return KEvent::TryWait();
    if (--m_count == 0)
        ExchangeState(false);
    return true;
}
