// Sub-channel pieces: the CRC of Q frames and CD-Text packs, Q taken out of
// written P-W data, CD-Text packs taken out of packed R-W data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform::SubChannel {

uint16_t Crc(const uint8_t* p, size_t n); // CRC-16 (x^16+x^12+x^5+1), inverted

// Q bits of 96 P-W bytes (bit 6 of each byte) into 12 bytes.
void QFromPw(const uint8_t* pw96, uint8_t q[12]);
// Spreads a Q frame over 96 P-W bytes (other channels zero).
void QToPw(const uint8_t q[12], uint8_t* pw96);
// The 18-byte CD-Text packs carried by 96 bytes of packed R-W data whose
// CRC checks out.
std::vector<std::vector<uint8_t>> CdTextPacks(const uint8_t* packedRw96);

} // namespace Platform::SubChannel
