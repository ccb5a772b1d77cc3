// Writes one stream to several drives at once. The producer copies each
// block once into a ring; one WriterThread per drive writes the ring's
// blocks to its drive in order, and a block is reused only after every
// working drive has written it. A drive that keeps failing drops out: its
// pending blocks are released so the others (and the producer) go on, and
// Finish reports the failure.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/drive/group/IMultiWriter.h"
#include "engine/support/threads/KBarrier.h"
#include "engine/support/threads/KCondition.h"
#include "engine/support/threads/KCriticalSection.h"
#include "engine/support/base/NonCopyableMix.h"

namespace DrvLib {

class MMDevice;
class WriterThread;

// One block of the ring as the threads see it.
struct RingEntry {
    int32_t address = 0;
    uint32_t references = 0; // drives that still have to write it; 0 = free
    uint16_t sectors = 0;
    uint32_t length = 0;
    uint8_t* data = nullptr;
};

class MultiWriter : public IMultiWriter, public NonCopyableMix {
public:
    static constexpr uint32_t kBlockBytes = 65536;
    static constexpr uint32_t kMaxBlocks = 32;
    static constexpr uint32_t kMinBlocks = 2;

    // Returns null when it cannot give the bytes.
    using RingAllocator = std::function<std::unique_ptr<uint8_t[]>(std::size_t bytes)>;

    // The writer with its threads running and waiting for blocks; null
    // when not even a two-block ring can be had or a thread cannot start.
    // The drives are not owned and must outlive the writer.
    static std::unique_ptr<MultiWriter> Create(const std::vector<MMDevice*>& drives, bool rawWriting);
    static std::unique_ptr<MultiWriter> Create(const std::vector<MMDevice*>& drives, bool rawWriting,
                                               const RingAllocator& allocate);
    // Threads still running are cancelled; queued blocks are dropped.
    ~MultiWriter() override;

    bool Write(int32_t firstAddress, uint16_t sectorCount, const ScsiBuffer& data, uint8_t* sense) override;
    bool Finish() override;
    bool GetBufferState(uint32_t& bufferSize, uint32_t& freeBytes) override;
    int GetFailedDrive() override;
    uint32_t GetLiveDriveCount() override;

    uint32_t GetBlockCount() const { return m_blockCount; }

    // For the writer threads. TakeEntry copies the next block of a drive
    // (false when nothing new); Release counts it written by that drive;
    // Fail drops the drive and releases what it still had to write.
    bool TakeEntry(uint32_t drive, RingEntry& entry);
    // Blocks (briefly, so flags are seen) until the drive has a block to
    // write, the writer finishes or the calling thread is cancelled.
    void WaitForEntry(uint32_t drive);
    void Release(uint32_t drive);
    void Fail(uint32_t drive);
    bool IsFinishing() const { return m_finishing.load(); }

private:
    MultiWriter(const std::vector<MMDevice*>& drives);
    bool BuildRing(const RingAllocator& allocate);
    uint32_t Next(uint32_t index) const { return (index + 1) % m_blockCount; }
    // Moves the read index over released blocks; true when the ring is empty.
    bool AdvanceReadIndex();
    bool IsDrained();
    void StopThreads();

    std::vector<MMDevice*> m_drives;
    uint32_t m_driveCount;
    uint32_t m_blockCount = 0;
    uint32_t m_readIndex = 0;
    uint32_t m_writeIndex = 0;
    std::unique_ptr<uint8_t[]> m_data;
    std::vector<RingEntry> m_entries;
    std::vector<uint32_t> m_positions;
    std::vector<uint8_t> m_failed;
    uint32_t m_liveDrives;
    KCriticalSection m_lock{KCriticalSection::Recursive};

    KCondition m_drained;   // notified when the ring empties
    KCondition m_dataReady; // notified when a block is queued or finishing begins
    KBarrier m_barrier;
    std::atomic<bool> m_finishing{false};
    bool m_finished = false;
    bool m_finishResult = false;
    std::vector<std::unique_ptr<WriterThread>> m_threads;
};

} // namespace DrvLib
