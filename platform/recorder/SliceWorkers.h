// A few helper threads that share one job of independent slices with the
// calling thread: the emulated drive builds a run of raw CD sectors this way,
// as a real drive's own processor would while the host copies the last run.
// Helpers start at the first job of more than one slice and stop with the
// object. One job at a time, from one caller at a time (the recorder
// serialises its commands).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform {

class SliceWorkers {
public:
    using Work = std::function<void(uint32_t first, uint32_t last)>;

    explicit SliceWorkers(unsigned helpers);
    ~SliceWorkers();
    SliceWorkers(const SliceWorkers&) = delete;
    SliceWorkers& operator=(const SliceWorkers&) = delete;

    // Calls work(first, last) for [first, last) slices of at most
    // `sliceItems` items that cover [0, items), and returns when all are
    // done.
    void Run(uint32_t items, uint32_t sliceItems, Work work);
    // The same on the helpers, returning at once; Wait() ends it.
    void Start(uint32_t items, uint32_t sliceItems, Work work);
    // Takes the started job's slices that are left on the calling thread,
    // then returns when the job, if any, is done.
    void Wait();

private:
    void StartHelpers();
    void HelperLoop();
    // Takes slices of the current job until none is left.
    void TakeSlices();
    bool SlicesTaken() const; // under m_mutex

    unsigned m_helperCount;
    std::vector<std::thread> m_helpers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    uint64_t m_generation = 0; // one step per job, under m_mutex
    bool m_stopping = false;
    bool m_running = false;     // a job started and not yet waited for
    unsigned m_busyHelpers = 0; // helpers inside the current job

    Work m_work; // the current job; empty between jobs
    uint32_t m_items = 0;
    uint32_t m_sliceItems = 1;
    std::atomic<uint32_t> m_nextSlice{0};
};

} // namespace Platform
