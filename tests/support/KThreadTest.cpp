/*
 * Tests the thread wrapper and its locks, events, semaphore and barrier, above all how a cancel
 * request ends a blocked wait and who may destroy a thread object. Most bodies are lambdas run by
 * LambdaThread, which report through atomics declared before the thread so that they outlive it.
 * Flags polled with Yield bring the threads to a known point, and Join comes before the final
 * results are read. Where a failure would be a release that comes too early, a short sleep gives
 * it time to show.
 */
#include "engine/support/threads/KBarrier.h"
#include "engine/support/threads/KCondition.h"
#include "engine/support/threads/KCriticalSection.h"
#include "engine/support/threads/KEvent.h"
#include "engine/support/threads/KLockGuard.h"
#include "engine/support/time/KManualClock.h"
#include "engine/support/threads/KMutex.h"
#include "engine/support/threads/KRecursiveMutex.h"
#include "engine/support/threads/KSemaphore.h"
#include "engine/support/threads/KThread.h"
#include "engine/support/threads/KThreadAttributes.h"
#include "engine/support/threads/KWaitForAnyEvent.h"
#include "tests/testkit/LambdaThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <thread>

namespace {

// Records the state it saw while running and at its destruction. The
// records are static: nothing on the test's stack may be touched by a
// thread the test cannot join.
class SelfDeletingThread : public KThread {
public:
    // The thread deletes its own object, so an instance has to come from new and must not be
    // touched by its creator once started.
    SelfDeletingThread() { SetSelfDelete(true); }
    ~SelfDeletingThread() override
    {
        // Expected to read Idle: the state is changed before the object is deleted, while Current
        // still returns this thread.
        stateAtDestruction = GetState();
        destroyedOnOwnThread = KThread::Current() == this;
        // Set last, because the test polls this flag and then reads the other records.
        destroyed = true;
    }
    void Run() override { stateInRun = GetState(); }

    static inline std::atomic<int> stateInRun{-1};
    static inline std::atomic<int> stateAtDestruction{-1};
    static inline std::atomic<bool> destroyedOnOwnThread{false};
    static inline std::atomic<bool> destroyed{false};
};

TEST(KThreadTest, SelfDeletingThreadIsDestroyedByItsOwnThread)
{
    // The flag is static and would still be true if the test ran again in the same process.
    SelfDeletingThread::destroyed = false;
    KThreadAttributes attributes;
    ASSERT_EQ(attributes.SetDetached(1), 0);
    // The pointer is not kept, since the object may already be gone when Start returns.
    ASSERT_TRUE((new SelfDeletingThread)->Start(attributes));
    while (!SelfDeletingThread::destroyed)
        KThread::Yield();
    EXPECT_EQ(SelfDeletingThread::stateInRun, KThread::Running);
    EXPECT_EQ(SelfDeletingThread::stateAtDestruction, KThread::Idle);
    EXPECT_TRUE(SelfDeletingThread::destroyedOnOwnThread);
}

TEST(KThreadTest, DestroyingARunningThreadStopsItBeforeTheObjectGoes)
{
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> started{false};
    {
        LambdaThread worker([&](LambdaThread& self) {
            started = true;
            while (!self.IsCancelRequested())
                KThread::Yield();
            sawCancel = true;
        });
        ASSERT_TRUE(worker.Start());
        // Without this wait the scope could end before the body runs, and the test would not show
        // that a running thread is stopped.
        while (!started)
            KThread::Yield();
        EXPECT_EQ(worker.GetState(), KThread::Running);
    }
    // Nothing in the block cancels or joins explicitly, so this holds only if destruction asks the
    // body to stop and waits for it.
    EXPECT_TRUE(sawCancel);
}

TEST(KThreadTest, CancelWakesEveryKindOfWait)
{
    KManualClock clock; // never advanced: only the cancel can end a sleep
    KClockScope scope(clock);

    KCondition condition;
    KEvent never(false, false);
    // KWaitForAnyEvent blocks on the condition, so each event or semaphore is attached to it
    // before a wait begins.
    never.AddWaiter(&condition);
    KSemaphore empty(0, 4);
    empty.AddWaiter(&condition);
    KBarrier barrier(2);
    KCondition plain(KCriticalSection::Normal);

    // A cancelled wait reports -1. The sleep case expects 0 because its lambda returns that itself
    // once Sleep comes back.
    struct Case {
        const char* name;
        std::function<int()> wait; // returns what the wait reported
        int expected;
    } cases[] = {
        {"sleep",
         [] {
             KThread::Sleep(60000);
             return 0;
         },
         0},
        {"event", [&] { return KWaitForAnyEvent({&never}, condition); }, -1},
        {"semaphore", [&] { return KWaitForAnyEvent({&empty}, condition); }, -1},
        {"timed", [&] { return KWaitForAnyEvent({&never}, condition, 60000); }, -1},
        {"barrier", [&] { return barrier.Wait(); }, -1},
        {"condition",
         [&] {
             // The lock is held around Wait, and a zero result means the wait was cancelled. The
             // loop goes round on other wake-ups, and the lock is still held when it ends, hence
             // the Unlock.
             plain.Lock();
             while (plain.Wait()) {
             }
             plain.Unlock();
             return -1;
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case returns -2, so it marks a body that never stored a result.
        std::atomic<int> result{-2};
        std::atomic<bool> entered{false};
        LambdaThread waiter([&](LambdaThread&) {
            entered = true;
            result = c.wait();
        });
        ASSERT_TRUE(waiter.Start());
        while (!entered)
            KThread::Yield();
        // Give the waiter a moment to block; the cancel must work whether
        // or not it already has.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        waiter.Cancel();
        waiter.Join();
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(waiter.GetState(), KThread::Idle);
    }
    // The withdrawn barrier thread left the cycle whole for two others.
    std::atomic<int> other{-2};
    // If the cancelled wait were still counted, partner alone would fill the cycle of two, and the
    // wait below would block with nobody to complete it.
    LambdaThread partner([&](LambdaThread&) { other = barrier.Wait(); });
    ASSERT_TRUE(partner.Start());
    EXPECT_EQ(barrier.Wait(), 0);
    partner.Join();
    EXPECT_EQ(other, 0);
}

TEST(KThreadTest, CancelBeforeTheWaitBeginsIsNotLost)
{
    KCondition condition;
    KEvent never(false, false);
    never.AddWaiter(&condition);
    std::atomic<bool> go{false};
    std::atomic<int> result{-2};
    LambdaThread waiter([&](LambdaThread&) {
        // The loop ignores the cancel and go is set after it, so the request is already pending
        // when the wait begins. The event is never set, so a forgotten request would block for
        // good.
        while (!go)
            KThread::Yield();
        result = KWaitForAnyEvent({&never}, condition);
    });
    ASSERT_TRUE(waiter.Start());
    waiter.Cancel();
    go = true;
    waiter.Join();
    EXPECT_EQ(result, -1);
}

TEST(KThreadTest, JoinWaitsForTheEndAndAThreadCanBeStartedAgainAfterIt)
{
    std::atomic<int> runs{0};
    LambdaThread worker([&](LambdaThread&) { ++runs; });
    ASSERT_TRUE(worker.Start());
    worker.Join();
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(worker.Start());
    worker.Join();
    EXPECT_EQ(runs, 2);
}

TEST(KThreadTest, AStartedThreadCannotBeStartedTwice)
{
    std::atomic<bool> release{false};
    LambdaThread worker([&](LambdaThread&) {
        while (!release)
            KThread::Yield();
    });
    ASSERT_TRUE(worker.Start());
    // The body spins until release is set, so the thread is certainly still active at this second
    // Start.
    EXPECT_FALSE(worker.Start());
    release = true;
    worker.Join();
}

TEST(KThreadTest, AttributesRefuseOutOfRangePrioritiesAndOtherPolicies)
{
    KThreadAttributes attributes;
    EXPECT_EQ(attributes.GetPriority(), 0);
    EXPECT_FALSE(attributes.IsDetached());
    // The cases share one attributes object and their order matters: a refused value leaves the
    // previous one, so 16 after 15 still reads 15.
    struct Case {
        int priority;
        int result;
        int after;
    } cases[] = {{15, 0, 15}, {16, EINVAL, 15}, {-15, 0, -15}, {-16, EINVAL, -15}, {10, 0, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(attributes.SetPriority(c.priority), c.result) << c.priority;
        EXPECT_EQ(attributes.GetPriority(), c.after) << c.priority;
    }
    EXPECT_EQ(attributes.SetPolicy(0), 0);
    EXPECT_EQ(attributes.SetPolicy(1), EINVAL);
    EXPECT_EQ(attributes.SetPolicy(2), EINVAL);

    // Whatever the priority, the thread starts.
    std::atomic<bool> ran{false};
    LambdaThread worker([&](LambdaThread&) { ran = true; });
    // The priority is 10 here, left by the last case.
    ASSERT_TRUE(worker.Start(attributes));
    worker.Join();
    EXPECT_TRUE(ran);
}

TEST(KThreadTest, BarrierReleasesACycleOnlyWhenItIsFull)
{
    KBarrier barrier(3);
    std::atomic<int> passed{0};
    // Each thread passes the barrier twice, and the test's own thread is the third party of both
    // cycles.
    auto body = [&](LambdaThread&) {
        EXPECT_EQ(barrier.Wait(), 0);
        ++passed;
        EXPECT_EQ(barrier.Wait(), 0);
        ++passed;
    };
    LambdaThread a(body);
    LambdaThread b(body);
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Two of three have arrived at most, so nobody may have passed, however slowly the threads
    // started.
    EXPECT_EQ(passed, 0);
    EXPECT_EQ(barrier.Wait(), 0); // third of the first cycle
    while (passed < 2)
        KThread::Yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(passed, 2); // the second cycle waits for a third again
    EXPECT_EQ(barrier.Wait(), 0);
    a.Join();
    b.Join();
    EXPECT_EQ(passed, 4);
}

TEST(KThreadTest, LockKindsDecideReEntryAndTheGuardUnlocksOnThrow)
{
    KRecursiveMutex recursive;
    // The same thread may lock again, but each lock needs its own Unlock, hence two.
    recursive.Lock();
    EXPECT_TRUE(recursive.TryLock());
    recursive.Unlock();
    recursive.Unlock();

    KMutex normal;
    normal.Lock();
    // The plain mutex refuses its own holder as well, and TryLock reports that instead of
    // blocking.
    EXPECT_FALSE(normal.TryLock());
    normal.Unlock();

    try {
        KLockGuard guard(normal);
        throw std::runtime_error("step failed");
    } catch (const std::runtime_error&) {
    }
    // Succeeds only if the guard released the mutex while the exception left the block.
    EXPECT_TRUE(normal.TryLock());
    normal.Unlock();
}

} // namespace
