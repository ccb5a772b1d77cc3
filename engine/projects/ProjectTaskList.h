#pragma once

#include <memory>

#include "engine/drive/jobs/TaskList.h"

class CallBacks;

namespace Projects {

class IProject;

// An empty task list for a job of the project: eject, verify and test-write
// flags from the project's options.
std::unique_ptr<TaskList> CreateTaskList(IProject& project, CallBacks* events);

} // namespace Projects
