// Drives a software recorder from a fuzzer's bytes: a clock that moves on by
// itself (no sleeps, same run every time) and a reader of command blocks.
#pragma once

#include "platform/recorder/SoftwareRecorder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace RecorderFuzz {

// Each reading of the time is one millisecond after the one before.
class SteppingClock final : public Platform::IRecorderClock {
public:
    std::chrono::nanoseconds Now() const override { return std::chrono::milliseconds(++m_ticks); }

private:
    mutable int64_t m_ticks = 1000;
};

// A recorder configuration writing every kind the recorder models.
inline Platform::RecorderConfig ConfigFor(Platform::MediumKind kind, uint32_t capacityBlocks)
{
    using Platform::MediumKind;
    Platform::RecorderConfig config;
    config.writableMedia = {MediumKind::CdR,
                            MediumKind::CdRw,
                            MediumKind::DvdMinusR,
                            MediumKind::DvdMinusRwSequential,
                            MediumKind::DvdMinusRwRestricted,
                            MediumKind::DvdPlusR,
                            MediumKind::DvdPlusRDualLayer,
                            MediumKind::DvdPlusRw,
                            MediumKind::DvdRam,
                            MediumKind::BdR,
                            MediumKind::BdRPseudoOverwrite,
                            MediumKind::BdRe};
    config.loadedMedium = kind;
    config.capacityBlocks = capacityBlocks;
    config.clock = std::make_shared<SteppingClock>();
    return config;
}

inline Platform::PassThroughResult Run(Platform::IScsiTarget& target, const std::vector<uint8_t>& cdb,
                                       Platform::DataDirection direction = Platform::DataDirection::None,
                                       uint8_t* data = nullptr, uint32_t length = 0)
{
    Platform::PassThroughRequest request;
    request.cdb = cdb.data();
    request.cdbLength = static_cast<uint8_t>(cdb.size());
    request.direction = direction;
    request.data = data;
    request.dataLength = length;
    request.timeoutSeconds = 10;
    return target.Execute(request);
}

// Commands read from bytes: a head byte (bits 0-1 block length 6, 10, 12 or
// 16; bits 2-3 direction none, in, out), a 16-bit big-endian data length,
// the block, and for data-out the data (cut short at the end of the input;
// the rest is zeros).
class CommandStream {
public:
    CommandStream(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool RunNext(Platform::IScsiTarget& target)
    {
        if (m_at + 3 > m_size)
            return false;
        static constexpr uint8_t kLengths[] = {6, 10, 12, 16};
        const uint8_t head = m_data[m_at];
        const uint32_t length = (uint32_t(m_data[m_at + 1]) << 8) | m_data[m_at + 2];
        m_at += 3;
        std::vector<uint8_t> cdb(kLengths[head & 3], 0);
        Take(cdb.data(), cdb.size());
        auto direction = static_cast<Platform::DataDirection>(((head >> 2) & 3) % 3);
        m_buffer.assign(length, 0);
        if (direction == Platform::DataDirection::Out)
            Take(m_buffer.data(), length);
        Run(target, cdb, direction, m_buffer.data(), length);
        return true;
    }

private:
    void Take(uint8_t* to, std::size_t n)
    {
        const std::size_t taken = std::min(n, m_size - m_at);
        std::copy(m_data + m_at, m_data + m_at + taken, to);
        m_at += taken;
    }

    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    std::vector<uint8_t> m_buffer;
};

} // namespace RecorderFuzz
