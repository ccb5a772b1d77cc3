/*
 * Checks who owns the steps of a TaskList and how its TaskProgress turns byte counts into progress
 * events. Adding a write step creates a progress entry, Report sends an event for the current
 * entry, OnTaskDone adds the bytes of that entry to the done count, and NextTask moves on. Once
 * the last entry is done, finalising begins and the caller's own fraction is reported instead of
 * bytes. The fake callbacks collect the events, and their numbers are compared with sums worked
 * out by hand.
 */
#include "engine/drive/jobs/TaskList.h"
#include "engine/drive/jobs/TaskProgress.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/FakeTasks.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts its destruction in a counter that outlives it.
template <class Base>
class Counted : public Base {
public:
    explicit Counted(int& destroyed) : m_destroyed(destroyed) {}
    // The override compiles only if the base has a virtual destructor, which deleting through an
    // interface pointer requires.
    ~Counted() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

// The caller gets ownership, and keep receives a second, plain pointer, which stays valid only as
// long as the list holds the task.
std::unique_ptr<FakeWriteTask> WriteStep(std::uint64_t bytes, FakeWriteTask** keep)
{
    auto task = std::make_unique<FakeWriteTask>();
    task->totalBytes = bytes;
    *keep = task.get();
    return task;
}

} // namespace

TEST(TaskListTest, OwnsStepsAndVerifierAndKeepsOrder)
{
    int tasksDestroyed = 0;
    int verifiersDestroyed = 0;
    {
        TaskList list(false, true);
        auto first = std::make_unique<Counted<FakeTask>>(tasksDestroyed);
        auto front = std::make_unique<Counted<FakeTask>>(tasksDestroyed);
        Projects::ITask* firstRaw = first.get();
        Projects::ITask* frontRaw = front.get();
        list.AddTask(std::move(first));
        list.AddTaskFront(std::move(front));
        // A null step is ignored, so the count below stays at 2.
        list.AddTask(nullptr);
        ASSERT_EQ(list.GetTaskCount(), 2u);
        EXPECT_EQ(list.GetTask(0), frontRaw);
        EXPECT_EQ(list.GetTask(1), firstRaw);

        list.SetVerifier(std::make_unique<Counted<FakeVerifier>>(verifiersDestroyed));
        // This pointer is still owned by the list. Wrapping it in a second unique_ptr works only
        // because SetVerifier recognises its own object; a plain replacement would delete it and
        // keep a dangling pointer.
        Projects::IVerifier* held = list.GetVerifier();
        // Handing the held verifier in again must not destroy it.
        list.SetVerifier(std::unique_ptr<Projects::IVerifier>(held));
        EXPECT_EQ(verifiersDestroyed, 0);
        EXPECT_EQ(list.GetVerifier(), held);
        list.SetVerifier(std::make_unique<Counted<FakeVerifier>>(verifiersDestroyed));
        // A different verifier destroys the old one at once, not only when the list goes.
        EXPECT_EQ(verifiersDestroyed, 1);
    }
    EXPECT_EQ(tasksDestroyed, 2);
    EXPECT_EQ(verifiersDestroyed, 2);
}

TEST(TaskProgressTest, OnlyWriteStepsGetEntries)
{
    FakeCallBacks events;
    TaskList list(false, false, &events);
    FakeWriteTask* small = nullptr;
    FakeWriteTask* big = nullptr;
    auto plain = std::make_unique<FakeTask>();
    // These 5000 bytes must not show up in the total, which is 300 + 100 from the write steps
    // alone.
    plain->totalBytes = 5000;
    list.AddTask(std::move(plain));
    list.AddTask(WriteStep(100, &small));
    list.AddTaskFront(WriteStep(300, &big));

    TaskProgress& progress = list.GetProgress();
    // Adding a write step also gives it the list's progress object to report to.
    EXPECT_EQ(small->progress, &progress);
    EXPECT_EQ(big->progress, &progress);
    EXPECT_EQ(progress.GetEntryCount(), 2u);
    EXPECT_EQ(progress.GetTotalBytes(), 400u);

    // The front entry (300 bytes) is the current one.
    EXPECT_EQ(progress.Report(0.0f, 0.5f, 0.25f, 150.0), 0);
    // Completes the first of two entries, so 300 bytes are counted but finalising does not begin.
    progress.OnTaskDone(big);
    EXPECT_EQ(progress.GetDoneBytes(), 300u);
    EXPECT_EQ(events.finalizeCount, 0);
    // Only Report sends a progress event; OnTaskDone sent none.
    ASSERT_EQ(events.progress.size(), 1u);
    EXPECT_FLOAT_EQ(events.progress[0].done, 150.0f / 400.0f);
    EXPECT_FLOAT_EQ(events.progress[0].deviceBuffer, 0.5f);
    EXPECT_FLOAT_EQ(events.progress[0].cache, 0.25f);
    EXPECT_DOUBLE_EQ(events.progress[0].bytesDone, 150.0);
    EXPECT_DOUBLE_EQ(events.progress[0].bytesTotal, 400.0);
}

TEST(TaskProgressTest, ReportsBytesThenTheFinalizeFraction)
{
    FakeCallBacks events;
    TaskList list(false, false, &events);
    FakeWriteTask* first = nullptr;
    FakeWriteTask* last = nullptr;
    list.AddTask(WriteStep(100, &first));
    list.AddTask(WriteStep(300, &last));
    TaskProgress& progress = list.GetProgress();

    // The caller's 0.9 is ignored while bytes can be counted: 50 / 400 = 0.125.
    progress.Report(0.9f, 0, 0, 50.0); // 50 of 400
    progress.OnTaskDone(first);
    progress.Report(0.9f, 0, 0, 0.0); // first entry done, not the last: silent
    progress.NextTask();
    // The finished first entry counts in full: (100 + 150) / 400 = 0.625.
    progress.Report(0.9f, 0, 0, 150.0); // 100 + 150 of 400
    EXPECT_EQ(events.finalizeCount, 0);
    progress.OnTaskDone(last); // the last entry: finalising begins
    EXPECT_EQ(events.finalizeCount, 1);
    progress.Report(0.3f, 0, 0, 0.0); // now the caller's fraction counts

    ASSERT_EQ(events.progress.size(), 3u);
    EXPECT_FLOAT_EQ(events.progress[0].done, 0.125f);
    EXPECT_FLOAT_EQ(events.progress[1].done, 0.625f);
    EXPECT_FLOAT_EQ(events.progress[2].done, 0.3f);
    // The bytes come from the done count, although the caller passed 0.
    EXPECT_DOUBLE_EQ(events.progress[2].bytesDone, 400.0);
    EXPECT_EQ(progress.GetDoneBytes(), 400u);

    // A step moving past the last entry finds none: nothing is reported
    // or counted, nothing is read outside the entries.
    progress.NextTask();
    // The first call left the last entry, and this one goes a further step past the end.
    progress.NextTask();
    progress.Report(0.5f, 0, 0, 10.0);
    progress.OnTaskDone(last);
    EXPECT_EQ(events.progress.size(), 3u);
    EXPECT_EQ(events.finalizeCount, 1);
    // Counting the last step a second time would give 700.
    EXPECT_EQ(progress.GetDoneBytes(), 400u);
}

TEST(TaskProgressTest, EmptyTotalsAndMissingEvents)
{
    FakeCallBacks events;
    TaskList list(false, false, &events);
    FakeWriteTask* step = nullptr;
    // With a total of 0, dividing bytes by the total would give no usable value.
    list.AddTask(WriteStep(0, &step));
    // Nothing to count bytes against: the only entry takes the fraction.
    list.GetProgress().Report(0.7f, 0, 0, 0.0);
    ASSERT_EQ(events.progress.size(), 1u);
    EXPECT_FLOAT_EQ(events.progress[0].done, 0.7f);

    TaskList noEntries(false, false, &events);
    noEntries.GetProgress().Report(0.7f, 0, 0, 0.0);
    // The count is still 1 from the list above: a list without entries reports nothing.
    EXPECT_EQ(events.progress.size(), 1u);

    // No events object is passed, so Report has nobody to tell, yet OnTaskDone must still count
    // the bytes.
    TaskList silent(false, false);
    FakeWriteTask* quiet = nullptr;
    silent.AddTask(WriteStep(10, &quiet));
    silent.GetProgress().Report(0.1f, 0, 0, 5.0);
    silent.GetProgress().OnTaskDone(quiet);
    EXPECT_EQ(silent.GetProgress().GetDoneBytes(), 10u);
}
