#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/drive/jobs/ITask.h"
#include "engine/drive/jobs/IVerifier.h"
#include "engine/drive/jobs/TaskProgress.h"

class CallBacks;

// The steps of one job, the check run after them and the flags that govern
// the job. It owns the steps and the verifier; once a job runs it, the list
// is no longer changed. The device layer reads the eject flag when it ends
// exclusive use.
class TaskList {
public:
    TaskList(bool eject, bool verify, CallBacks* events = nullptr);
    // Steps first (they may still report to the progress), then the
    // verifier, then the progress entries.
    ~TaskList();
    TaskList(const TaskList&) = delete;
    TaskList& operator=(const TaskList&) = delete;

    // A null task adds nothing.
    void AddTask(std::unique_ptr<Projects::ITask> task);
    void AddTaskFront(std::unique_ptr<Projects::ITask> task);
    // Replaces the verifier; handing in the one already held keeps it.
    void SetVerifier(std::unique_ptr<Projects::IVerifier> verifier);

    std::size_t GetTaskCount() const { return m_tasks.size(); }
    Projects::ITask* GetTask(std::size_t index) const { return m_tasks.at(index).get(); }
    Projects::IVerifier* GetVerifier() const { return m_verifier.get(); }
    TaskProgress& GetProgress() { return m_progress; }

    bool GetEjectFlag() const { return m_eject; }
    bool GetVerifyFlag() const { return m_verify; }
    // Simulated writing: no verification runs even when asked for.
    bool GetTestWriteFlag() const { return m_testWrite; }
    void SetTestWriteFlag(bool testWrite) { m_testWrite = testWrite; }

private:
    std::vector<std::unique_ptr<Projects::ITask>> m_tasks;
    std::unique_ptr<Projects::IVerifier> m_verifier;
    TaskProgress m_progress;
    bool m_eject;
    bool m_verify;
    bool m_testWrite = false;
};
