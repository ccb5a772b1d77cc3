/*
 * Models the buffer as a fill level that is brought up to date only when a method is called.
 * Advance subtracts what was recorded since the last call, and the other methods run it before
 * they use the level or change the rate. Accept starts a stream and Drain ends it.
 */
#include "platform/recorder/DriveBuffer.h"

#include <algorithm>

namespace Platform {

namespace {
// Gives bytes per nanosecond: 1385 KB/s become 0.001385.
double Rate(uint32_t speedKBs)
{
    return speedKBs * 1000.0 / 1e9;
} // KB/s of the drive world are 1000 bytes
} // namespace

DriveBuffer::DriveBuffer(uint32_t capacityBytes, uint32_t speedKBs, bool limited)
    : m_capacity(std::max<uint32_t>(capacityBytes, 2048)), m_limited(limited), m_bytesPerNs(Rate(speedKBs))
{
}

void DriveBuffer::Advance(std::chrono::nanoseconds now)
{
    if (now <= m_last)
        return;
    const double drained = static_cast<double>((now - m_last).count()) * m_bytesPerNs;
    // Remembered until the next Accept, which reports it.
    if (m_streaming && drained >= m_fill)
        m_ranDry = true;
    m_fill = std::max(0.0, m_fill - drained);
    m_last = now;
}

void DriveBuffer::SetSpeed(uint32_t speedKBs, std::chrono::nanoseconds now)
{
    // Time already passed must drain at the old rate.
    Advance(now);
    m_bytesPerNs = Rate(std::max<uint32_t>(speedKBs, 1));
}

bool DriveBuffer::Accept(uint64_t bytes, std::chrono::nanoseconds now)
{
    if (!m_limited)
        return false;
    // Idle time before a stream's first write does not count.
    if (!m_streaming)
        m_last = now;
    Advance(now);
    const bool underrun = m_streaming && m_ranDry;
    // A full buffer holds the command until there is room; the model keeps
    // the buffer full instead of waiting.
    m_fill = std::min<double>(m_capacity, m_fill + static_cast<double>(bytes));
    m_streaming = true;
    m_ranDry = false;
    return underrun;
}

std::chrono::nanoseconds DriveBuffer::TimeUntilRoom(uint64_t bytes, std::chrono::nanoseconds now)
{
    Advance(now);
    // Clamping to the capacity makes an oversized write wait for an empty buffer at most.
    const double excess = m_fill + static_cast<double>(std::min<uint64_t>(bytes, m_capacity)) - m_capacity;
    if (excess <= 0 || m_bytesPerNs <= 0)
        return std::chrono::nanoseconds{0};
    return std::chrono::nanoseconds{static_cast<int64_t>(excess / m_bytesPerNs)};
}

void DriveBuffer::Drain(std::chrono::nanoseconds now)
{
    Advance(now);
    m_fill = 0;
    m_streaming = false;
    m_ranDry = false;
}

uint32_t DriveBuffer::Fill(std::chrono::nanoseconds now)
{
    Advance(now);
    return static_cast<uint32_t>(m_fill);
}

} // namespace Platform
