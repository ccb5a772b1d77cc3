#pragma once

#include "engine/support/time/KClock.h"

#include <atomic>
#include <cstdint>

// A clock that moves only when told to. Sleeps and timed waits measured on
// it end as soon as Advance carries the time past their deadline.
class KManualClock : public IClock {
public:
    explicit KManualClock(std::int64_t start = 0) : m_now(start) {}

    std::int64_t Now() override { return m_now.load(); }
    std::int64_t PollInterval() override { return 1; }

    void Advance(std::int64_t milliseconds) { m_now.fetch_add(milliseconds); }
    void Set(std::int64_t milliseconds) { m_now.store(milliseconds); }

    // Blocks (in real time, at most realTimeoutMs) until at least `count`
    // threads are sleeping or in a timed wait; false on time-out. Lets a
    // test advance the time only once the waiter has taken its deadline.
    static bool AwaitWaiters(int count, int realTimeoutMs = 10000);

private:
    std::atomic<std::int64_t> m_now;
};
