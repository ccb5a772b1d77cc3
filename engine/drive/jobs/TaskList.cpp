/*
 * Holds a job's steps and verifier, and enters each step with the progress in the same order as
 * the list, so the write steps' entries line up with the order they run in.
 */
#include "engine/drive/jobs/TaskList.h"

TaskList::TaskList(bool eject, bool verify, CallBacks* events) : m_progress(events), m_eject(eject), m_verify(verify) {}

TaskList::~TaskList()
{
    m_tasks.clear();
    m_verifier.reset();
}

void TaskList::AddTask(std::unique_ptr<Projects::ITask> task)
{
    if (!task)
        return;
    // Registered before the move, which leaves the pointer null; the progress would then see no
    // step.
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
    if (verifier.get() == m_verifier.get()) {
        // Already ours: owning it twice would destroy it twice.
        (void)verifier.release();
        return;
    }
    m_verifier = std::move(verifier);
}
