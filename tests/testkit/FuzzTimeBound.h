// A bound on the processor time one fuzz input may take, growing linearly
// with its size: a path quadratic in the input ends as a finding instead of
// a run that merely slows down. The time is the calling thread's processor
// time, and an input over the bound runs once more before it counts: a
// quadratic path is slow every time, a busy machine seldom twice.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace FuzzTimeBoundDetail {

inline double ProcessorMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Generous for unoptimised sanitizer builds over linear paths.
constexpr double kBaseMs = 150;
constexpr double kPerKiBMs = 5;

} // namespace FuzzTimeBoundDetail

// Runs body (one input of inputBytes, as often as asked) within the bound.
template <class Body>
void WithinTimeBound(std::size_t inputBytes, const Body& body)
{
    using namespace FuzzTimeBoundDetail;
    const double limitMs = kBaseMs + kPerKiBMs * static_cast<double>(inputBytes) / 1024;
    double tookMs = 0;
    for (int run = 0; run < 2; ++run) {
        const double start = ProcessorMs();
        body();
        tookMs = ProcessorMs() - start;
        if (tookMs <= limitMs)
            return;
    }
    std::fprintf(stderr, "one input of %zu bytes took %.0f ms of processor time twice; the bound is %.0f ms\n",
                 inputBytes, tookMs, limitMs);
    std::abort();
}
