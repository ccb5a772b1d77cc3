#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace Projects {

// N blocks of 64 KiB in one aligned allocation, filled by one producer and
// emptied by one consumer. A block holds sectors of one size only.
class CacheRing {
public:
    static constexpr std::uint32_t kBlockBytes = 65536;
    static constexpr std::uint32_t kSpanBlocks = 8;

    explicit CacheRing(std::uint32_t blocks) : m_planned(blocks) {}
    ~CacheRing() { Free(); }
    CacheRing(const CacheRing&) = delete;
    CacheRing& operator=(const CacheRing&) = delete;

    // Tries the planned block count, then halves it down to 2; false when
    // not even two blocks can be had.
    bool Allocate();
    // Plans at most this many blocks (at least 2) for the next Allocate.
    void Bound(std::uint32_t blocks) { m_planned = std::min(m_planned, std::max(blocks, 2u)); }
    void Free();

    // Room in the write block for sectors of this size: its free tail in
    // whole sectors; moves to the next block when the write block is full
    // or holds another size. An empty write block comes with the empty
    // blocks after it in memory (up to kSpanBlocks), when the size fills
    // a block exactly, so one source read fills several. Null when the
    // ring is full.
    std::uint8_t* GetFreeSpace(std::uint32_t sectorSize, std::uint32_t& bytes);
    // Commits sectors written from the last free space; they may run over
    // into the blocks it spanned.
    void Commit(std::uint32_t sectors);

    struct Block {
        std::uint8_t* data;
        std::uint32_t sectors;
        std::uint32_t sectorSize;
    };
    // The block at the read index. `complete` tells whether the producer
    // has moved past it (it will not grow any more).
    Block ReadBlock(bool& complete);
    void Release(std::uint32_t sectors);

    std::uint64_t UsedBytes();
    // Filled share of the ring, 0 to 1 (0 while it has no memory).
    float FillLevel();
    // Waits up to `ms` (on the engine clock) until `ready` holds; it is
    // checked under the ring lock whenever either side moves. Wakes every
    // waiter: a side that moved calls Notify.
    bool WaitFor(std::uint32_t ms, const std::function<bool()>& ready);
    // WaitFor for the consumer of an empty ring: the producer's commits
    // wake it only once `bytes` are in the ring, so a fast producer does
    // not pay a wake-up per block; Release and Notify wake it as always.
    bool WaitForData(std::uint32_t ms, std::uint64_t bytes, const std::function<bool()>& ready);
    // WaitFor for the producer of a busy ring: the consumer's releases wake
    // it only once at most `bytes` are left in the ring, so it is not woken
    // for every block taken; Notify wakes it as always.
    bool WaitForRoom(std::uint32_t ms, std::uint64_t bytes, const std::function<bool()>& ready);
    void Notify();
    // UsedBytes for callers that already hold the lock (inside WaitFor).
    std::uint64_t UsedBytesLocked() const;
    bool ReadBlockCompleteLocked() const { return !m_blocks.empty() && m_read != m_write; }
    // The ring's size; the reading thread allocates it, so ask under the
    // lock.
    std::uint32_t CapacityBytes();
    // For the consumer while it waits for the ring to fill: faults in the
    // next stretch (kPrefaultBlocks) of memory the producer has not reached
    // in its first round, from the ring's end down, without touching what
    // the memory holds. The first touch of fresh memory is most of the cost
    // of a large ring's first round, and the waiting side can take half of
    // it. False when nothing is left (or the system cannot do it).
    bool PrefaultAhead();
    static constexpr std::uint32_t kPrefaultBlocks = 32;

private:
    std::uint32_t BlockCount() const { return static_cast<std::uint32_t>(m_blocks.size()); }
    std::uint32_t Next(std::uint32_t index) const { return (index + 1) % BlockCount(); }
    bool IsFull(const Block& block) const
    {
        return block.sectors && (block.sectors + 1) * block.sectorSize > kBlockBytes;
    }
    // Empty blocks following the write block in memory, before the read
    // block and the end of the allocation.
    std::uint32_t EmptyBlocksAfterWrite(std::uint32_t most) const;
    void WakeWaitersLocked();
    enum class Waiting { Any, ForData, ForRoom };
    bool Wait(std::uint32_t ms, const std::function<bool()>& ready, Waiting kind, std::uint64_t bytes);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::uint32_t m_planned;
    std::uint8_t* m_memory = nullptr;
    std::vector<Block> m_blocks;
    std::uint32_t m_write = 0;
    std::uint32_t m_read = 0;
    // Blocks from here to the end are faulted in (or left alone for good).
    std::uint32_t m_prefaultedFrom = 0;
    // Threads inside WaitFor and WaitForData: a side that moves wakes the
    // other only when it waits, which saves a system call per block.
    std::uint32_t m_waiting = 0;
    // Of those, the consumer in WaitForData, and the fill it waits for.
    std::uint32_t m_waitingForData = 0;
    std::uint64_t m_dataWanted = 0;
    // The producer in WaitForRoom, and the fill it waits to drop to.
    std::uint32_t m_waitingForRoom = 0;
    std::uint64_t m_roomWanted = 0;
};

} // namespace Projects
