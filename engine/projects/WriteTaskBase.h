#pragma once

#include "engine/drive/ITask.h"

class TaskProgress;

namespace Projects {

// The base of the writing steps. The job runner recognises them by this
// type and gives each the job's progress aggregator.
class WriteTaskBase : public IProgressTask {
public:
    // The step then drives the aggregator (next task, report, task done).
    virtual void SetTaskProgress(TaskProgress* progress) = 0;
};

} // namespace Projects
