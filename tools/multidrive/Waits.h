// Sleeping and the wall clock of the burning component, replaceable so
// tests can let the drive polls of several seconds pass at once.
#pragma once

#include <chrono>

namespace Multidrive {

class IWaits {
public:
    virtual ~IWaits() = default;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
    // UTC time for the command log and the DVD-R time stamp.
    virtual std::chrono::system_clock::time_point Now() = 0;
};

// Real sleeps and the system clock.
IWaits& RealWaits();

} // namespace Multidrive
