#pragma once

#include <cstdint>

namespace FileSys::ISOLib {

// Number fields of ISO 9660 structures.
inline void PutLE16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutBE16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

inline void PutLE32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline void PutBE32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Little-endian copy, then big-endian copy.
inline void PutBoth16(std::uint8_t* p, std::uint16_t v)
{
    PutLE16(p, v);
    PutBE16(p + 2, v);
}

inline void PutBoth32(std::uint8_t* p, std::uint32_t v)
{
    PutLE32(p, v);
    PutBE32(p + 4, v);
}

// The 7-byte date of directory records and time-stamp entries: years since
// 1900, month, day, hour, minute, second in UTC, offset 0. A time that
// cannot be represented gives 148, 0, 0, 255, 255, 255, 0.
void PutRecordDate(std::uint8_t* p, std::int64_t time);

} // namespace FileSys::ISOLib
