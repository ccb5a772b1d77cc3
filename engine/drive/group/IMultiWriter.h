// What a drive group needs of the writer that feeds one stream to all of
// its drives: queue a block, drain and end, report the ring's state and
// which drive failed.
#pragma once

#include <cstdint>

#include "engine/drive/commands/CommandBlock.h"

namespace DrvLib {

class IMultiWriter {
public:
    // Queues one block (at most 65,536 bytes). False when the ring is full
    // (sense 02/04/08, long write in progress), when the block does not fit
    // a ring block (05/24/00), or when every drive has failed (the sense of
    // the first failed drive). `sense` holds a 33-byte sense record; on
    // success it is zeroed.
    virtual bool Write(int32_t firstAddress, uint16_t sectorCount, const ScsiBuffer& data, uint8_t* sense) = 0;
    // Waits until every queued block is written by every drive still
    // working, lets each such drive synchronise its cache and ends the
    // threads. False when a drive failed its writes or its cache flush.
    virtual bool Finish() = 0;
    virtual bool GetBufferState(uint32_t& bufferSize, uint32_t& freeBytes) = 0;
    virtual ~IMultiWriter() = default;

    // The first drive (in the group's order) that failed, or -1.
    virtual int GetFailedDrive() = 0;
    // Drives that have not failed.
    virtual uint32_t GetLiveDriveCount() = 0;
};

} // namespace DrvLib
