// The content of the test discs: word j (big-endian, 32 bits) of block n
// holds n * 512 + j, so every block differs from every other. The guest
// runner (peer_guest.py) writes the same pattern into the image files.
#pragma once

#include <cstdint>

namespace PeerPattern {

constexpr uint32_t kSectorBytes = 2048;
// Blocks from 0 that carry the pattern and that the disc reader compares
// (the image's last block carries it too).
constexpr uint32_t kReaderSectors = 1000;

inline void Fill(uint32_t lba, uint8_t* sector)
{
    for (uint32_t j = 0; j < kSectorBytes / 4; ++j) {
        const uint32_t v = lba * (kSectorBytes / 4) + j;
        sector[4 * j] = uint8_t(v >> 24);
        sector[4 * j + 1] = uint8_t(v >> 16);
        sector[4 * j + 2] = uint8_t(v >> 8);
        sector[4 * j + 3] = uint8_t(v);
    }
}

} // namespace PeerPattern
