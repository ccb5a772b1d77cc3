#include "engine/support/KSemaphore.h"

#include "engine/support/KLockGuard.h"

#include <algorithm>

KSemaphore::KSemaphore(std::uint32_t initial, std::uint32_t maximum)
    : KEvent(false, true), count_(std::min(initial, maximum)), maximum_(maximum)
{
    ExchangeState(count_ != 0);
}

bool KSemaphore::Release(std::uint32_t n)
{
    bool wake = false;
    {
        KLockGuard guard(countLock_);
        if (std::uint64_t(count_) + n > maximum_)
            return false;
        count_ += n;
        if (count_ != 0)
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
    KLockGuard guard(countLock_);
    if (count_ == 0)
        return KEvent::TryWait();
    if (--count_ == 0)
        ExchangeState(false);
    return true;
}
