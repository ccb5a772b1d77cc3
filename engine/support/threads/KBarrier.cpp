#include "engine/support/threads/KBarrier.h"

KBarrier::KBarrier(int count) : m_count(count), m_remaining(count) {}

int KBarrier::Wait()
{
    m_condition.Lock();
    const std::uint64_t cycle = m_cycle;
    if (--m_remaining <= 0) {
        m_remaining = m_count;
        ++m_cycle;
        m_condition.Notify();
        m_condition.Unlock();
        return 0;
    }
    // The cycle number, not the wake-up, says the cycle is complete, so a
    // spurious wake-up does not release the thread early.
    int result = 0;
    while (m_cycle == cycle) {
        if (!m_condition.Wait() && m_cycle == cycle) {
            ++m_remaining;
            result = -1;
            break;
        }
    }
    m_condition.Unlock();
    return result;
}
