#pragma once

#include <cstddef>
#include <cstdint>

// CRC-16 with polynomial 0x1021, most significant bit first, no reflection
// and no final XOR (CD-Text, sub-channel Q, UDF descriptor tags). The caller
// supplies the start value and any final inversion.
std::uint16_t Crc16Update(std::uint16_t crc, const void* bytes, std::size_t length);
