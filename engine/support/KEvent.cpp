/*
 * Keeps a flag that stays set until it is reset, and wakes the registered conditions when it is
 * set. Set changes the flag before it notifies, so a woken thread that checks it can see the new
 * state. Waiters are held as plain pointers and are not owned, so a condition must outlive any
 * later notification.
 */
#include "engine/support/KEvent.h"

#include "engine/support/KCondition.h"
#include "engine/support/KLockGuard.h"

KEvent::KEvent(bool initiallySet, bool setOnDestroy) : state_(initiallySet), setOnDestroy_(setOnDestroy) {}

KEvent::~KEvent()
{
    if (setOnDestroy_)
        ExchangeState(true);
}

void KEvent::Set()
{
    ExchangeState(true);
    NotifyWaiters();
}

void KEvent::Reset()
{
    ExchangeState(false);
}

bool KEvent::TryWait()
{
    KLockGuard guard(lock_);
    return state_;
}

void KEvent::AddWaiter(KCondition* condition)
{
    KLockGuard guard(lock_);
    waiters_.push_back(condition);
}

bool KEvent::ExchangeState(bool state)
{
    KLockGuard guard(lock_);
    const bool previous = state_;
    state_ = state;
    // The old state lets a caller act only on a change: KSemaphore::Release notifies just when the
    // flag was clear before.
    return previous;
}

void KEvent::NotifyWaiters()
{
    // Copied under the lock, notified outside it. Events have one or two
    // waiters, so no allocation on this hot path.
    constexpr std::size_t inlineCount = 8;
    KCondition* local[inlineCount];
    std::vector<KCondition*> many;
    KCondition* const* list = local;
    std::size_t count;
    {
        KLockGuard guard(lock_);
        count = waiters_.size();
        if (count <= inlineCount) {
            for (std::size_t i = 0; i < count; ++i)
                local[i] = waiters_[i];
        } else {
            // From the ninth waiter on, the copy moves to the heap.
            many = waiters_;
            list = many.data();
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        list[i]->Notify();
}
