// Multi-byte fields of on-disc records and drive commands: little-endian
// (ISO 9660 and UDF records, image headers) and big-endian (command blocks,
// drive answers, the big-endian half of ISO 9660 both-order fields). Fields
// are read and written byte by byte, so they may lie at any address.
#pragma once

#include <cstdint>

namespace Bytes {

// Converts between integers and their bytes in a stated order, using shifts instead of pointer
// casts, so results depend neither on the host's byte order nor on alignment. The 64-bit functions
// are built from two 32-bit ones. No length is checked: the caller must provide as many bytes as
// the function's name has bits divided by eight.
constexpr std::uint16_t GetLE16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
constexpr std::uint32_t GetLE32(const std::uint8_t* p)
{
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more shifted by 24 would reach the sign bit.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
constexpr std::uint64_t GetLE64(const std::uint8_t* p)
{
    return std::uint64_t(GetLE32(p)) | std::uint64_t(GetLE32(p + 4)) << 32;
}

constexpr std::uint16_t GetBE16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
constexpr std::uint32_t GetBE24(const std::uint8_t* p)
{
    // The result lies between 0 and 0xFFFFFF; the top eight bits are zero.
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
}
constexpr std::uint32_t GetBE32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
constexpr std::uint64_t GetBE64(const std::uint8_t* p)
{
    return std::uint64_t(GetBE32(p)) << 32 | GetBE32(p + 4);
}

constexpr void PutLE16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
constexpr void PutLE32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}
constexpr void PutLE64(std::uint8_t* p, std::uint64_t v)
{
    // The cast keeps the low 32 bits, which go first in this order.
    PutLE32(p, static_cast<std::uint32_t>(v));
    PutLE32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

constexpr void PutBE16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
// Bits above the lowest 24 are dropped without notice: 0x01020304 is stored as 02 03 04.
constexpr void PutBE24(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 16);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v);
}
constexpr void PutBE32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}
constexpr void PutBE64(std::uint8_t* p, std::uint64_t v)
{
    // The high half goes first here, the reverse of the little-endian version.
    PutBE32(p, static_cast<std::uint32_t>(v >> 32));
    PutBE32(p + 4, static_cast<std::uint32_t>(v));
}

} // namespace Bytes
