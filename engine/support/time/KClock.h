#pragma once

#include <algorithm>
#include <cstdint>

// The engine's one source of "now" and of sleeping. Every sleep, timed wait
// and polling loop goes through the installed clock, so tests can replace
// it with a manual clock and make long waits pass in no real time.
class IClock {
public:
    virtual ~IClock() = default;
    // Monotonic milliseconds; only differences are meaningful.
    virtual std::int64_t Now() = 0;
    // Longest real-time block, in milliseconds, a waiter may make before it
    // looks at Now() again. A clock that does not follow real time keeps it
    // short so waiters notice when it is moved.
    virtual std::int64_t PollInterval() = 0;
};

// The monotonic system clock.
class KRealClock : public IClock {
public:
    std::int64_t Now() override;
    std::int64_t PollInterval() override;
};

class KClock {
public:
    static std::int64_t Now();
    // Suspends the calling thread; a cancelled KThread wakes at once.
    static void Sleep(std::uint32_t milliseconds);
    // Installs a clock for the whole process and returns the previous one;
    // null restores the real clock. Nothing may be waiting on the clock
    // being replaced while it is destroyed.
    static IClock* Install(IClock* clock);
    static IClock& Current();
    // Number of threads in a timed wait or sleep right now (all clocks).
    static int TimedWaiters();

    // Runs `block(realMs)` until it returns true (woken) or the deadline on
    // the installed clock passes (false). `block` must wait at most realMs
    // of real time and return false on a time-out; it must not miss a
    // wake-up that races with its time-out (check the predicate after it).
    template <class Block>
    static bool WaitUntil(std::int64_t deadline, Block&& block)
    {
        WaiterCount counted;
        for (;;) {
            IClock& clock = Current();
            const std::int64_t remaining = deadline - clock.Now();
            if (remaining <= 0)
                return false;
            if (block(std::min(remaining, clock.PollInterval())))
                return true;
        }
    }

    // Counts the calling thread in TimedWaiters() for its lifetime.
    struct WaiterCount {
        WaiterCount();
        ~WaiterCount();
        WaiterCount(const WaiterCount&) = delete;
        WaiterCount& operator=(const WaiterCount&) = delete;
    };
};

// Installs a clock for a scope and restores the previous one on exit.
class KClockScope {
public:
    explicit KClockScope(IClock& clock) : m_previous(KClock::Install(&clock)) {}
    ~KClockScope() { KClock::Install(m_previous); }
    KClockScope(const KClockScope&) = delete;
    KClockScope& operator=(const KClockScope&) = delete;

private:
    IClock* m_previous;
};
