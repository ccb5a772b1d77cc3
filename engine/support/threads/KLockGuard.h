#pragma once

#include "engine/support/threads/KCriticalSection.h"

// Holds a KCriticalSection for a scope; unlocks on every way out,
// exceptions included.
class KLockGuard {
public:
    explicit KLockGuard(KCriticalSection& lock) : m_lock(lock) { m_lock.Lock(); }
    ~KLockGuard() { m_lock.Unlock(); }
    KLockGuard(const KLockGuard&) = delete;
    KLockGuard& operator=(const KLockGuard&) = delete;

private:
    KCriticalSection& m_lock;
};
