#pragma once

// The steps of one job and the flags that govern it. The steps, the
// verifier and the progress join with the job runner; the device layer
// reads only the eject flag (exclusive use).
class TaskList {
public:
    TaskList(bool eject, bool verify) : m_eject(eject), m_verify(verify) {}
    TaskList(const TaskList&) = delete;
    TaskList& operator=(const TaskList&) = delete;

    bool GetEjectFlag() const { return m_eject; }
    bool GetVerifyFlag() const { return m_verify; }
    bool GetTestWriteFlag() const { return m_testWrite; }

private:
    bool m_eject;
    bool m_verify;
    bool m_testWrite = false;
};
