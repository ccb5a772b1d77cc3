// The standard disc reader for a session file, counting the sectors it
// could not read: it gives those back as zeros, so only the count tells a
// damaged file from a whole one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/drive/disc/DiscReader.h"

namespace Projects {

struct UnreadableCounter : DrvLib::IReadErrorsCallBacks {
    void OnReadError(std::int32_t, std::uint32_t count) override { sectors += count; }
    void OnUnreadableSector(std::uint32_t, std::int32_t) override { ++sectors; }
    std::atomic<std::uint64_t> sectors = 0;
};

class CountingReaderFactory : public DrvLib::IDiscReaderFactory {
public:
    explicit CountingReaderFactory(UnreadableCounter& counter) : m_counter(counter) {}
    std::unique_ptr<DrvLib::IDiscReader> Create(DrvLib::MMDevice* device, std::int32_t startLba,
                                                std::uint32_t sectorCount, std::uint32_t sectorSize,
                                                const DrvLib::ReadErrorCorrectionParams& params,
                                                DrvLib::IReadErrorsCallBacks*) override
    {
        return std::make_unique<DrvLib::DiscReader>(device, startLba, sectorCount, sectorSize, params, &m_counter);
    }

private:
    UnreadableCounter& m_counter;
};

} // namespace Projects
