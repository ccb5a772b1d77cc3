#pragma once

#include <cstdint>

class TaskProgress;

namespace DrvLib {
class MMDevice;
}

namespace Projects {

// One step of a job, owned by the job's task list.
class ITask {
public:
    virtual ~ITask() = default;

    // 0 on success, else an engine error code (the abort result after
    // Abort).
    virtual int Run(DrvLib::MMDevice* device) = 0;
    // True once the step has changed the medium.
    virtual bool HasWrittenToMedium() = 0;
    // Bytes the step writes.
    virtual std::uint64_t GetTotalBytes() = 0;
    // Asks a running Run to end.
    virtual void Abort() = 0;
};

// A step that reports to the job's progress aggregator (the writing steps).
// The job's task list recognises them by this type and hands each the
// aggregator when it is added.
class IProgressTask : public ITask {
public:
    // The step then drives the aggregator (next task, report, task done).
    virtual void SetTaskProgress(TaskProgress* progress) = 0;
};

} // namespace Projects
