#include "engine/projects/cache/CacheRing.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

#include "discformat/SectorSizes.h"
#include "engine/support/time/KClock.h"

namespace Projects {

namespace {
// Drives take packets straight from the ring; page alignment suits every
// transfer alignment they ask for.
constexpr std::size_t kRingAlignment = 4096;
// A ring of this size or more is aligned to, and asks for, huge pages: it
// is touched whole, and a fault per 4 KiB page of a large ring costs more
// than the copies through it.
constexpr std::size_t kHugePageBytes = 2 * 1024 * 1024;

std::uint8_t* AllocateRing(std::size_t bytes)
{
    if (bytes < kHugePageBytes)
        return static_cast<std::uint8_t*>(std::aligned_alloc(kRingAlignment, bytes));
    const std::size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    auto* memory = static_cast<std::uint8_t*>(std::aligned_alloc(kHugePageBytes, rounded));
    if (memory)
        ::madvise(memory, rounded, MADV_HUGEPAGE); // a hint: without huge pages the ring works the same
    return memory;
}
} // namespace

bool CacheRing::Allocate()
{
    Free();
    std::lock_guard<std::mutex> guard(m_lock);
    for (std::uint32_t n = m_planned; n >= 2; n /= 2) {
        m_memory = AllocateRing(std::size_t(n) * kBlockBytes);
        if (!m_memory)
            continue;
        m_blocks.assign(n, Block{nullptr, 0, 0});
        for (std::uint32_t i = 0; i < n; ++i)
            m_blocks[i].data = m_memory + std::size_t(i) * kBlockBytes;
        m_write = m_read = 0;
        m_prefaultedFrom = n;
        return true;
    }
    return false;
}

void CacheRing::Free()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::free(m_memory);
    m_memory = nullptr;
    m_blocks.clear();
    m_write = m_read = m_prefaultedFrom = 0;
}

bool CacheRing::PrefaultAhead()
{
    std::uint8_t* from = nullptr;
    std::size_t length = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Clear of the span the producer may be filling, in whole steps from
        // the ring's start (a huge page each when the ring has them).
        const std::uint32_t reached = (m_write + kSpanBlocks) / kPrefaultBlocks * kPrefaultBlocks + kPrefaultBlocks;
        if (m_prefaultedFrom <= reached)
            return false;
        const std::uint32_t first = std::max(reached, (m_prefaultedFrom - 1) / kPrefaultBlocks * kPrefaultBlocks);
        from = m_blocks[first].data;
        length = std::size_t(m_prefaultedFrom - first) * kBlockBytes;
        m_prefaultedFrom = first;
    }
    // Only the consumer frees the ring, so the memory stays valid here; a
    // system without the call leaves the faults to the producer.
    if (::madvise(from, length, MADV_POPULATE_WRITE) == 0)
        return true;
    std::lock_guard<std::mutex> guard(m_lock);
    m_prefaultedFrom = 0;
    return false;
}

std::uint8_t* CacheRing::GetFreeSpace(std::uint32_t sectorSize, std::uint32_t& bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    bytes = 0;
    if (m_blocks.empty())
        return nullptr;
    for (;;) {
        Block& block = m_blocks[m_write];
        if (block.sectors == 0) {
            block.sectorSize = sectorSize;
            bytes = kBlockBytes - kBlockBytes % sectorSize;
            if (kBlockBytes % sectorSize == 0)
                bytes += EmptyBlocksAfterWrite(kSpanBlocks - 1) * kBlockBytes;
            return block.data;
        }
        if (block.sectorSize == sectorSize && !IsFull(block)) {
            bytes = (kBlockBytes - block.sectors * sectorSize) / sectorSize * sectorSize;
            return block.data + block.sectors * sectorSize;
        }
        if (Next(m_write) == m_read)
            return nullptr;
        m_write = Next(m_write);
    }
}

std::uint32_t CacheRing::EmptyBlocksAfterWrite(std::uint32_t most) const
{
    std::uint32_t n = 0;
    for (std::uint32_t at = m_write + 1; n < most && at < BlockCount(); ++at, ++n) {
        if (at == m_read || m_blocks[at].sectors != 0)
            break;
    }
    return n;
}

void CacheRing::Commit(std::uint32_t sectors)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (;;) {
        Block& block = m_blocks[m_write];
        const std::uint32_t room = (kBlockBytes - block.sectors * block.sectorSize) / block.sectorSize;
        const std::uint32_t here = std::min(sectors, room);
        block.sectors += here;
        sectors -= here;
        const bool full = IsFull(block) && Next(m_write) != m_read;
        if (full)
            m_write = Next(m_write);
        if (sectors == 0 || !full)
            break;
        // The sectors ran over into the next block of the span.
        m_blocks[m_write].sectorSize = block.sectorSize;
    }
    if (m_waiting > m_waitingForData || (m_waitingForData != 0 && UsedBytesLocked() >= m_dataWanted))
        m_changed.notify_all();
}

void CacheRing::WakeWaitersLocked()
{
    if (m_waiting != 0)
        m_changed.notify_all();
}

void CacheRing::Notify()
{
    std::lock_guard<std::mutex> guard(m_lock);
    WakeWaitersLocked();
}

CacheRing::Block CacheRing::ReadBlock(bool& complete)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_blocks.empty()) {
        complete = false;
        return Block{nullptr, 0, DiscFormat::kDataSectorSize};
    }
    // While the producer still fills the read block it may append to it,
    // so only a block it has left is complete.
    complete = m_read != m_write;
    return m_blocks[m_read];
}

void CacheRing::Release(std::uint32_t sectors)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Block& block = m_blocks[m_read];
    block.sectors -= sectors;
    if (block.sectors == 0) {
        if (m_read != m_write)
            m_read = Next(m_read);
    } else {
        std::memmove(block.data, block.data + sectors * block.sectorSize,
                     std::size_t(block.sectors) * block.sectorSize);
    }
    if (m_waiting > m_waitingForRoom || (m_waitingForRoom != 0 && UsedBytesLocked() <= m_roomWanted))
        m_changed.notify_all();
}

std::uint64_t CacheRing::UsedBytes()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return UsedBytesLocked();
}

float CacheRing::FillLevel()
{
    std::lock_guard<std::mutex> guard(m_lock);
    const std::uint32_t capacity = BlockCount() * kBlockBytes;
    return capacity ? static_cast<float>(double(UsedBytesLocked()) / capacity) : 0.0f;
}

std::uint32_t CacheRing::CapacityBytes()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return BlockCount() * kBlockBytes;
}

std::uint64_t CacheRing::UsedBytesLocked() const
{
    if (m_blocks.empty())
        return 0;
    const std::uint32_t between = (m_write + BlockCount() - m_read) % BlockCount();
    const Block& block = m_blocks[m_write];
    return std::uint64_t(between) * kBlockBytes + std::uint64_t(block.sectors) * block.sectorSize;
}

} // namespace Projects

namespace Projects {

bool CacheRing::WaitFor(std::uint32_t ms, const std::function<bool()>& ready)
{
    return Wait(ms, ready, Waiting::Any, 0);
}

bool CacheRing::WaitForData(std::uint32_t ms, std::uint64_t bytes, const std::function<bool()>& ready)
{
    return Wait(ms, ready, Waiting::ForData, bytes);
}

bool CacheRing::WaitForRoom(std::uint32_t ms, std::uint64_t bytes, const std::function<bool()>& ready)
{
    return Wait(ms, ready, Waiting::ForRoom, bytes);
}

bool CacheRing::Wait(std::uint32_t ms, const std::function<bool()>& ready, Waiting kind, std::uint64_t bytes)
{
    return KClock::WaitUntil(KClock::Now() + ms, [&](std::int64_t realMs) {
        std::unique_lock<std::mutex> lock(m_lock);
        std::uint32_t& waitingKind = kind == Waiting::ForData ? m_waitingForData : m_waitingForRoom;
        ++m_waiting;
        if (kind != Waiting::Any) {
            ++waitingKind;
            (kind == Waiting::ForData ? m_dataWanted : m_roomWanted) = bytes;
        }
        const bool met = m_changed.wait_for(lock, std::chrono::milliseconds(realMs), ready);
        if (kind != Waiting::Any)
            --waitingKind;
        --m_waiting;
        return met;
    });
}

} // namespace Projects
