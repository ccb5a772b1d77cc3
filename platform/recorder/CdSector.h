// Raw 2352-byte CD sectors as the recorder lays them down, by block address,
// through the shared sector coder (sync, header, EDC, P/Q parity).
#pragma once

#include <cstdint>

#include "discformat/DiscAddress.h"
#include "discformat/SectorSizes.h"

namespace Platform::CdSector {

constexpr uint32_t kRawBytes = DiscFormat::kRawSectorSize;
constexpr uint32_t kUserBytes = DiscFormat::kDataSectorSize;
constexpr uint32_t kMode2Bytes = DiscFormat::kMode2SectorSize;
void BuildMode1(int32_t lba, const uint8_t* user, uint8_t* raw);
// The same around user data already at byte 16 of `raw`.
void BuildMode1InPlace(int32_t lba, uint8_t* raw);
// Form 1 with the given 4-byte sub-header (a data sub-header when null).
void BuildMode2Form1(int32_t lba, const uint8_t* subHeader, const uint8_t* user, uint8_t* raw);
// Sync and header around 2336 bytes as given (formless or form 2 data
// that already carries its sub-header).
void BuildMode2Formless(int32_t lba, const uint8_t* data2336, uint8_t* raw);
// CD-ROM XA: sub-header and data as given, EDC/ECC of the form the
// sub-mode byte names.
void BuildMode2Xa(int32_t lba, const uint8_t* data2336, uint8_t* raw);

// Offset of the user data in a raw sector of the given mode byte (1 or 2).
inline uint32_t UserDataOffset(uint8_t mode)
{
    return mode == 2 ? 24 : 16;
}

} // namespace Platform::CdSector
