#pragma once

#include <cstdint>

#include "discformat/ByteFields.h"

namespace FileSys::ISOLib {

// Number fields of ISO 9660 structures recorded in both byte orders:
// little-endian copy, then big-endian copy.
inline void PutBoth16(std::uint8_t* p, std::uint16_t v)
{
    Bytes::PutLE16(p, v);
    Bytes::PutBE16(p + 2, v);
}

inline void PutBoth32(std::uint8_t* p, std::uint32_t v)
{
    Bytes::PutLE32(p, v);
    Bytes::PutBE32(p + 4, v);
}

// The 7-byte date of directory records and time-stamp entries: years since
// 1900, month, day, hour, minute, second in UTC, offset 0. A time that
// cannot be represented gives 148, 0, 0, 255, 255, 255, 0.
void PutRecordDate(std::uint8_t* p, std::int64_t time);

} // namespace FileSys::ISOLib
