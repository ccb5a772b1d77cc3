/*
 * Routes time queries through one process-wide atomic clock pointer, which starts at the real
 * clock and can be swapped at run time.
 */
#include "engine/support/time/KClock.h"

#include "engine/support/threads/KThread.h"

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

namespace {

KRealClock g_realClock;
std::atomic<IClock*> g_clock{&g_realClock};
std::atomic<int> g_timedWaiters{0};

} // namespace

std::int64_t KRealClock::Now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t KRealClock::PollInterval()
{
    // No limit of its own: the smaller of this and the remaining time is then the remaining time.
    return std::numeric_limits<std::int64_t>::max();
}

std::int64_t KClock::Now()
{
    return Current().Now();
}

void KClock::Sleep(std::uint32_t milliseconds)
{
    KThread::Sleep(milliseconds);
}

IClock* KClock::Install(IClock* clock)
{
    // Swaps in one atomic step; the pointer is not owned, so an installed clock must live until it
    // is replaced.
    return g_clock.exchange(clock ? clock : &g_realClock);
}

IClock& KClock::Current()
{
    return *g_clock.load();
}

int KClock::TimedWaiters()
{
    return g_timedWaiters.load();
}

KClock::WaiterCount::WaiterCount()
{
    g_timedWaiters.fetch_add(1);
}

KClock::WaiterCount::~WaiterCount()
{
    g_timedWaiters.fetch_sub(1);
}
