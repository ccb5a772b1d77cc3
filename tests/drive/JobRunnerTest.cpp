/*
 * Runs real threaded jobs with fake steps, verifier, engine and events, plus a logging drive on
 * the software recorder, and compares the order of what happened. They all write into one shared
 * JobLog, from the job's thread as well as the test's. A test builds a task list, starts the job
 * under the engine mutex, perhaps aborts it at a known point, and waits for the job to finish
 * before destroying it. Blocking steps and verifiers hold the job at that point until they are
 * woken. A last test checks the time estimates for closing and finalizing by plain calls.
 */
#include "engine/drive/jobs/ITask.h"
#include "engine/drive/jobs/IThreadedJobCallback.h"
#include "engine/drive/jobs/JobTimeEstimates.h"
#include "engine/drive/jobs/ThreadedJob.h"
#include "tests/drive/RecorderDeviceFixture.h"
#include "tests/testkit/FakeCallBacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using namespace DrvLib;

namespace {

// What happened, in order, across the job's thread and the test's.
class JobLog {
public:
    // Called while the engine mutex or a step's mutex is held, so it must take no lock but its
    // own; otherwise two threads could wait for each other.
    void Add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(entry);
        m_changed.notify_all();
    }
    // Waits (bounded, in case the job never gets there) for an entry.
    bool WaitFor(const std::string& entry)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition looks through all entries so far, so an entry logged before the call
        // counts too and no wakeup can be missed. After 20 seconds without it the result is false.
        // Entries must match whole, so "verify" does not match "verifying".
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] {
            return std::find(m_entries.begin(), m_entries.end(), entry) != m_entries.end();
        });
    }
    // Needed between jobs that share a log: an old "job finished" would satisfy the next WaitFor
    // at once.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }
    std::vector<std::string> Entries()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Returned as a copy, so the caller can compare it while the job's thread goes on adding.
        return m_entries;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_entries;
};

// The engine object's part: its mutex is held by the export that starts
// the job and by one that aborts it; the job's hooks take it too.
class FakeEngine : public IThreadedJobCallback {
public:
    explicit FakeEngine(JobLog& log) : m_log(log) {}
    // Blocks the job's thread until the starting export releases the mutex. For that reason a test
    // must never wait for a later log entry while it holds the mutex itself.
    void JobStarted(ThreadedJob*) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        m_log.Add("job started");
    }
    // As long as an export holds the mutex, the job cannot get past this hook, which keeps the job
    // object usable for that export.
    void JobFinished(ThreadedJob*) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        m_log.Add("job finished");
    }

    // Public, because the tests lock it themselves to play the part of an export.
    std::mutex mutex;

private:
    JobLog& m_log;
};

class LoggedEvents : public FakeCallBacks {
public:
    explicit LoggedEvents(JobLog& log) : m_log(log) {}
    void OnBurnDone(const KString& text) override
    {
        FakeCallBacks::OnBurnDone(text);
        // The text is quoted so that the empty text of a success stays visible as ''.
        m_log.Add("burn done '" + std::string(text.Utf8Str()) + "'");
    }

private:
    JobLog& m_log;
};

// A step that logs what is asked of it. A blocking one waits inside Run
// until it is aborted or released.
class LoggedStep : public Projects::IProgressTask {
public:
    // result is what Run returns unless an abort is honoured; writes decides whether the step
    // claims to have touched the medium.
    LoggedStep(JobLog& log, std::string name, int result, bool writes)
        : m_log(log), m_name(std::move(name)), m_result(result), m_writes(writes)
    {
    }
    // Shows when the task list lets go of its steps, which the expected orders place after "job
    // finished".
    ~LoggedStep() override { m_log.Add(m_name + " destroyed"); }

    int Run(MMDevice*) override
    {
        m_log.Add("run " + m_name);
        m_ran = true;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (blocks) {
            // Logged with m_mutex held. A test that sees this entry and calls Abort or Release has
            // to wait for the mutex, which becomes free only inside the wait, so the wakeup cannot
            // fall between the two.
            m_log.Add(m_name + " running");
            m_wake.wait(lock, [this] { return m_aborted || m_released; });
        }
        // 138 is the code whose text SetUp registers as the abort by the user. With honoursAbort
        // off the step returns its planned result, as if the abort had come too late.
        return m_aborted && honoursAbort ? 138 : m_result;
    }
    // True from the moment Run has been entered, whatever Run returns: a step planned as {142,
    // true} fails but still counts as having written.
    bool HasWrittenToMedium() override { return m_writes && m_ran; }
    std::uint64_t GetTotalBytes() override { return 2048; }
    void Abort() override
    {
        // Logged before the flag is set, so this entry comes ahead of anything the woken job
        // thread logs.
        m_log.Add("abort " + m_name);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_aborted = true;
        m_wake.notify_all();
    }
    // Lets a blocking step end with its planned result, without an abort and without a log entry.
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }
    void SetTaskProgress(TaskProgress*) override {}

    // Set these two before the job starts: Run reads them on the job's thread, and the test writes
    // them without a lock.
    bool blocks = false;
    bool honoursAbort = true;

private:
    JobLog& m_log;
    std::string m_name;
    int m_result;
    bool m_writes;
    bool m_ran = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_aborted = false;
    bool m_released = false;
};

// The counterpart of LoggedStep for the verification: it answers with a fixed verdict, or blocks
// until it is aborted.
class LoggedVerifier : public Projects::IVerifier {
public:
    LoggedVerifier(JobLog& log, bool verified) : m_log(log), m_verified(verified) {}
    ~LoggedVerifier() override { m_log.Add("verifier destroyed"); }

    bool Verify(MMDevice*) override
    {
        m_log.Add("verify");
        std::unique_lock<std::mutex> lock(m_mutex);
        if (blocks) {
            // As in LoggedStep::Run, the entry is made with the mutex held so that an abort sent
            // after it is not lost.
            m_log.Add("verifying");
            m_wake.wait(lock, [this] { return m_aborted; });
            // An aborted verification counts as failed whatever verdict was planned. There is no
            // release here, so a blocking verifier can be ended only by Abort.
            return false;
        }
        return m_verified;
    }
    void Abort() override
    {
        m_log.Add("abort verifier");
        std::lock_guard<std::mutex> lock(m_mutex);
        m_aborted = true;
        m_wake.notify_all();
    }

    // To be set before the job starts, like the flag of LoggedStep.
    bool blocks = false;

private:
    JobLog& m_log;
    bool m_verified;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_aborted = false;
};

// A drive on the software recorder that logs the job's device calls and
// what the recorder made of them.
class LoggedDevice : public TargetPhysicalDevice {
public:
    LoggedDevice(Platform::IScsiTarget& target, JobLog& log)
        : TargetPhysicalDevice(target, MakeDescriptor("E:", "KORVANE ", "SOFT RECORDER   ")), m_log(log)
    {
    }
    ~LoggedDevice() override { m_log.Add("device destroyed"); }

    int BeginExclusiveUse(TaskList& tasks) override
    {
        // The calls for exclusive use and locking are logged before they are passed on, so these
        // entries show the request and not its outcome.
        m_log.Add("begin exclusive use");
        return TargetPhysicalDevice::BeginExclusiveUse(tasks);
    }
    int EndExclusiveUse(TaskList& tasks) override
    {
        m_log.Add("end exclusive use");
        return TargetPhysicalDevice::EndExclusiveUse(tasks);
    }
    bool LockMedium(bool lock) override
    {
        m_log.Add(lock ? "lock" : "unlock");
        return TargetPhysicalDevice::LockMedium(lock);
    }
    bool LoadMedium(bool eject) override
    {
        // The recorder is asked first because its answer is part of the entry. An eject tried
        // while the medium is locked would read "eject refused" and break the expected order.
        const bool done = TargetPhysicalDevice::LoadMedium(eject);
        m_log.Add(std::string(eject ? "eject" : "load") + (done ? "" : " refused"));
        return done;
    }

private:
    JobLog& m_log;
};

// One planned step: the code its Run returns, and whether it reports having written to the medium.
struct StepPlan {
    int result;
    bool writes;
};

// Gives each test a loaded recorder, a shared log, and helpers that build, start and wind down one
// job.
class JobRunnerTest : public RecorderDeviceTest {
protected:
    void SetUp() override
    {
        Load(Platform::MediumKind::CdR);
        // The numbers are step results and the texts are what the job reports for them. 9999, used
        // in a case below, gets no text here and is expected to come out as the general error.
        m_events.texts[138] = u"Operation aborted by user";
        m_events.texts[142] = u"A write-error occured.";
    }

    // Steps are named from 1, so plan[0] becomes "step 1" while its pointer is m_steps[0]. The
    // pointers from the previous list are dropped on each call.
    std::unique_ptr<TaskList> MakeList(const std::vector<StepPlan>& plan, bool eject, bool verify,
                                       bool testWrite = false)
    {
        auto list = std::make_unique<TaskList>(eject, verify, &m_events);
        list->SetTestWriteFlag(testWrite);
        m_steps.clear();
        for (std::size_t i = 0; i < plan.size(); ++i) {
            auto step =
                std::make_unique<LoggedStep>(m_log, "step " + std::to_string(i + 1), plan[i].result, plan[i].writes);
            // The plain pointer is taken before the list becomes the owner. It is valid only while
            // that list lives, which after Start means until the job is destroyed.
            m_steps.push_back(step.get());
            list->AddTask(std::move(step));
        }
        return list;
    }

    // Like the steps, the verifier then belongs to the list, and m_verifier is only for setting it
    // up before the job starts.
    void AddVerifier(TaskList& list, bool verified)
    {
        auto owned = std::make_unique<LoggedVerifier>(m_log, verified);
        m_verifier = owned.get();
        list.SetVerifier(std::move(owned));
    }

    // Starts the job the way an export does: under the engine mutex. The
    // fixture keeps the job; the returned pointer serves for Abort.
    IThreadedJob* Start(std::unique_ptr<TaskList> list)
    {
        // Held until the function returns. The job's thread may already run, but it stops in
        // JobStarted, so no step begins before m_job is set.
        std::lock_guard<std::mutex> exportLock(m_engine.mutex);
        std::unique_ptr<IThreadedJob> job = ThreadedJob::Create(
            &m_engine, std::make_unique<LoggedDevice>(*m_recorder, m_log), std::move(list), &m_events);
        EXPECT_EQ(job->Start(), 0);
        m_job = std::move(job);
        return m_job.get();
    }

    // The job has ended and is destroyed as its owner does, which joins its
    // thread (the list's last object is gone then).
    void WaitUntilGone(const std::string& lastDestroyed)
    {
        ASSERT_TRUE(m_log.WaitFor("job finished"));
        // Must be called without the engine mutex: the destruction joins the thread, and a thread
        // still waiting in a hook for that mutex would never end.
        m_job.reset();
        ASSERT_TRUE(m_log.WaitFor(lastDestroyed));
    }

    // The log from the job's start up to and including "job finished".
    std::vector<std::string> JobEntries()
    {
        // Cuts off the destruction of steps and verifier, which comes after "job finished" and
        // differs with the number of steps.
        std::vector<std::string> entries = m_log.Entries();
        auto begin = std::find(entries.begin(), entries.end(), "begin exclusive use");
        auto end = std::find(entries.begin(), entries.end(), "job finished");
        // If either mark is missing, the whole log is returned, so that the failed comparison
        // shows how far the job got.
        if (begin == entries.end() || end == entries.end())
            return entries;
        return std::vector<std::string>(begin, end + 1);
    }

    // Whether the recorder's tray still holds a readable medium.
    bool MediumInDrive()
    {
        // Opens a second device on the same recorder, so the answer does not depend on the job's
        // own device, which is already destroyed.
        TargetPhysicalDevice probe(*m_recorder, MakeDescriptor("E:", "KORVANE ", "SOFT RECORDER   "));
        probe.TestUnitReady(0); // takes any pending unit attention
        return probe.TestUnitReady(0);
    }

    // Declared ahead of the members that refer to it, so it is destroyed after them. Steps,
    // verifier and device still log from their destructors while m_job goes.
    JobLog m_log;
    FakeEngine m_engine{m_log};
    LoggedEvents m_events{m_log};
    std::vector<LoggedStep*> m_steps;
    LoggedVerifier* m_verifier = nullptr;
    // Declared last: it goes first, joining a thread that still runs.
    std::unique_ptr<IThreadedJob> m_job;
};

} // namespace

TEST_F(JobRunnerTest, RunsStepsWithExclusiveUseLockVerifyAndEjectInOrder)
{
    auto list = MakeList({{0, true}, {0, false}}, /*eject*/ true, /*verify*/ true);
    AddVerifier(*list, true);
    Start(std::move(list));
    WaitUntilGone("verifier destroyed");

    // The job's start hook (which waits for the starting export to let go
    // of the engine mutex) comes before the steps; the result is reported
    // before verifying; the medium is unlocked before
    // the eject (the drive refuses to eject a locked medium).
    EXPECT_EQ(m_log.Entries(), (std::vector<std::string>{
                                   "begin exclusive use", "job started", "lock", "run step 1", "run step 2",
                                   "burn done ''", "unlock", "verify", "end exclusive use", "eject", "device destroyed",
                                   "job finished", "step 1 destroyed", "step 2 destroyed", "verifier destroyed"}));
    // Both steps succeeded and so did the verification, which is what lets the eject go ahead.
    EXPECT_FALSE(MediumInDrive());
}

// Each case runs a whole job and compares the log as well as the state of the tray.
TEST_F(JobRunnerTest, StepResultsDecideVerificationAndEject)
{
    struct Case {
        const char* name;
        std::vector<StepPlan> plan;
        bool eject, verify, testWrite;
        bool hasVerifier, verified;
        std::vector<std::string> expected; // between "lock" and "device destroyed"
        bool mediumLeft;
    };
    // What counts is whether a step has written, not only whether it succeeded. Where no step
    // wrote, the expected log goes straight from "unlock" to the device's destruction. With {142,
    // true} the failure is reported, yet verification and eject still follow. A verification that
    // ran and failed suppresses the eject.
    const Case cases[] = {
        {"no steps: nothing written, nothing verified or ejected",
         {},
         true,
         true,
         false,
         true,
         true,
         {"burn done ''", "unlock"},
         true},
        {"a failing first step ends the job",
         {{142, false}, {0, true}},
         true,
         true,
         false,
         true,
         true,
         {"run step 1", "burn done 'A write-error occured.'", "unlock"},
         true},
        {"test writing is never verified",
         {{0, true}},
         true,
         true,
         true,
         true,
         true,
         {"run step 1", "burn done ''", "unlock", "end exclusive use", "eject"},
         false},
        {"a failed verification keeps the medium in",
         {{0, true}},
         true,
         true,
         false,
         true,
         false,
         {"run step 1", "burn done ''", "unlock", "verify", "end exclusive use"},
         true},
        {"a step failing after writing is still verified",
         {{142, true}, {0, true}},
         true,
         true,
         false,
         true,
         true,
         {"run step 1", "burn done 'A write-error occured.'", "unlock", "verify", "end exclusive use", "eject"},
         false},
        {"no verify flag, no eject flag",
         {{0, true}},
         false,
         false,
         false,
         true,
         true,
         {"run step 1", "burn done ''", "unlock", "end exclusive use"},
         true},
        {"an unknown code is no success",
         {{9999, false}},
         false,
         false,
         false,
         false,
         true,
         {"run step 1", "burn done 'A general error occured.'", "unlock"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have ejected its medium, and SetUp loads one only before the first
        // case.
        Load(Platform::MediumKind::CdR);
        auto list = MakeList(c.plan, c.eject, c.verify, c.testWrite);
        if (c.hasVerifier)
            AddVerifier(*list, c.verified);
        Start(std::move(list));
        // With a verifier, its destruction is the last entry. Without one, the wait below is for
        // the last step instead, so that no late entry slips into the next case's log.
        WaitUntilGone(c.hasVerifier ? "verifier destroyed" : "job finished");
        if (!c.hasVerifier && !c.plan.empty()) {
            ASSERT_TRUE(m_log.WaitFor("step " + std::to_string(c.plan.size()) + " destroyed"));
        }

        // The entries up to "lock" and the last two are the same in all cases; the table holds
        // just the part in between.
        std::vector<std::string> expected = {"begin exclusive use", "job started", "lock"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.push_back("device destroyed");
        expected.push_back("job finished");
        EXPECT_EQ(JobEntries(), expected);
        EXPECT_EQ(MediumInDrive(), c.mediumLeft);
        m_log.Clear();
    }
}

TEST_F(JobRunnerTest, AbortEndsTheJobWithTheAbortResult)
{
    auto list = MakeList({{0, true}, {0, true}}, /*eject*/ true, /*verify*/ true);
    AddVerifier(*list, true);
    // The step now belongs to the list, but the job has not started, so its flag can still be set
    // through the kept pointer.
    m_steps[0]->blocks = true;
    IThreadedJob* job = Start(std::move(list));
    // Makes sure that the step is inside Run when the abort comes; an earlier abort would test
    // another path.
    ASSERT_TRUE(m_log.WaitFor("step 1 running"));
    {
        // An abort export holds the engine mutex, so the job cannot finish
        // (and destroy itself) under it.
        std::lock_guard<std::mutex> exportLock(m_engine.mutex);
        // Called with the engine mutex held, so Abort cannot wait for the job to end: the job
        // needs that same mutex in JobFinished.
        EXPECT_FALSE(job->Abort());
    }
    WaitUntilGone("verifier destroyed");

    // The aborted step's result ends the job; no verification and no eject
    // after an abort, and the second step never runs.
    EXPECT_EQ(JobEntries(),
              (std::vector<std::string>{"begin exclusive use", "job started", "lock", "run step 1", "step 1 running",
                                        "abort step 1", "burn done 'Operation aborted by user'", "unlock",
                                        "end exclusive use", "device destroyed", "job finished"}));
    // Step 1 counts as having written and the list asks for an eject, so only the abort accounts
    // for the medium staying in.
    EXPECT_TRUE(MediumInDrive());
}

TEST_F(JobRunnerTest, AbortedJobWithStepsLeftIsNoSuccess)
{
    // The running step finishes normally despite the abort; the steps
    // after it are skipped, which must not read as success.
    auto list = MakeList({{0, true}, {0, true}}, /*eject*/ false, /*verify*/ false);
    m_steps[0]->blocks = true;
    // Run now returns 0 after the abort, so the abort text can come only from the job itself
    // noticing that steps were left out.
    m_steps[0]->honoursAbort = false;
    IThreadedJob* job = Start(std::move(list));
    ASSERT_TRUE(m_log.WaitFor("step 1 running"));
    {
        std::lock_guard<std::mutex> exportLock(m_engine.mutex);
        job->Abort();
    }
    WaitUntilGone("step 2 destroyed");
    const std::vector<std::string> entries = JobEntries();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "run step 2"), 0);
    // Exactly one report is expected, and it carries the abort text although no step returned 138.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "burn done 'Operation aborted by user'"), 1);
}

TEST_F(JobRunnerTest, AbortDuringVerificationStopsTheVerifier)
{
    // The step fails after writing, so the verification still runs; an
    // abort then goes to the verifier, not to the finished step.
    auto list = MakeList({{142, true}}, /*eject*/ true, /*verify*/ true);
    AddVerifier(*list, true);
    m_verifier->blocks = true;
    IThreadedJob* job = Start(std::move(list));
    // Waits for the entry made inside the verifier's lock, not for "verify", so the verifier is
    // known to be blocking when the abort is sent.
    ASSERT_TRUE(m_log.WaitFor("verifying"));
    {
        std::lock_guard<std::mutex> exportLock(m_engine.mutex);
        // The verify flag remains set while the verification is running.
        EXPECT_TRUE(job->GetVerifyFlag());
        job->Abort();
    }
    WaitUntilGone("verifier destroyed");
    const std::vector<std::string> entries = JobEntries();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "abort verifier"), 1);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "abort step 1"), 0);
    // A verification that did not succeed keeps the medium in.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "eject"), 0);
    EXPECT_TRUE(MediumInDrive());
}

TEST_F(JobRunnerTest, VerifyFlagCanBeTurnedOffWhileTheStepsRun)
{
    auto list = MakeList({{0, true}}, /*eject*/ false, /*verify*/ true);
    AddVerifier(*list, true);
    m_steps[0]->blocks = true;
    IThreadedJob* job = Start(std::move(list));
    ASSERT_TRUE(m_log.WaitFor("step 1 running"));
    {
        std::lock_guard<std::mutex> exportLock(m_engine.mutex);
        // The flag has to be cleared before the step is released, because the job decides about
        // verifying once the steps are done. The list itself still asks for verification, so the
        // cleared flag alone must prevent it.
        job->SetVerifyFlag(false);
        m_steps[0]->Release();
    }
    WaitUntilGone("verifier destroyed");
    const std::vector<std::string> entries = JobEntries();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "verify"), 0);
    // Exclusive use is still ended, since the step wrote to the medium, even with the verification
    // left out.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "end exclusive use"), 1);
}

TEST_F(JobRunnerTest, CreateWithoutTaskListDestroysTheDevice)
{
    try {
        // The device has already been moved into the call when it throws, so it must be destroyed
        // there and not leak.
        ThreadedJob::Create(&m_engine, std::make_unique<LoggedDevice>(*m_recorder, m_log), nullptr, &m_events);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Null task list object");
    }
    // The only entry: no hook ran and the drive was not touched.
    EXPECT_EQ(m_log.Entries(), std::vector<std::string>{"device destroyed"});
    // The opposite case, a task list without a device, is refused with the same type of exception.
    EXPECT_THROW(ThreadedJob::Create(&m_engine, nullptr, std::make_unique<TaskList>(false, false), &m_events),
                 std::runtime_error);
}

TEST_F(JobRunnerTest, UnstartedJobStaysWithTheCaller)
{
    auto job = ThreadedJob::Create(&m_engine, std::make_unique<LoggedDevice>(*m_recorder, m_log),
                                   MakeList({{0, true}}, false, false), &m_events);
    // The job's flag is on although the list was made without verification, so the two are
    // separate settings. The cases above show that verification needs both of them on.
    EXPECT_TRUE(job->GetVerifyFlag());
    job.reset();
    // Neither hook is called and exclusive use never begins. The device goes before the list and
    // its steps, in the same order as after a finished job.
    EXPECT_EQ(m_log.Entries(), (std::vector<std::string>{"device destroyed", "step 1 destroyed"}));
}

// Speeds are in kB per second: 7056 is 40 times the CD rate of 176.4, and 240 seconds at 1x
// divided by 40 gives 6.
TEST(JobTimeEstimatesTest, CloseAndFinalizeSeconds)
{
    EXPECT_EQ(EstimateCloseSessionSeconds(7056), 6);  // 40x CD
    EXPECT_EQ(EstimateCloseSessionSeconds(1764), 24); // 10x
    EXPECT_EQ(EstimateCloseSessionSeconds(0), 240);   // unknown speed counts as 1x

    struct Case {
        uint8_t medium;
        uint64_t bytes;
        bool longClose;
        uint32_t speed;
        int32_t seconds;
    };
    const uint64_t kGB = 1024ull * 1024 * 1024;
    // DVD rows work in KB and drop fractions. For 600 MB at 2770, 1228800 - 614400 leaves 614400
    // KB to pad; divided by 1385 that is 443, and at double speed 221. With 5 GB nothing is left
    // to pad, so the minimum of 90 applies, and 90 / 4 gives 22.
    const Case cases[] = {
        {MediumType::CDR, 0, false, 7056, 4},                                  // 180 / 40
        {MediumType::CDRW, 0, true, 7056, 9},                                  // 360 / 40
        {MediumType::DVDR, 2 * kGB, false, 1385, 90},                          // more than the pad written: the minimum
        {MediumType::DVDR, 0, false, 1385, 887},                               // 1228800 / 1385
        {MediumType::DVDRWSequential, 600ull * 1024 * 1024, false, 2770, 221}, // (1228800 - 614400) / 1385 / 2
        {MediumType::DVDR, 5 * kGB, false, 5540, 22},                          // 90 / 4
        {MediumType::DVDPlusR, 0, false, 1385, 0},
        {MediumType::DVDRWRestrictedOverwrite, 0, false, 1385, 0},
        {MediumType::BDR, 10 * kGB, false, 8990, 10},
        {MediumType::Unknown, 0, false, 1385, 0},
        {MediumType::HDDVDR, 0, false, 1385, 0},
    };
    // The rows have no names, so medium and byte count are printed on failure to tell which one it
    // was.
    for (const Case& c : cases) {
        EXPECT_EQ(EstimateFinalizeSeconds(c.medium, c.bytes, c.longClose, c.speed), c.seconds)
            << int(c.medium) << " " << c.bytes;
    }
}
