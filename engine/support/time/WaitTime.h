#pragma once

#include <chrono>
#include <cstdint>

// Time left until a deadline, in the whole milliseconds that poll() and
// timed waits take. Rounded up: a wait of that length never ends before
// the deadline, so a time-out cannot fire early and leave the next pass
// with nothing to wait for. 0 once the deadline has passed.
inline std::int64_t MillisecondsUntil(std::chrono::steady_clock::time_point deadline,
                                      std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now())
{
    if (deadline <= now)
        return 0;
    return std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
}
