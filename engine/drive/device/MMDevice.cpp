/*
 * Supplies interface defaults: auto-close is ignored, start/stop reports success, and Write12
 * becomes a virtual Write10 call.
 */
#include "engine/drive/device/MMDevice.h"

namespace DrvLib {

void MMDevice::SetAutoClose(bool) {}

bool MMDevice::StartStopUnit(uint8_t)
{
    return true;
}

bool MMDevice::Write12(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer, bool, bool)
{
    return Write10(lba, blockCount, buffer);
}

MMDevice::~MMDevice() = default;

} // namespace DrvLib
