#pragma once

// A job for the engine object in tests: one step that runs until aborted,
// on a fake device.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/api/Orbisk.h"
#include "engine/drive/jobs/ThreadedJob.h"
#include "engine/drive/jobs/TaskList.h"
#include "tests/testkit/FakeDevice.h"

// A job step that runs until it is aborted.
class BlockingTask : public Projects::ITask {
public:
    explicit BlockingTask(std::function<void()> whileRunning = {}) : m_whileRunning(std::move(whileRunning)) {}
    int Run(DrvLib::MMDevice*) override
    {
        started = true;
        while (!aborted) {
            if (m_whileRunning)
                m_whileRunning();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return ErrAbortedByUser;
    }
    bool HasWrittenToMedium() override { return false; }
    std::uint64_t GetTotalBytes() override { return 0; }
    void Abort() override { aborted = true; }

    std::atomic<bool> started{false};
    std::atomic<bool> aborted{false};

private:
    std::function<void()> m_whileRunning;
};

// A job step that writes the medium at once, so that the job verifies.
class WritingTask : public Projects::ITask {
public:
    int Run(DrvLib::MMDevice*) override { return ErrNone; }
    bool HasWrittenToMedium() override { return true; }
    std::uint64_t GetTotalBytes() override { return 0; }
    void Abort() override {}
};

// A verification that runs until it is aborted. Its flags outlive it: the
// job deletes its verifier when its thread ends.
class BlockingVerifier : public Projects::IVerifier {
public:
    struct Flags {
        std::atomic<bool> started{false};
        std::atomic<bool> aborted{false};
    };
    explicit BlockingVerifier(std::shared_ptr<Flags> flags) : m_flags(std::move(flags)) {}
    bool Verify(DrvLib::MMDevice*) override
    {
        m_flags->started = true;
        while (!m_flags->aborted)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }
    void Abort() override { m_flags->aborted = true; }

private:
    std::shared_ptr<Flags> m_flags;
};

inline std::unique_ptr<IThreadedJob> MakeEngineJob(RavIZA::Orbisk& engine, std::unique_ptr<Projects::ITask> task)
{
    auto tasks = std::make_unique<TaskList>(false, false, &engine.Events());
    tasks->AddTask(std::move(task));
    return ThreadedJob::Create(&engine, std::make_unique<FakeDevice>("E:"), std::move(tasks), &engine.Events());
}

// Polls for up to a minute: a job that takes two seconds alone can take
// ten under ThreadSanitizer on a busy machine.
template <class Predicate>
bool WaitFor(Predicate done)
{
    for (int i = 0; i < 12000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}
