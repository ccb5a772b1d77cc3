#pragma once

#include <cstdint>
#include <cstring>
#include "discformat/SectorSizes.h"

namespace Projects {

// The engine's compressed or encrypted discs and images carry a 2048-byte
// signature sector at LBA 0: bytes 0-5 the letters below, byte 6 'e' when
// the data are encrypted (else 0), byte 7 'c' when compressed (else 0).
inline constexpr char kDiscSignature[6] = {'O', 'R', 'B', 'I', 'S', 'K'};
inline constexpr std::uint32_t kDiscSignatureLength = 6;
inline constexpr std::uint32_t kDiscSignatureEncryptedOffset = 6;
inline constexpr std::uint32_t kDiscSignatureCompressedOffset = 7;
inline constexpr char kDiscSignatureEncrypted = 'e';
inline constexpr char kDiscSignatureCompressed = 'c';
inline constexpr std::uint32_t kDiscSignatureLBA = 0;
inline constexpr std::uint32_t kDiscSignatureSectorBytes = DiscFormat::kDataSectorSize;

// Fills a whole signature sector.
inline void FillSignatureSector(std::uint8_t* sector, bool encrypted, bool compressed)
{
    std::memset(sector, 0, kDiscSignatureSectorBytes);
    std::memcpy(sector, kDiscSignature, kDiscSignatureLength);
    sector[kDiscSignatureEncryptedOffset] = encrypted ? kDiscSignatureEncrypted : 0;
    sector[kDiscSignatureCompressedOffset] = compressed ? kDiscSignatureCompressed : 0;
}

} // namespace Projects
