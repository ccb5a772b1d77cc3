#pragma once

#include "engine/support/threads/KEvent.h"
#include "engine/support/threads/KRecursiveMutex.h"

#include <cstdint>

// A counting semaphore that can be waited on together with events: its
// event state is set exactly while the count is above 0.
class KSemaphore : public KEvent {
public:
    KSemaphore(std::uint32_t initial, std::uint32_t maximum);

    // Adds n units; false, changing nothing, when that would exceed the
    // maximum.
    bool Release(std::uint32_t n);
    // Takes one unit when there is one.
    bool TryWait() override;

private:
    KRecursiveMutex m_countLock;
    std::uint32_t m_count;
    std::uint32_t m_maximum;
};
