/*
 * Computes a 16-bit CRC eight bytes at a time from compile-time tables, then handles the zero to
 * seven bytes left over singly. The running value goes in and comes back out, so data may be fed
 * in pieces of any length.
 */
#include "engine/support/coding/Crc16.h"

#include <array>

namespace {

// kTables[0] is the byte-at-a-time table; kTables[k] gives a byte's effect
// on the value after k more bytes, so eight bytes take one step.
using Crc16Tables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr Crc16Tables MakeTables()
{
    Crc16Tables tables{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        // The shifts leave bits above the low 16, which the cast drops: for i = 1 the loop ends at
        // 0x11021 and 0x1021 is stored.
        tables[0][i] = static_cast<std::uint16_t>(crc);
    }
    for (std::size_t k = 1; k < tables.size(); ++k)
        for (unsigned i = 0; i < 256; ++i) {
            const std::uint16_t previous = tables[k - 1][i];
            tables[k][i] = static_cast<std::uint16_t>((previous << 8) ^ tables[0][previous >> 8]);
        }
    return tables;
}

constexpr Crc16Tables kTables = MakeTables();

} // namespace

std::uint16_t Crc16Update(std::uint16_t crc, const void* bytes, std::size_t length)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    // The old value is 16 bits wide, so it mixes into p[0] and p[1] only.
    for (; length >= 8; length -= 8, p += 8)
        crc = static_cast<std::uint16_t>(kTables[7][(crc >> 8) ^ p[0]] ^ kTables[6][(crc & 0xFF) ^ p[1]] ^
                                         kTables[5][p[2]] ^ kTables[4][p[3]] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^
                                         kTables[1][p[6]] ^ kTables[0][p[7]]);
    for (; length > 0; --length, ++p)
        crc = static_cast<std::uint16_t>((crc << 8) ^ kTables[0][((crc >> 8) ^ *p) & 0xFF]);
    return crc;
}
