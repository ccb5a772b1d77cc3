#pragma once

#include "engine/support/base/NonCopyableMix.h"

#include <pthread.h>

// Creation attributes of a KThread: detach state, scheduling policy and a
// priority on the engine's -15..15 scale. The ordinary Linux policy runs
// every thread at one level, so the priority is kept but not applied.
class KThreadAttributes : public NonCopyableMix {
public:
    static constexpr int MinPriority = -15;
    static constexpr int MaxPriority = 15;

    KThreadAttributes();
    ~KThreadAttributes();

    // 1 detached, 0 joinable; 0 or the threads library's error.
    int SetDetached(int value);
    // -15..15; an out-of-range value gives EINVAL and changes nothing.
    int SetPriority(int priority);
    // Only 0, the ordinary policy; others give EINVAL and change nothing.
    int SetPolicy(int policy);

    bool IsDetached() const;
    int GetPriority() const { return m_priority; }
    const pthread_attr_t* NativeHandle() const { return &m_attributes; }

private:
    pthread_attr_t m_attributes;
    int m_priority = 0;
};
