#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/projects/cache/CacheRing.h"
#include "engine/projects/cache/ICacher.h"
#include "engine/support/threads/KThread.h"

class CallBacks;

namespace FileSys {
class BurnItemList;
}

namespace Projects {

class IBurnItem;

// Reads the items of a prepared session, in order, into the cache ring on
// its own thread; the write task takes the sectors out as packets.
class DataProjectCacher : public ICacher, public KThread {
public:
    // The items stay the caller's (the session map owns them).
    DataProjectCacher(std::uint32_t cacheSize, std::uint64_t totalBytes, const FileSys::BurnItemList& items,
                      CallBacks* callbacks);
    ~DataProjectCacher() override;

    void BoundReadAhead(std::uint32_t bytes) override { m_ring.Bound(bytes / CacheRing::kBlockBytes); }
    void Start(std::uint32_t startAddress) override;
    void Stop() override;
    std::uint64_t GetTotalBytes() override { return m_totalBytes; }
    float GetFillLevel() override;
    CachePacket GetPacket() override;
    void ReleasePacket(const CachePacket& packet) override;
    void SetIdleWait(int ms) override { m_idleWait.store(ms); }
    bool IsFinished() override { return m_finished.load(std::memory_order_acquire); }
    bool HasError() override { return m_error.load(std::memory_order_acquire); }
    int GetErrorCode() override { return m_errorCode.load(); }
    void WaitForPacket(int ms) override;
    bool PrefaultAhead() override { return m_ring.PrefaultAhead(); }

    void Run() override;

private:
    // Streams one item into the ring; false after stop or an error.
    bool CacheItem(IBurnItem& item);
    void Fail(int code);
    void MarkFinished();

    CacheRing m_ring;
    const FileSys::BurnItemList& m_items;
    CallBacks* m_callbacks;
    std::uint64_t m_totalBytes;
    std::uint32_t m_position = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_error{false};
    std::atomic<int> m_errorCode{0};
    std::atomic<int> m_idleWait{10};
};

// Plans a ring of cacheSize / 64 KiB blocks over the items.
std::unique_ptr<ICacher> CreateDataProjectCacher(std::uint32_t cacheSize, std::uint64_t totalBytes,
                                                 const FileSys::BurnItemList& items, CallBacks* callbacks);

} // namespace Projects
