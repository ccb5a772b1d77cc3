/*
 * Checks events and counting semaphores, polled with TryWait or waited for in lists with
 * KWaitForAnyEvent. A semaphore is also a KEvent, so both kinds fit in one list. Each event is
 * tied to the waiter's KCondition by AddWaiter before a thread waits on it. The last two tests run
 * a setter against a waiter to catch lost wake-ups and lost units.
 */
#include "engine/support/threads/KCondition.h"
#include "engine/support/threads/KEvent.h"
#include "engine/support/threads/KSemaphore.h"
#include "engine/support/threads/KWaitForAnyEvent.h"
#include "tests/testkit/LambdaThread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

TEST(KEventTest, ManualResetEventStaysSetUntilReset)
{
    KEvent event(true, false);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(event.TryWait());
    event.Reset();
    EXPECT_FALSE(event.TryWait());
    event.Set();
    EXPECT_TRUE(event.TryWait());
}

TEST(KEventTest, SemaphoreCountsUnitsUpToItsMaximum)
{
    KSemaphore semaphore(2, 3);
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_FALSE(semaphore.TryWait());
    EXPECT_TRUE(semaphore.Release(2));
    EXPECT_FALSE(semaphore.Release(2)); // 4 would exceed 3
    // The refused release added nothing: the count is still 2, so exactly one more unit fits.
    EXPECT_TRUE(semaphore.Release(1));
    // In 32 bits 3 + 0xFFFFFFFF wraps to 2, which a plain comparison of the sum with the maximum
    // would let through.
    EXPECT_FALSE(semaphore.Release(0xFFFFFFFFu)); // no wrap-around
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(semaphore.TryWait());
    EXPECT_FALSE(semaphore.TryWait());

    KSemaphore capped(5, 2); // the initial count is capped at the maximum
    EXPECT_TRUE(capped.TryWait());
    EXPECT_TRUE(capped.TryWait());
    EXPECT_FALSE(capped.TryWait());
}

TEST(KEventTest, WaitForAnyReturnsTheFirstSetEventInListOrder)
{
    KCondition condition;
    KEvent abort(false, true), data(false, true), end(false, true);
    KSemaphore units(0, 2);
    // The cast gives all list elements one type; without it the braced list has no common type to
    // deduce.
    for (KEvent* e : {&abort, &data, &end, static_cast<KEvent*>(&units)})
        e->AddWaiter(&condition);

    data.Set();
    end.Set();
    // Both data (1) and end (2) are set; the lower index wins.
    EXPECT_EQ(KWaitForAnyEvent({&abort, &data, &end}, condition), 1);
    abort.Set();
    EXPECT_EQ(KWaitForAnyEvent({&abort, &data, &end}, condition), 0);

    // A semaphore in the list gives up one unit per successful wait.
    ASSERT_TRUE(units.Release(2));
    EXPECT_EQ(KWaitForAnyEvent({&units, &end}, condition), 0);
    EXPECT_EQ(KWaitForAnyEvent({&units, &end}, condition), 0);
    EXPECT_EQ(KWaitForAnyEvent({&units, &end}, condition), 1);
}

// Two threads hand a token back and forth many times, each side setting the
// other's event just as it goes to wait; a lost wake-up hangs the test.
TEST(KEventTest, SetFromAnotherThreadAlwaysWakesTheWaiter)
{
    constexpr int rounds = 5000;
    KCondition pingCondition, pongCondition;
    KEvent ping(false, false), pong(false, false);
    ping.AddWaiter(&pingCondition);
    pong.AddWaiter(&pongCondition);

    LambdaThread other([&](LambdaThread&) {
        for (int i = 0; i < rounds; ++i) {
            ASSERT_EQ(KWaitForAnyEvent({&ping}, pingCondition), 0);
            // The reset must come before pong.Set: the main thread may set ping again as soon as
            // it sees pong, and a later reset would wipe out that signal and hang both sides.
            ping.Reset();
            pong.Set();
        }
    });
    ASSERT_TRUE(other.Start());
    for (int i = 0; i < rounds; ++i) {
        ping.Set();
        ASSERT_EQ(KWaitForAnyEvent({&pong}, pongCondition), 0);
        pong.Reset();
    }
    other.Join();
}

TEST(KEventTest, SemaphoreReleasedFromAnotherThreadWakesAWaiterPerUnit)
{
    constexpr int units = 2000;
    KCondition condition;
    KSemaphore semaphore(0, 8);
    semaphore.AddWaiter(&condition);
    std::atomic<int> taken{0};
    LambdaThread consumer([&](LambdaThread&) {
        for (int i = 0; i < units; ++i) {
            ASSERT_EQ(KWaitForAnyEvent({&semaphore}, condition), 0);
            ++taken;
        }
    });
    ASSERT_TRUE(consumer.Start());
    // With room for 8 units the producer can outrun the consumer; a refused release is not counted
    // and is tried again after a yield.
    for (int released = 0; released < units;) {
        if (semaphore.Release(1))
            ++released;
        else
            KThread::Yield();
    }
    consumer.Join();
    EXPECT_EQ(taken, units);
    EXPECT_FALSE(semaphore.TryWait());
}

} // namespace
