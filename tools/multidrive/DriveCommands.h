// The drive commands the burning component sends, one command block each
// through ExecSCSICommand. Each returns whether the drive took it; the
// sense data stays in the record (LastSenseInfo, DeviceError). None retries.
#pragma once

#include "tools/multidrive/ScsiDevice.h"

#include <cstdint>

namespace Multidrive {

bool TestUnitReady(TSCSIDevice& d);
bool Rezero(TSCSIDevice& d);
// `parameter` is CDB byte 1 (11h: format data follows, format code 1).
bool FormatUnit(TSCSIDevice& d, uint8_t parameter, const uint8_t* list, uint32_t length);
bool Inquiry(TSCSIDevice& d); // 64 bytes into tmpBuffer
bool LoadMedium(TSCSIDevice& d, bool immediate);
bool EjectMedium(TSCSIDevice& d, bool immediate);
bool AllowRemoval(TSCSIDevice& d);
bool ReadFormatCapacities(TSCSIDevice& d); // 124 bytes into tmpBuffer
bool Read10(TSCSIDevice& d, uint32_t lba, uint16_t blocks, uint8_t* buffer);
bool Write10(TSCSIDevice& d, uint32_t lba, uint16_t blocks, uint32_t bytes, uint8_t* buffer);
bool SyncCache(TSCSIDevice& d, bool immediate);
bool ReadTOC(TSCSIDevice& d, uint8_t format, uint8_t track, uint16_t length, uint8_t* buffer, bool msf);
bool GetConfiguration(TSCSIDevice& d, uint8_t* buffer, uint16_t length, uint16_t feature);
bool ReadDiscState(TSCSIDevice& d, uint8_t* buffer, uint16_t length);
// 38 bytes into TrackInformation, its 32-bit fields turned into host order.
bool ReadTrackInformation(TSCSIDevice& d, uint8_t track);
bool ReserveTrack(TSCSIDevice& d, uint32_t blocks);
bool ModeSelect10(TSCSIDevice& d, uint8_t* buffer, uint16_t length);
bool ModeSense10(TSCSIDevice& d, uint8_t* buffer, uint16_t length, bool defaults, uint8_t page);
bool CloseTrackSession(TSCSIDevice& d, bool immediate, uint8_t function, uint8_t b3, uint8_t b4, uint8_t b5);
bool CloseTrackOrSession(TSCSIDevice& d, bool track, bool immediate);
// 32 bytes into tmpBuffer; sets DeviceBufferSize and DeviceBufferPosition.
bool ReadBufferCapacity(TSCSIDevice& d);
bool Blank(TSCSIDevice& d, bool quick);
bool SetStreaming(TSCSIDevice& d, uint8_t* buffer, uint16_t length);
// Speeds in KB/s; 0 asks for the maximum.
bool SetCDSpeed(TSCSIDevice& d, uint16_t readSpeed, uint16_t writeSpeed);
bool SendDVDStructure(TSCSIDevice& d, uint8_t format, uint8_t* buffer, uint16_t length);

} // namespace Multidrive
