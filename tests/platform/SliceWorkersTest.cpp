/*
 * Checks that a pool of helper threads splits a job into slices and covers each item exactly once,
 * whether the job is run at once or started and waited for. Atomic counters record the visits, and
 * the tests read them only after a call that must have finished the job. The work keeps references
 * to those counters, so they have to outlive the job.
 */
#include "platform/recorder/SliceWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using Platform::SliceWorkers;

namespace {

// Counts how often each item was handed out.
struct Visits {
    explicit Visits(uint32_t items) : counts(items) {}
    SliceWorkers::Work Work()
    {
        // The range excludes its end, so neighbouring slices share no item. The lambda holds a
        // pointer to this object, which must stay in place until the job is done.
        return [this](uint32_t first, uint32_t last) {
            for (uint32_t i = first; i < last; ++i)
                counts[i].fetch_add(1);
        };
    }
    bool EachOnce() const
    {
        for (const auto& c : counts)
            if (c.load() != 1)
                return false;
        return true;
    }
    std::vector<std::atomic<int>> counts;
};

} // namespace

TEST(SliceWorkers, EveryItemIsHandedOutOnceInEveryJob)
{
    struct Case {
        unsigned helpers;
        uint32_t items, slice;
    };
    // Covers uneven and extreme splits: 27 items by 4 leave a last slice of 3, 5 items fit inside
    // one slice of 16, and zero helpers leave the work to the caller. A slice size of 0 must still
    // reach all 17 items.
    const Case cases[] = {{3, 448, 16}, {3, 27, 4}, {2, 5, 16}, {1, 1000, 1}, {0, 64, 8}, {3, 0, 4}, {3, 17, 0}};
    for (const Case& c : cases) {
        SliceWorkers workers(c.helpers);
        // Reusing the same workers for 50 rounds shows up state left over from an earlier job.
        for (int job = 0; job < 50; ++job) {
            Visits run(c.items);
            workers.Run(c.items, c.slice, run.Work());
            ASSERT_TRUE(run.EachOnce()) << c.helpers << " helpers, " << c.items << " items, job " << job;
            // A started job is done once Wait returns.
            Visits started(c.items);
            workers.Start(c.items, c.slice, started.Work());
            workers.Wait();
            ASSERT_TRUE(started.EachOnce()) << c.helpers << " helpers, " << c.items << " items, job " << job;
        }
    }
}

TEST(SliceWorkers, ANewJobOrTheEndWaitsForTheStartedOne)
{
    // Declared outside the block so that the counters still exist while the destructor of the
    // workers finishes the last job.
    Visits first(4000), second(4000);
    {
        SliceWorkers workers(3);
        workers.Start(4000, 1, first.Work());
        workers.Run(4000, 7, second.Work());
        EXPECT_TRUE(first.EachOnce());
        EXPECT_TRUE(second.EachOnce());
        workers.Start(4000, 1, first.Work()); // left running: the destructor waits
    }
    // The first job and the one left running both used these counters, hence 2 for each item.
    for (const auto& c : first.counts)
        ASSERT_EQ(c.load(), 2);
}

// Waiting for a started job, the caller takes the slices left instead of
// sleeping: here the helper holds its slice until the caller has run one.
TEST(SliceWorkers, WaitTakesTheSlicesNoHelperHasTakenYet)
{
    SliceWorkers workers(1);
    std::atomic<bool> callerRanOne{false};
    std::atomic<int> onCaller{0};
    const auto caller = std::this_thread::get_id();
    workers.Start(2, 1, [&](uint32_t, uint32_t) {
        if (std::this_thread::get_id() == caller) {
            ++onCaller;
            callerRanOne = true;
            return;
        }
        // The wait is limited to 5000 sleeps of 1 ms, so a caller that takes no slice leads to a
        // failed check and not to a hang.
        for (int i = 0; i < 5000 && !callerRanOne; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // Must come before the scope ends: the flags captured by reference are destroyed before the
    // workers, which were declared first.
    workers.Wait();
    EXPECT_GE(onCaller.load(), 1);
}
