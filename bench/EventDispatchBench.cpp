// The engine's event thread: time from an event queued by a producer to
// the host's callback (median and 99th percentile over 10,000 events queued
// one a millisecond), and the processor time the thread takes while there
// is nothing to deliver.
#include "engine/api/EventDispatcher.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using RavIZA::EventDispatcher;

constexpr int kEvents = 10000;

struct Latencies {
    std::mutex lock;
    std::vector<double> milliseconds;
    std::atomic<int> delivered{0};
};

// When each event was queued; the event's level is its index here.
std::vector<Clock::time_point> g_queuedAt;

void OnInfoText(const char16_t*, int32_t index, void* user)
{
    auto* latencies = static_cast<Latencies*>(user);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - g_queuedAt[index]).count();
    std::lock_guard<std::mutex> guard(latencies->lock);
    latencies->milliseconds.push_back(ms);
    ++latencies->delivered;
}

double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * (values.size() - 1))];
}

void BM_QueuedEventToCallback(benchmark::State& state)
{
    for (auto _ : state) {
        EventDispatcher events;
        Latencies latencies;
        g_queuedAt.assign(kEvents, {});
        events.Register(EventDispatcher::Event::InfoText, reinterpret_cast<EventDispatcher::AnyCallback>(OnInfoText),
                        &latencies);
        events.Start();
        const auto start = Clock::now();
        for (int i = 0; i < kEvents; ++i) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(i));
            g_queuedAt[i] = Clock::now();
            events.OnInfoText(u"", i);
        }
        while (latencies.delivered.load() < kEvents)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        events.Stop();
        state.counters["median_ms"] = Percentile(latencies.milliseconds, 0.5);
        state.counters["p99_ms"] = Percentile(latencies.milliseconds, 0.99);
        state.counters["max_ms"] = Percentile(latencies.milliseconds, 1.0);
    }
}
BENCHMARK(BM_QueuedEventToCallback)->Iterations(1)->Unit(benchmark::kSecond);

// Exact run time of the process's threads (not the tick-sampled usage).
double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

void BM_IdleEventThreadCpu(benchmark::State& state)
{
    for (auto _ : state) {
        EventDispatcher events;
        events.Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double cpuBefore = ProcessCpuSeconds();
        const auto start = Clock::now();
        // Only the event thread runs meanwhile; this thread sleeps.
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = ProcessCpuSeconds() - cpuBefore;
        events.Stop();
        state.counters["idle_cpu_percent"] = 100.0 * cpu / wall;
    }
}
BENCHMARK(BM_IdleEventThreadCpu)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
