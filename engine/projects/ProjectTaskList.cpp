#include "engine/projects/ProjectTaskList.h"

#include "engine/projects/IProject.h"
#include "engine/projects/ProjectOptions.h"

namespace Projects {

namespace {

// An options flag byte counts only when it is set and not 0.
bool FlagOn(std::uint8_t flag)
{
    return ProjectOptions::IsSet(flag) && flag != 0;
}

} // namespace

std::unique_ptr<TaskList> CreateTaskList(IProject& project, CallBacks* events)
{
    ProjectOptions options;
    project.GetOptions(options);
    auto list = std::make_unique<TaskList>(FlagOn(options.EjectAfterBurn), FlagOn(options.VerifyAfterBurn), events);
    list->SetTestWriteFlag(FlagOn(options.TestBurn));
    return list;
}

} // namespace Projects
