// A drive holding a Mount Rainier CD-RW: READ(10) takes logical block
// addresses and reads the physical blocks they are remapped to; every other
// operation goes unchanged to the wrapped drive.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/drive/device/ForwardingDevice.h"

namespace DrvLib {

class MRWDeviceDecorator : public ForwardingDevice {
public:
    explicit MRWDeviceDecorator(std::unique_ptr<MMDevice> wrapped) : ForwardingDevice(std::move(wrapped)) {}

    // User data lie in runs of 4352 blocks, each followed by 256 blocks the
    // translation steps over, after a first gap of 1280 blocks.
    static uint32_t PhysicalAddress(uint32_t logical) { return logical + (logical / 4352) * 256 + 1280; }

    // One READ(10) per block at its translated address. The buffer must
    // hold blockCount x 2048 bytes; a shorter one is refused unread.
    bool Read10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer) override;
};

// True when the CD in the drive is formatted for Mount Rainier: the blocks
// 32 and 288 before the end of track 1 begin with "SIP" and "SDT".
bool IsMRWDisc(MMDevice& device);

} // namespace DrvLib
