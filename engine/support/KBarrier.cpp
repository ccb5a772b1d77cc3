#include "engine/support/KBarrier.h"

KBarrier::KBarrier(int count) : count_(count), remaining_(count) {}

int KBarrier::Wait()
{
    condition_.Lock();
    const std::uint64_t cycle = cycle_;
    if (--remaining_ <= 0) {
        remaining_ = count_;
        ++cycle_;
        condition_.Notify();
        condition_.Unlock();
        return 0;
    }
    // The cycle number, not the wake-up, says the cycle is complete, so a
    // spurious wake-up does not release the thread early.
    int result = 0;
    while (cycle_ == cycle) {
        if (!condition_.Wait() && cycle_ == cycle) {
            ++remaining_;
            result = -1;
            break;
        }
    }
    condition_.Unlock();
    return result;
}
