#include "engine/drive/MMDevice.h"

namespace DrvLib {

// The disc identity is taken with the medium queries; until a device class
// can answer them it reports no identity.
IDiscID* MMDevice::GetDiscID() { return nullptr; }

void MMDevice::SetAutoClose(bool) {}

bool MMDevice::StartStopUnit(uint8_t) { return true; }

bool MMDevice::Write12(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer, bool, bool)
{
    return Write10(lba, blockCount, buffer);
}

MMDevice::~MMDevice() = default;

} // namespace DrvLib
