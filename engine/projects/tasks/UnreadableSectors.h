// The standard disc reader for a session file, counting the sectors it
// could not read: it gives those back as zeros, so only the count tells a
// damaged file from a whole one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/drive/disc/DiscReader.h"

namespace Projects {

// Counts on the thread that reads; the addresses are read once that
// thread has ended.
struct UnreadableCounter : DrvLib::IReadErrorsCallBacks {
    void OnReadError(std::int32_t firstLba, std::uint32_t count) override
    {
        sectors += count;
        Note(firstLba, count);
    }
    void OnUnreadableSector(std::uint32_t, std::int32_t lba) override
    {
        ++sectors;
        Note(lba, 1);
    }
    void Clear()
    {
        sectors = 0;
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_runs.clear();
    }
    // The unreadable runs as {first address, count}, in the order met.
    std::vector<std::pair<std::int32_t, std::uint32_t>> Runs() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_runs;
    }
    std::atomic<std::uint64_t> sectors = 0;

private:
    void Note(std::int32_t lba, std::uint32_t count)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_runs.emplace_back(lba, count);
    }
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::int32_t, std::uint32_t>> m_runs;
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
