/*
 * Checks that sleeps and timed event waits follow a replaceable clock. The manual-clock tests
 * install a KManualClock through a KClockScope, start a thread that blocks, let AwaitWaiters
 * confirm that it waits, and only then advance the time. That order matters: time advanced too
 * early would not count towards the thread's deadline, and Join would hang. The last test checks
 * the rounding of the time left without any thread.
 */
#include "engine/support/time/KClock.h"
#include "engine/support/threads/KCondition.h"
#include "engine/support/threads/KEvent.h"
#include "engine/support/time/KManualClock.h"
#include "engine/support/threads/KThread.h"
#include "engine/support/threads/KWaitForAnyEvent.h"
#include "engine/support/time/WaitTime.h"
#include "tests/testkit/LambdaThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(KClockTest, RealClockIsMonotonicAndSleepTakesRealTime)
{
    const std::int64_t before = KClock::Now();
    const auto realBefore = std::chrono::steady_clock::now();
    KThread::Sleep(20);
    EXPECT_GE(KClock::Now() - before, 20);
    // Whole milliseconds at both ends: at least 19 ms of real time.
    EXPECT_GE(std::chrono::steady_clock::now() - realBefore, std::chrono::milliseconds(19));
}

TEST(KClockTest, ManualClockReleasesASleeperOnlyWhenItsTimeHasCome)
{
    KManualClock clock(1000);
    KClockScope scope(clock);
    EXPECT_EQ(KClock::Now(), 1000);

    std::atomic<bool> woke{false};
    std::atomic<std::int64_t> wokeAt{0};
    LambdaThread sleeper([&](LambdaThread&) {
        KThread::Sleep(5000);
        wokeAt = KClock::Now();
        woke = true;
    });
    ASSERT_TRUE(sleeper.Start());
    ASSERT_TRUE(KManualClock::AwaitWaiters(1));

    // The clock now stands at 5999, one millisecond short of the sleeper's deadline of 1000 + 5000
    // = 6000.
    clock.Advance(4999);
    // A sleeper that ignored the clock would have woken by now or never.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(woke);

    clock.Advance(1);
    sleeper.Join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(wokeAt, 6000);
}

TEST(KClockTest, TimedWaitOnEventsEndsWhenFakeTimePasses)
{
    KManualClock clock;
    KClockScope scope(clock);
    KCondition condition;
    KEvent event(false, false);
    event.AddWaiter(&condition);

    // -2 is neither a list index nor the timeout result -1, so a waiter that stored nothing is
    // noticed.
    std::atomic<int> result{-2};
    LambdaThread waiter([&](LambdaThread&) { result = KWaitForAnyEvent({&event}, condition, 5000); });
    const auto realStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(waiter.Start());
    ASSERT_TRUE(KManualClock::AwaitWaiters(1));
    clock.Advance(5000);
    waiter.Join();
    EXPECT_EQ(result, -1);
    // Five fake seconds must pass in under two real ones; a wait that ran on the real clock would
    // fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(2));
}

TEST(KClockTest, TimedWaitReturnsTheEventSetBeforeTheDeadline)
{
    KManualClock clock;
    KClockScope scope(clock);
    KCondition condition;
    KEvent first(false, false);
    KEvent second(false, false);
    first.AddWaiter(&condition);
    second.AddWaiter(&condition);

    std::atomic<int> result{-2};
    LambdaThread waiter([&](LambdaThread&) { result = KWaitForAnyEvent({&first, &second}, condition, 5000); });
    ASSERT_TRUE(waiter.Start());
    ASSERT_TRUE(KManualClock::AwaitWaiters(1));
    // 1000 ms remain, so only the event can end the wait; the result 1 is the place of second in
    // the list.
    clock.Advance(4000);
    second.Set();
    waiter.Join();
    EXPECT_EQ(result, 1);
}

// A poll or timed wait given the time left must not end before the
// deadline: a part of a millisecond left is a whole one to wait.
TEST(KClockTest, TimeLeftToADeadlineIsRoundedUpToWholeMilliseconds)
{
    using namespace std::chrono;
    const steady_clock::time_point now{seconds(1000)};
    const struct {
        steady_clock::duration left;
        std::int64_t ms;
    } cases[] = {
        {microseconds(399'900), 400}, {nanoseconds(1), 1}, {milliseconds(400), 400},
        {microseconds(400'001), 401}, {nanoseconds(0), 0}, {milliseconds(-5), 0},
    };
    // 399.9 ms gives 400 and a single nanosecond gives 1, while a deadline already passed gives 0
    // and not a negative wait.
    for (const auto& c : cases)
        EXPECT_EQ(MillisecondsUntil(now + c.left, now), c.ms) << duration_cast<nanoseconds>(c.left).count() << " ns";
}

} // namespace
