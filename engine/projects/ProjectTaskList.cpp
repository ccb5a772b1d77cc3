/*
 * Starts a job's task list from the options as GetOptions reports them, so a switch the type hides
 * or leaves unset counts as off.
 */
#include "engine/projects/ProjectTaskList.h"

#include "engine/projects/IProject.h"
#include "engine/projects/options/ProjectOptions.h"

namespace Projects {

std::unique_ptr<TaskList> CreateTaskList(IProject& project, CallBacks* events)
{
    ProjectOptions options;
    project.GetOptions(options);
    auto list = std::make_unique<TaskList>(IsOn(options.EjectAfterBurn), IsOn(options.VerifyAfterBurn), events);
    list->SetTestWriteFlag(IsOn(options.TestBurn));
    return list;
}

} // namespace Projects
