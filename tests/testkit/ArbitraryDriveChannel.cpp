/*
 * Answers drive commands from a byte stream, so that arbitrary input can play the part of a drive.
 * Execute consumes the stream through Take and by copying data blocks, both moving the same
 * position, so each answer depends on how much the earlier commands used.
 */
#include "tests/testkit/ArbitraryDriveChannel.h"

#include <algorithm>
#include <cstring>

namespace {

Platform::PassThroughResult CheckCondition(uint8_t key, uint8_t asc, uint8_t ascq)
{
    Platform::PassThroughResult r;
    r.delivered = true;
    r.scsiStatus = 2;
    r.senseLength = 18;
    // Fixed-format sense data for a current error; the additional length of 10 counts the bytes
    // after the first 8, which makes 18.
    r.sense[0] = 0x70;
    r.sense[2] = key;
    r.sense[7] = 10;
    r.sense[12] = asc;
    r.sense[13] = ascq;
    return r;
}

} // namespace

// Leaves the byte unchanged at the end of the stream, so callers set a default first.
bool ArbitraryDriveChannel::Take(uint8_t& byte)
{
    if (m_at >= m_size)
        return false;
    byte = m_data[m_at++];
    return true;
}

Platform::PassThroughResult ArbitraryDriveChannel::Execute(const Platform::PassThroughRequest& request)
{
    ++m_commands;
    uint8_t outcome = 0;
    if (!Take(outcome))
        return CheckCondition(0x02, 0x3A, 0x00);
    switch (outcome & 3) {
    case 1: {
        uint8_t key = 0, asc = 0, ascq = 0;
        Take(key);
        Take(asc);
        Take(ascq);
        return CheckCondition(key & 0x0F, asc, ascq);
    }
    case 2: return Platform::PassThroughResult{};
    default: break;
    }

    Platform::PassThroughResult result;
    result.delivered = true;
    if (request.direction == Platform::DataDirection::In && request.data != nullptr) {
        uint8_t high = 0, low = 0;
        Take(high);
        Take(low);
        const std::size_t wanted = (std::size_t(high) << 8) | low;
        // Limited by the announced length, the bytes left and the caller's buffer, so the copy
        // overruns neither side.
        const std::size_t n = std::min({wanted, m_size - m_at, std::size_t(request.dataLength)});
        std::memcpy(request.data, m_data + m_at, n);
        m_at += n;
        result.transferred = static_cast<uint32_t>(n);
    } else if (request.direction == Platform::DataDirection::Out) {
        result.transferred = request.dataLength;
    }
    return result;
}
