/*
 * Reads burn items one after another on a thread of its own and hands their sectors to a writer
 * through a CacheRing. Run feeds each item to CacheItem, which fills and commits free space, while
 * the writer calls GetPacket, ReleasePacket and WaitForPacket. The finished and error flags tell
 * the writer when no more data will come, so every way out of Run has to set the finished flag.
 */
#include "engine/projects/cache/DataProjectCacher.h"

#include <cstring>
#include <exception>

#include "discformat/SectorSizes.h"
#include "engine/filesys/FileSysImage.h"
#include "engine/filesys/IBurnItem.h"
#include "engine/projects/readers/IReader.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/logging/KLogger.h"

namespace Projects {

namespace {

// Below this share of filled ring a slowed-down reader stops pausing.
constexpr float kBusyFill = 0.4f;
// An idle wait above this marks the reader as slowed down and turns on the extra pause in
// CacheItem.
constexpr int kDefaultIdleWaitMs = 10;

ILogger* LoggerOf(CallBacks* callbacks)
{
    ILogger* logger = callbacks ? callbacks->GetLogger() : nullptr;
    return logger ? logger : GetLogger();
}

} // namespace

DataProjectCacher::DataProjectCacher(std::uint32_t cacheSize, std::uint64_t totalBytes,
                                     const FileSys::BurnItemList& items, CallBacks* callbacks)
    : m_ring(cacheSize / CacheRing::kBlockBytes), m_items(items), m_callbacks(callbacks), m_totalBytes(totalBytes)
{
}

DataProjectCacher::~DataProjectCacher()
{
    // The thread uses the members, so it must have ended before they are destroyed.
    Stop();
}

void DataProjectCacher::Start(std::uint32_t startAddress)
{
    m_position = startAddress;
    m_stop = false;
    m_finished = false;
    m_error = false;
    KThreadAttributes attributes;
    attributes.SetPolicy(0);
    attributes.SetPriority(KThreadAttributes::MaxPriority);
    // A thread that never started can't report anything, so the error is set here for the writer
    // to find.
    if (!KThread::Start(attributes))
        Fail(ErrGeneral);
}

void DataProjectCacher::Stop()
{
    // The ring is freed only after the join, since the thread may still be writing into its
    // memory.
    m_stop = true;
    Join();
    m_ring.Free();
}

float DataProjectCacher::GetFillLevel()
{
    return m_ring.FillLevel();
}

CachePacket DataProjectCacher::GetPacket()
{
    // Read the flag first: once it is set, every sector is in the ring.
    const bool finished = IsFinished();
    bool complete = false;
    const CacheRing::Block block = m_ring.ReadBlock(complete);
    // A block still being filled is held back until reading has finished; then the last, partly
    // filled block is handed out too.
    if (!complete && !finished)
        return CachePacket{nullptr, 0, DiscFormat::kDataSectorSize};
    return CachePacket{block.data, block.sectors, block.sectorSize};
}

void DataProjectCacher::ReleasePacket(const CachePacket& packet)
{
    // Only the count matters: sectors leave from the front of the read block, so a caller may
    // release fewer than it was given.
    if (packet.sectorCount)
        m_ring.Release(packet.sectorCount);
}

void DataProjectCacher::WaitForPacket(int ms)
{
    // A quarter of the ring: the writer then takes several blocks per
    // wake-up, and the timeout still bounds the wait for a slow source.
    m_ring.WaitForData(static_cast<std::uint32_t>(ms), m_ring.CapacityBytes() / 4, [this] {
        return m_ring.ReadBlockCompleteLocked() || m_finished.load(std::memory_order_acquire);
    });
}

void DataProjectCacher::MarkFinished()
{
    // The flag is set before Notify takes the ring lock, so a waiter either sees it in its check
    // or is already asleep and gets woken.
    m_finished.store(true, std::memory_order_release);
    m_ring.Notify();
}

void DataProjectCacher::Fail(int code)
{
    // The first error code is kept and later ones are dropped. It is stored before the flags that
    // announce it.
    int expected = 0;
    m_errorCode.compare_exchange_strong(expected, code);
    m_error.store(true, std::memory_order_release);
    MarkFinished();
}

void DataProjectCacher::Run()
{
    if (!m_ring.Allocate()) {
        MarkFinished();
        return;
    }
    LoggerOf(m_callbacks)->LogLine(KString(u"Data caching started"));
    for (std::size_t i = 0; i < m_items.Count() && !m_stop; ++i) {
        IBurnItem& item = *m_items.At(i);
        if (!CacheItem(item)) {
            // CacheItem also returns false when it was stopped, which is no read error.
            if (HasError())
                LoggerOf(m_callbacks)
                    ->LogLine(KString(u"An I/O error has occurred while reading the file ") + item.GetName());
            break;
        }
    }
    MarkFinished();
}

bool DataProjectCacher::CacheItem(IBurnItem& item)
{
    std::unique_ptr<IReader> reader;
    try {
        reader = item.CreateReader(static_cast<std::int32_t>(m_position));
    } catch (...) {
        Fail(CodeOfCaughtException("opening a source file", ErrGeneral));
        return false;
    }
    if (!reader)
        return true;
    if (m_callbacks)
        m_callbacks->OnBurnFile(item.GetName());
    const std::uint32_t sectorSize = reader->GetSectorSize();
    bool first = true;
    for (;;) {
        std::uint32_t space = 0;
        std::uint8_t* at = nullptr;
        // Both pauses end early once the writer has taken a block.
        while (!(at = m_ring.GetFreeSpace(sectorSize, space))) {
            if (m_stop)
                return false;
            const std::uint64_t used = m_ring.UsedBytes();
            m_ring.WaitFor(static_cast<std::uint32_t>(m_idleWait.load()),
                           [&] { return m_stop.load() || m_ring.UsedBytesLocked() < used; });
        }
        // With a ring of 1 MiB, a slowed-down reader pauses here above 419430 bytes, for at most 5
        // ms or until the writer has drained the ring to that level.
        if (m_idleWait.load() > kDefaultIdleWaitMs && GetFillLevel() > kBusyFill) {
            const std::uint64_t busy = static_cast<std::uint64_t>(kBusyFill * m_ring.CapacityBytes());
            m_ring.WaitForRoom(5, busy, [&] { return m_stop.load() || m_ring.UsedBytesLocked() <= busy; });
        }
        std::int32_t n = 0;
        try {
            n = reader->Read(at, space);
        } catch (const KException& e) {
            // A source that fails midway names its own code (an audio file
            // that stops decoding, for one).
            Fail(e.code);
            return false;
        }
        if (n < 0) {
            Fail(ErrUnrecoveredRead);
            return false;
        }
        if (n == 0) {
            // A later read of 0 means the item ended exactly where the previous space did, so
            // there is nothing to add.
            if (!first)
                return true;
            // An empty item still takes one sector on the disc.
            n = static_cast<std::int32_t>(sectorSize);
            std::memset(at, 0, sectorSize);
        }
        // 5000 bytes in sectors of 2048 take 3 sectors, the last 1144 bytes zeroed. The padding
        // fits because space is a whole number of sectors, and it must be written before Commit
        // shows the block to the writer.
        const std::uint32_t sectors = (static_cast<std::uint32_t>(n) + sectorSize - 1) / sectorSize;
        std::memset(at + n, 0, sectors * sectorSize - static_cast<std::uint32_t>(n));
        m_ring.Commit(sectors);
        m_position += sectors;
        first = false;
        // A read shorter than the space ends the item, so a reader must fill the buffer until its
        // data runs out.
        if (static_cast<std::uint32_t>(n) < space || m_stop)
            return !m_stop;
    }
}

std::unique_ptr<ICacher> CreateDataProjectCacher(std::uint32_t cacheSize, std::uint64_t totalBytes,
                                                 const FileSys::BurnItemList& items, CallBacks* callbacks)
{
    return std::make_unique<DataProjectCacher>(cacheSize, totalBytes, items, callbacks);
}

} // namespace Projects
