#pragma once

#include <cstdint>

#include "engine/filesys/udf/UdfRecords.h"

namespace FileSys::UDFLib {

// Descriptor tag version of a revision code: 2 below 2.00, else 3.
inline constexpr std::uint16_t TagVersionFor(std::uint16_t revision)
{
    return revision < 0x200 ? 2 : 3;
}

// Stamps a tag: identifier, version, serial number 1 and location; the CRC
// over length - 16 bytes after the tag, then the checksum.
void StampDescriptor(void* descriptor, std::uint16_t identifier, std::uint16_t version, std::uint32_t location,
                     std::uint32_t length);

// The 16-bit sum of an implementation use extended attribute's first 48
// bytes, stored in the first two bytes of its implementation use.
void SetEAHeaderChecksum(ImplementationUseExtendedAttribute* attribute);
std::uint16_t EAHeaderChecksum(const ImplementationUseExtendedAttribute* attribute);

} // namespace FileSys::UDFLib
