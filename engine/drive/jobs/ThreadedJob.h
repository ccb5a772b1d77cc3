// The job runner: a task list run on one device in a thread of its own.
// It lives in the device layer because its thread drives the device
// (exclusive use, medium lock, eject) between the steps.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "engine/support/jobs/IThreadedJob.h"
#include "engine/support/text/KString.h"
#include "engine/support/threads/KThread.h"
#include "engine/drive/jobs/TaskList.h"

class CallBacks;
class IThreadedJobCallback;

namespace DrvLib {
class MMDevice;
}

class ThreadedJob : public IThreadedJob, public KThread {
public:
    // Takes the device and the task list. Without a task list (or device)
    // it destroys what it got and throws std::runtime_error.
    static std::unique_ptr<IThreadedJob> Create(IThreadedJobCallback* callback,
                                                std::unique_ptr<DrvLib::MMDevice> device,
                                                std::unique_ptr<TaskList> tasks, CallBacks* events);
    ~ThreadedJob() override;

    // Starts the job's thread. The caller keeps the job; destroying it
    // waits for the thread's end.
    int Start() override;
    // Callable from any thread while the job exists.
    bool Abort() override;
    void SetVerifyFlag(bool verify) override;
    bool GetVerifyFlag() override;

    // The job's thread body.
    void Run() override;

private:
    ThreadedJob(IThreadedJobCallback* callback, std::unique_ptr<DrvLib::MMDevice> device,
                std::unique_ptr<TaskList> tasks, CallBacks* events);

    // Runs the steps from the current one; the result text (empty for
    // success) and whether any step changed the medium.
    KString RunSteps(bool& wroteMedium);
    KString ErrorText(int code) const;

    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_verify{true};
    CallBacks* m_events;
    IThreadedJobCallback* m_callback;
    std::unique_ptr<TaskList> m_tasks;
    // Only moves forward; the task count once no step runs any more.
    std::atomic<std::size_t> m_current{0};
    std::unique_ptr<DrvLib::MMDevice> m_device;
};
