// One drive of a multi-drive write: takes the ring's blocks in order and
// writes them to its drive, then synchronises the drive's cache.
#pragma once

#include <cstdint>

#include "engine/support/threads/KThread.h"

class KBarrier;

namespace DrvLib {

class MMDevice;
class MultiWriter;
struct RingEntry;

class WriterThread : public KThread {
public:
    // Below any block address: nothing is cut off.
    static constexpr int32_t kNoLeadInCut = -100000;
    // A write refused for another reason than a busy drive is tried this
    // often before the drive drops out.
    static constexpr int kMaxWriteAttempts = 3;
    // A drive reporting itself busy (not ready, write in progress) gets this
    // long, from its first refusal of a block, before it drops out.
    static constexpr int64_t kBusyLimitMs = 120000;
    static constexpr uint32_t kBusyPauseMs = 10;
    static constexpr uint32_t kFlushTimeoutMs = 300000;

    WriterThread(MultiWriter& writer, MMDevice& drive, uint32_t driveNumber, KBarrier& barrier, bool rawWriting);
    ~WriterThread() override;

    void Run() override;

    int32_t GetFirstAddress() const { return m_firstAddress; }

private:
    // True when the entry is done (written, or wholly before the first
    // address to write); false when the drive refused it.
    bool WriteEntry(const RingEntry& entry);
    // After a refused write: true to try the same block again.
    bool ShouldRetry(int& attempts, int64_t& busySince);

    MultiWriter& m_writer;
    MMDevice& m_drive;
    uint32_t m_driveNumber;
    KBarrier& m_barrier;
    bool m_rawWriting;
    int32_t m_firstAddress = kNoLeadInCut;
};

} // namespace DrvLib
