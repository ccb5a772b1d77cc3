#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CallBacks;

namespace Projects {
class ITask;
class IProgressTask;
} // namespace Projects

// Turns the progress of a job's write steps into one overall figure. Each
// write step gets an entry of the bytes it writes; the steps drive it from
// the job's thread (NextTask, Report, OnTaskDone).
class TaskProgress {
public:
    // The events may be null: then nothing is reported.
    explicit TaskProgress(CallBacks* events);
    TaskProgress(const TaskProgress&) = delete;
    TaskProgress& operator=(const TaskProgress&) = delete;

    // Only write steps are registered: the step gets this object, its
    // total bytes an entry. Other steps are ignored.
    void AddTask(Projects::ITask* task);
    // As AddTask, the entry going first.
    void AddTaskFront(Projects::ITask* task);

    void NextTask();
    // The current entry is done; before the last one is marked, the events
    // hear that finalising begins.
    void OnTaskDone(Projects::IProgressTask* task);
    // Reports the overall fraction and byte counts; 0.
    int Report(float fraction, float bufferFill, float cacheFill, double stepBytes);

    std::size_t GetEntryCount() const { return m_entries.size(); }
    std::size_t GetCurrentEntry() const { return m_current; }
    std::uint64_t GetTotalBytes() const { return m_totalBytes; }
    std::uint64_t GetDoneBytes() const { return m_doneBytes; }

private:
    struct Entry {
        std::uint64_t size;
        bool done;
    };

    Projects::IProgressTask* Register(Projects::ITask* task);
    // A step may move past the last entry; such a position has no entry.
    bool HasCurrent() const { return m_current < m_entries.size(); }
    bool CurrentIsLast() const { return m_current + 1 == m_entries.size(); }

    CallBacks* m_events;
    std::size_t m_current = 0;
    std::vector<Entry> m_entries;
    std::uint64_t m_totalBytes = 0;
    std::uint64_t m_doneBytes = 0;
};
