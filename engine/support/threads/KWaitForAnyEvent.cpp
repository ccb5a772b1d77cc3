/*
 * Turns waiting on several events into one loop: scan the events in order, block on the shared
 * condition, scan again. The timed and untimed forms differ only in the blocking step handed to
 * the loop.
 */
#include "engine/support/threads/KWaitForAnyEvent.h"

#include "engine/support/time/KClock.h"

namespace {

int FirstSet(std::span<KEvent* const> events)
{
    for (std::size_t i = 0; i < events.size(); ++i) {
        // The scan stops at the first success because TryWait may consume a semaphore unit; later
        // entries stay untouched.
        if (events[i]->TryWait())
            return static_cast<int>(i);
    }
    return -1;
}

// Holding the condition's mutex from the last try until the wait means a
// Set in between (which notifies under that mutex) cannot be missed.
template <class Block>
int WaitLoop(std::span<KEvent* const> events, KCondition& condition, Block&& block)
{
    condition.Lock();
    int index;
    for (;;) {
        index = FirstSet(events);
        if (index >= 0)
            break;
        if (!block()) {
            // After a time-out or cancel, an event set in the meantime still wins over -1.
            index = FirstSet(events);
            break;
        }
    }
    condition.Unlock();
    return index;
}

} // namespace

int KWaitForAnyEvent(std::span<KEvent* const> events, KCondition& condition)
{
    return WaitLoop(events, condition, [&condition] { return condition.Wait(); });
}

int KWaitForAnyEvent(std::initializer_list<KEvent*> events, KCondition& condition)
{
    return KWaitForAnyEvent(std::span<KEvent* const>(events.begin(), events.size()), condition);
}

int KWaitForAnyEvent(std::span<KEvent* const> events, KCondition& condition, std::uint32_t timeoutMs)
{
    // Fixed once, so wake-ups do not extend it: 100 ms from 5000 gives 5100, and a wake-up at 5060
    // leaves 40.
    const std::int64_t deadline = KClock::Now() + timeoutMs;
    return WaitLoop(events, condition, [&condition, deadline] { return condition.WaitUntil(deadline); });
}

int KWaitForAnyEvent(std::initializer_list<KEvent*> events, KCondition& condition, std::uint32_t timeoutMs)
{
    return KWaitForAnyEvent(std::span<KEvent* const>(events.begin(), events.size()), condition, timeoutMs);
}
