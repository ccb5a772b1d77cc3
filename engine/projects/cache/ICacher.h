#pragma once

#include <cstdint>

#include "engine/support/base/PolymorphicMix.h"

namespace Projects {

// Sectors the writer may send as one command.
struct CachePacket {
    std::uint8_t* data = nullptr;
    std::uint32_t sectorCount = 0;
    std::uint32_t sectorSize = 2048;
};

// Streams a prepared session as packets of sectors, reading ahead on a
// thread of its own.
class ICacher : public PolymorphicMix {
public:
    // Before Start: reads ahead at most this many bytes, whatever the
    // cache size asked for.
    virtual void BoundReadAhead(std::uint32_t bytes) = 0;
    // Sets the address of the first item and starts reading ahead.
    virtual void Start(std::uint32_t startAddress) = 0;
    // Stops the reading thread, waits for it and frees the ring.
    virtual void Stop() = 0;
    virtual std::uint64_t GetTotalBytes() = 0;
    // Filled share of the ring, 0 to 1.
    virtual float GetFillLevel() = 0;
    // The next packet; a sector count of 0 when none is ready.
    virtual CachePacket GetPacket() = 0;
    // The writer consumed this many sectors of the packet.
    virtual void ReleasePacket(const CachePacket& packet) = 0;
    // Pause of the reading thread while the ring is full.
    virtual void SetIdleWait(int ms) = 0;
    // True once every item was read (or reading stopped).
    virtual bool IsFinished() = 0;
    virtual bool HasError() = 0;
    // Waits up to `ms` for a packet or the end of the stream.
    virtual void WaitForPacket(int ms) = 0;
    // For the writer while the stream first fills: readies some of the
    // memory the reader has yet to reach; false when there is none left.
    virtual bool PrefaultAhead() { return false; }
    // The engine code of the failure HasError reports: 246 for a read
    // error, or the code the item gave (139 for a file that cannot be
    // opened).
    virtual int GetErrorCode() = 0;
};

} // namespace Projects
