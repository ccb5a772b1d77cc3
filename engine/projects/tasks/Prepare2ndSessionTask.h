#pragma once

#include <cstdint>

#include "engine/drive/jobs/ITask.h"

class ILogger;

namespace Projects {

class ISOProject;

// The step between the two sessions of a compressed disc: lays the
// directory session out from the sizes the data session recorded.
class Prepare2ndSessionTask : public ITask {
public:
    // start -1: the next writable address when the step runs.
    Prepare2ndSessionTask(ISOProject& project, std::int32_t start, ILogger* logger)
        : m_project(project), m_start(start), m_logger(logger)
    {
    }

    int Run(DrvLib::MMDevice* device) override;
    bool HasWrittenToMedium() override { return false; }
    std::uint64_t GetTotalBytes() override { return 0; }
    void Abort() override {}

private:
    ISOProject& m_project;
    std::int32_t m_start;
    ILogger* m_logger;
};

} // namespace Projects
