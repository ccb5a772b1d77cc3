#pragma once

#include "engine/support/KCriticalSection.h"

// Holds a KCriticalSection for a scope; unlocks on every way out,
// exceptions included.
class KLockGuard {
public:
    explicit KLockGuard(KCriticalSection& lock) : lock_(lock) { lock_.Lock(); }
    ~KLockGuard() { lock_.Unlock(); }
    KLockGuard(const KLockGuard&) = delete;
    KLockGuard& operator=(const KLockGuard&) = delete;

private:
    KCriticalSection& lock_;
};
