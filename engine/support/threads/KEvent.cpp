/*
 * Keeps a flag and a list of conditions to wake when it is set. Waiters do not block here: they
 * block on a condition and test the flag with TryWait, so setting the event means changing the
 * flag first and notifying afterwards.
 */
#include "engine/support/threads/KEvent.h"

#include "engine/support/threads/KCondition.h"
#include "engine/support/threads/KLockGuard.h"

KEvent::KEvent(bool initiallySet, bool setOnDestroy) : m_state(initiallySet), m_setOnDestroy(setOnDestroy) {}

KEvent::~KEvent()
{
    if (m_setOnDestroy)
        ExchangeState(true);
}

void KEvent::Set()
{
    ExchangeState(true);
    // Must follow the state change: a woken waiter tests the state again and would go back to
    // sleep if it were still clear.
    NotifyWaiters();
}

void KEvent::Reset()
{
    ExchangeState(false);
}

bool KEvent::TryWait()
{
    KLockGuard guard(m_lock);
    return m_state;
}

void KEvent::AddWaiter(KCondition* condition)
{
    KLockGuard guard(m_lock);
    // Duplicates are kept, so a condition added twice is notified twice per Set.
    m_waiters.push_back(condition);
}

bool KEvent::ExchangeState(bool state)
{
    KLockGuard guard(m_lock);
    const bool previous = m_state;
    m_state = state;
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
        KLockGuard guard(m_lock);
        count = m_waiters.size();
        // Eight waiters still fit the local array; a ninth makes the vector copy the list.
        if (count <= inlineCount) {
            for (std::size_t i = 0; i < count; ++i)
                local[i] = m_waiters[i];
        } else {
            many = m_waiters;
            list = many.data();
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        list[i]->Notify();
}
