/*
 * Owns the tasks and the verifier of one job and registers each task with the progress object in
 * the same order. The job's flags come either from a project's options or straight from the
 * caller.
 */
#include "engine/support/TaskList.h"

#include "engine/projects/IProject.h"
#include "engine/projects/ProjectOptions.h"

namespace {

// An options flag byte counts only when it is set and not 0.
bool FlagOn(std::uint8_t flag)
{
    return Projects::ProjectOptions::IsSet(flag) && flag != 0;
}

} // namespace

TaskList::TaskList(Projects::IProject& project, CallBacks* events) : m_progress(events)
{
    Projects::ProjectOptions options;
    project.GetOptions(options);
    m_eject = FlagOn(options.EjectAfterBurn);
    m_verify = FlagOn(options.VerifyAfterBurn);
    m_testWrite = FlagOn(options.TestBurn);
}

TaskList::TaskList(bool eject, bool verify, CallBacks* events) : m_progress(events), m_eject(eject), m_verify(verify)
{
}

TaskList::~TaskList()
{
    // Destroys the tasks before the verifier, whatever order the members are declared in.
    m_tasks.clear();
    m_verifier.reset();
}

void TaskList::AddTask(std::unique_ptr<Projects::ITask> task)
{
    if (!task)
        return;
    // The progress gets a plain pointer, taken before the move below empties task.
    m_progress.AddTask(task.get());
    m_tasks.push_back(std::move(task));
}

void TaskList::AddTaskFront(std::unique_ptr<Projects::ITask> task)
{
    if (!task)
        return;
    m_progress.AddTaskFront(task.get());
    m_tasks.insert(m_tasks.begin(), std::move(task));
}

void TaskList::SetVerifier(std::unique_ptr<Projects::IVerifier> verifier)
{
    // Two null pointers also match, and the release then does nothing.
    if (verifier.get() == m_verifier.get()) {
        // Already ours: owning it twice would destroy it twice.
        (void)verifier.release();
        return;
    }
    m_verifier = std::move(verifier);
}
