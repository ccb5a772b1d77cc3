#pragma once

#include <cstdint>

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

} // namespace Projects
