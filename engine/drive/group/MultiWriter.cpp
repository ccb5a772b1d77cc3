/*
 * Feeds one producer's blocks to several drives through a shared ring. Create allocates the ring,
 * starts one WriterThread per drive and meets them at m_barrier; Write then queues blocks, and
 * each thread loops through WaitForEntry, TakeEntry and Release, or Fail when its drive gives up.
 * m_lock guards the indexes, drive positions, reference counts and failure flags. Finish waits
 * until the ring is empty, lets the threads flush their drives and meets them at the barrier a
 * second time, so it has to come after the last Write.
 */
#include "engine/drive/group/MultiWriter.h"

#include <cstring>
#include <new>

#include "engine/drive/device/MMDevice.h"
#include "engine/drive/group/WriterThread.h"
#include "engine/support/time/KClock.h"
#include "engine/support/threads/KLockGuard.h"
#include "engine/support/threads/KThreadAttributes.h"

namespace DrvLib {

namespace {

constexpr uint32_t kFinishPollMs = 100;

// The nothrow form turns a failed allocation into null, which BuildRing takes as the cue to try
// half the size.
std::unique_ptr<uint8_t[]> AllocateFromHeap(std::size_t bytes)
{
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]);
}

void SetSense(uint8_t* sense, uint8_t key, uint8_t asc, uint8_t ascq)
{
    sense[2] = key;
    sense[12] = asc;
    sense[13] = ascq;
}

} // namespace

std::unique_ptr<MultiWriter> MultiWriter::Create(const std::vector<MMDevice*>& drives, bool rawWriting)
{
    return Create(drives, rawWriting, AllocateFromHeap);
}

std::unique_ptr<MultiWriter> MultiWriter::Create(const std::vector<MMDevice*>& drives, bool rawWriting,
                                                 const RingAllocator& allocate)
{
    std::unique_ptr<MultiWriter> writer(new MultiWriter(drives));
    if (!writer->BuildRing(allocate))
        return nullptr;

    KThreadAttributes attributes;
    // Not detached, because Finish and StopThreads join the threads.
    attributes.SetDetached(0);
    attributes.SetPolicy(0);
    attributes.SetPriority(KThreadAttributes::MaxPriority - 5);
    for (uint32_t i = 0; i < writer->m_driveCount; ++i) {
        auto thread = std::make_unique<WriterThread>(*writer, *drives[i], i, writer->m_barrier, rawWriting);
        if (!thread->Start(attributes))
            return nullptr; // the destructor withdraws the threads already waiting
        writer->m_threads.push_back(std::move(thread));
    }
    // The barrier counts the drives plus this thread, so Create succeeds only once every thread
    // has done its preparation and reached its own wait in Run.
    if (writer->m_barrier.Wait() != 0)
        return nullptr;
    return writer;
}

MultiWriter::MultiWriter(const std::vector<MMDevice*>& drives)
    : m_drives(drives), m_driveCount(uint32_t(drives.size())), m_positions(drives.size(), 0),
      m_failed(drives.size(), 0), m_liveDrives(uint32_t(drives.size())), m_barrier(int(drives.size()) + 1)
{
}

MultiWriter::~MultiWriter()
{
    StopThreads();
}

void MultiWriter::StopThreads()
{
    // All threads are cancelled before the first join, so they wind down together instead of one
    // after another.
    for (auto& thread : m_threads)
        thread->Cancel();
    for (auto& thread : m_threads)
        thread->Join();
}

bool MultiWriter::BuildRing(const RingAllocator& allocate)
{
    // Tries 32, 16, 8, 4 and 2 blocks, that is 2 MiB down to 128 KiB. Two is the least that works,
    // since Write keeps one block unused.
    for (uint32_t blocks = kMaxBlocks; blocks >= kMinBlocks; blocks /= 2) {
        m_data = allocate(std::size_t(blocks) * kBlockBytes);
        if (m_data) {
            m_blockCount = blocks;
            m_entries.resize(blocks);
            for (uint32_t i = 0; i < blocks; ++i)
                m_entries[i].data = m_data.get() + std::size_t(i) * kBlockBytes;
            return true;
        }
    }
    return false;
}

bool MultiWriter::Write(int32_t firstAddress, uint16_t sectorCount, const ScsiBuffer& data, uint8_t* sense)
{
    const uint32_t length = data.Length();
    // Length and sector count must both be zero or both be nonzero; WriterThread later divides one
    // by the other.
    if (length > kBlockBytes || (length == 0) != (sectorCount == 0)) {
        SetSense(sense, 0x05, 0x24, 0x00); // does not fit a block of the ring
        return false;
    }
    bool full;
    {
        KLockGuard guard(m_lock);
        if (m_liveDrives == 0) {
            const int failed = GetFailedDrive();
            if (failed >= 0) {
                const uint8_t* driveSense = m_drives[failed]->GetSenseData();
                SetSense(sense, driveSense[2], driveSense[12], driveSense[13]);
            } else {
                SetSense(sense, 0x05, 0x55, 0x00);
            }
            return false;
        }
        // Asking for the next entry to be free as well keeps one block unused, so equal read and
        // write indexes can only mean an empty ring. The answer holds after unlocking, because the
        // threads only lower reference counts and only the producer moves the write index.
        full = m_entries[m_writeIndex].references != 0 || m_entries[Next(m_writeIndex)].references != 0;
    }
    if (full) {
        // Long write in progress: the caller comes back later.
        KThread::Yield();
        SetSense(sense, 0x02, 0x04, 0x08);
        return false;
    }
    std::memset(sense, 0, kRequestSenseBytes);
    if (length == 0)
        return true; // nothing to write
    // Only this (the producing) thread fills entries, and the threads do
    // not look at the entry before the write index moves past it, so the
    // copy needs no lock.
    RingEntry& entry = m_entries[m_writeIndex];
    std::memcpy(entry.data, data.Data(), length);
    {
        KLockGuard guard(m_lock);
        entry.address = firstAddress;
        entry.sectors = sectorCount;
        entry.length = length;
        // Count and write index change under one lock: a drive that failed earlier is not counted,
        // and one that fails later finds this entry before the write index and gives its reference
        // back.
        entry.references = m_liveDrives;
        m_writeIndex = Next(m_writeIndex);
    }
    m_dataReady.Notify();
    return true;
}

// The lock order is m_dataReady, then m_lock, so Write leaves m_lock before it notifies.
void MultiWriter::WaitForEntry(uint32_t drive)
{
    constexpr uint32_t kRecheckMs = 50;
    m_dataReady.Lock();
    bool idle;
    {
        KLockGuard guard(m_lock);
        idle = m_positions[drive] == m_writeIndex;
    }
    if (idle && !m_finishing.load())
        m_dataReady.WaitUntil(KClock::Now() + kRecheckMs);
    m_dataReady.Unlock();
}

// The position stays where it is, so a refused block is handed out again on the next call, until
// Release or Fail moves past it.
bool MultiWriter::TakeEntry(uint32_t drive, RingEntry& entry)
{
    KLockGuard guard(m_lock);
    if (m_positions[drive] == m_writeIndex)
        return false;
    entry = m_entries[m_positions[drive]];
    return true;
}

void MultiWriter::Release(uint32_t drive)
{
    bool drained;
    {
        KLockGuard guard(m_lock);
        uint32_t& position = m_positions[drive];
        --m_entries[position].references;
        position = Next(position);
        drained = AdvanceReadIndex();
    }
    if (drained)
        m_drained.Notify();
}

void MultiWriter::Fail(uint32_t drive)
{
    bool drained;
    {
        KLockGuard guard(m_lock);
        if (m_failed[drive])
            return;
        m_failed[drive] = 1;
        --m_liveDrives;
        // The loop variable is the drive's own position, so TakeEntry finds nothing more for this
        // drive afterwards. With position 3 and write index 6, entries 3, 4 and 5 lose one
        // reference each.
        for (uint32_t& i = m_positions[drive]; i != m_writeIndex; i = Next(i))
            --m_entries[i].references;
        drained = AdvanceReadIndex();
    }
    if (drained)
        m_drained.Notify();
}

bool MultiWriter::AdvanceReadIndex()
{
    while (m_readIndex != m_writeIndex && m_entries[m_readIndex].references == 0)
        m_readIndex = Next(m_readIndex);
    return m_readIndex == m_writeIndex;
}

bool MultiWriter::IsDrained()
{
    KLockGuard guard(m_lock);
    return m_readIndex == m_writeIndex;
}

bool MultiWriter::Finish()
{
    // A second pass would wait at the barrier for threads that have already ended, so the first
    // result is kept.
    if (m_finished)
        return m_finishResult;
    m_drained.Lock();
    while (!IsDrained()) {
        if (!m_drained.WaitUntil(KClock::Now() + kFinishPollMs) && KThread::CurrentCancelRequested()) {
            m_drained.Unlock();
            return false;
        }
    }
    m_drained.Unlock();
    m_finishing.store(true);
    m_dataReady.Notify();
    if (m_barrier.Wait() != 0)
        return false;
    for (auto& thread : m_threads)
        thread->Join();
    m_finished = true;
    // Read after the joins, since a failed cache flush also marks its drive.
    m_finishResult = GetFailedDrive() < 0;
    return m_finishResult;
}

bool MultiWriter::GetBufferState(uint32_t& bufferSize, uint32_t& freeBytes)
{
    KLockGuard guard(m_lock);
    // With 32 blocks and read index 5, write index 8 leaves 5 + 32 - 8 = 29 free and write index 3
    // leaves 2. Equal indexes give the whole ring.
    const uint32_t freeBlocks =
        m_writeIndex < m_readIndex ? m_readIndex - m_writeIndex : m_readIndex + m_blockCount - m_writeIndex;
    bufferSize = m_blockCount * kBlockBytes;
    freeBytes = freeBlocks * kBlockBytes;
    return true;
}

int MultiWriter::GetFailedDrive()
{
    KLockGuard guard(m_lock);
    for (uint32_t i = 0; i < m_driveCount; ++i)
        if (m_failed[i])
            return int(i);
    return -1;
}

uint32_t MultiWriter::GetLiveDriveCount()
{
    KLockGuard guard(m_lock);
    return m_liveDrives;
}

} // namespace DrvLib
