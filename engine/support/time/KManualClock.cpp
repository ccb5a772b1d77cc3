/*
 * Polls the count of timed waiters every 200 microseconds against the steady clock, so the limit
 * runs in real time even while the manual clock stands still.
 */
#include "engine/support/time/KManualClock.h"

#include <chrono>
#include <thread>

bool KManualClock::AwaitWaiters(int count, int realTimeoutMs)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
    while (KClock::TimedWaiters() < count) {
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}
