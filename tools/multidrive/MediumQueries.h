// Queries built on the drive commands: the medium type with its fallbacks
// for drives without profiles, the drive's capabilities, the write
// parameters for each medium and the disc's sizes.
#pragma once

#include "tools/multidrive/ScsiDevice.h"

#include <chrono>
#include <cstdint>

namespace Multidrive {

// Medium type of a GET CONFIGURATION current profile.
TMedium MediumOfProfile(uint16_t profile);

TMedium GetMediumType(TSCSIDevice& d);
bool ReadCapabilities(TSCSIDevice& d);
bool SetWriteParameters(TSCSIDevice& d, bool testWrite, bool burnProof, TMedium medium, bool keepOpen);
uint32_t SessionCount(TSCSIDevice& d);
uint32_t LastTrackOfLastSession(TSCSIDevice& d);
uint32_t FormattedCapacity(TSCSIDevice& d);
uint32_t ISOVolumeSize(TSCSIDevice& d);
bool Writable(TSCSIDevice& d);
uint32_t FreeBlocksOnDisc(TSCSIDevice& d);
uint32_t TotalBlocksOnDisc(TSCSIDevice& d);
bool SetStreamingPerformance(TSCSIDevice& d, uint32_t endLba, uint32_t readSize, uint32_t writeSize);
bool SendDVDRTimestamp(TSCSIDevice& d, std::chrono::system_clock::time_point when);

// Speeds in KB/s, each after a fresh ReadCapabilities.
uint16_t DeviceMaxReadSpeed(TSCSIDevice& d);
uint16_t DeviceMaxWriteSpeed(TSCSIDevice& d);
uint16_t CurrentReadSpeed(TSCSIDevice& d);
uint16_t CurrentWriteSpeed(TSCSIDevice& d);
uint16_t MaximumWriteSpeed(TSCSIDevice& d);

uint32_t FreeBufferBytes(const TSCSIDevice& d);

} // namespace Multidrive
