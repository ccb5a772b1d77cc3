/*
 * Supplies real thread sleeps and the system clock through one object, built on first use and
 * shared by all callers in the process.
 */
#include "tools/multidrive/Waits.h"

#include <thread>

namespace Multidrive {

namespace {

class SystemWaits final : public IWaits {
public:
    void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
    std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now(); }
};

} // namespace

IWaits& RealWaits()
{
    static SystemWaits waits;
    return waits;
}

} // namespace Multidrive
