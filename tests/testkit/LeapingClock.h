// A clock for fuzzing: every look at it moves it on by a fixed leap, so
// waits and polling loops end after a few rounds, in no real time, and a
// run does the same every time.
#pragma once

#include "engine/support/time/KClock.h"

#include <atomic>
#include <cstdint>

class LeapingClock : public IClock {
public:
    explicit LeapingClock(std::int64_t leapMs = 250) : m_leap(leapMs) {}

    std::int64_t Now() override { return m_now.fetch_add(m_leap) + m_leap; }
    std::int64_t PollInterval() override { return 0; }

private:
    std::int64_t m_leap;
    std::atomic<std::int64_t> m_now{0};
};
