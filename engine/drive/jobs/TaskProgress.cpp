/*
 * Adds up the sizes of a job's write steps and turns a step's own byte count into a share of that
 * total. Entries are added before the job runs; the steps then report, mark their entry done and
 * move on, all through one current position.
 */
#include "engine/drive/jobs/TaskProgress.h"

#include "engine/drive/jobs/ITask.h"
#include "engine/support/host/CallBacks.h"

TaskProgress::TaskProgress(CallBacks* events) : m_events(events) {}

Projects::IProgressTask* TaskProgress::Register(Projects::ITask* task)
{
    auto* writer = dynamic_cast<Projects::IProgressTask*>(task);
    if (writer) {
        writer->SetTaskProgress(this);
        m_totalBytes += writer->GetTotalBytes();
    }
    return writer;
}

void TaskProgress::AddTask(Projects::ITask* task)
{
    if (auto* writer = Register(task))
        m_entries.push_back({writer->GetTotalBytes(), false});
}

void TaskProgress::AddTaskFront(Projects::ITask* task)
{
    if (auto* writer = Register(task))
        m_entries.insert(m_entries.begin(), {writer->GetTotalBytes(), false});
}

void TaskProgress::NextTask()
{
    // Stops one past the last entry, where Report and OnTaskDone do nothing.
    if (m_current < m_entries.size())
        ++m_current;
}

void TaskProgress::OnTaskDone(Projects::IProgressTask*)
{
    if (!HasCurrent())
        return;
    if (CurrentIsLast() && m_events)
        m_events->OnFinalize();
    Entry& entry = m_entries[m_current];
    // A repeated call must not count the size twice.
    if (!entry.done) {
        entry.done = true;
        m_doneBytes += entry.size;
    }
}

int TaskProgress::Report(float fraction, float bufferFill, float cacheFill, double stepBytes)
{
    const double doneTotal = static_cast<double>(m_doneBytes) + stepBytes;
    const double total = static_cast<double>(m_totalBytes);
    float shown;
    // With entries of 100 and 300 bytes, the first done and 150 bytes into the second, this shows
    // 250 / 400 = 0.625. Once the last entry is done, or when the total is zero, the last step's
    // own fraction is shown instead.
    if (HasCurrent() && !m_entries[m_current].done && m_totalBytes != 0)
        shown = static_cast<float>(doneTotal / total);
    else if (HasCurrent() && CurrentIsLast())
        shown = fraction;
    else
        return 0;
    if (m_events)
        m_events->SetProgress(shown, bufferFill, cacheFill, doneTotal, total);
    return 0;
}
