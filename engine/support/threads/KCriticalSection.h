#pragma once

#include "engine/support/base/NonCopyableMix.h"

#include <pthread.h>

// The engine's mutex. The kind is fixed at construction.
class KCriticalSection : public virtual NonCopyableMix {
public:
    enum Kind { Normal = 0, Recursive = 1, ErrorChecking = 2 };

    explicit KCriticalSection(int kind);
    virtual ~KCriticalSection();

    void Lock();
    void Unlock();
    // True when the lock was taken without blocking.
    bool TryLock();

    pthread_mutex_t* NativeHandle() { return &m_mutex; }

private:
    pthread_mutexattr_t m_attributes;
    pthread_mutex_t m_mutex;
};
