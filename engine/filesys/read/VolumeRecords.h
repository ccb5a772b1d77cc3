// Records the volume queries of a read session fill for the host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/filesys/ISOInfoEx.h"
#include "engine/filesys/PackedDate.h"

namespace FileSys {

// The volume records of a read session, in the public header's layout.
using ISOVolumeInformation = ::ISOVolumeInformation;
using UDFVolumeInformation = ::UDFVolumeInformation;

#pragma pack(push, 1)
struct BootVolumeInformation {
    std::uint32_t DescriptorAddress;
    char16_t IdString[24];
    std::uint8_t BootIndicator;
    std::int32_t LoadSegment;
    std::int32_t PlatformId;
    std::int32_t Emulation;
    std::int32_t SectorCount;
};

// Head of a file's extent table: the offset of data embedded in its file
// entry (0 when not embedded) and the number of extents that follow, each
// a 32-bit LBA and a 32-bit length field.
struct ExtentTableHeader {
    std::uint16_t EmbeddedOffset;
    std::uint32_t ExtentCount;
};
struct ExtentTableEntry {
    std::uint32_t Lba;
    std::uint32_t Length;
};
#pragma pack(pop)

static_assert(sizeof(BootVolumeInformation) == 4 + 48 + 1 + 16);
static_assert(offsetof(BootVolumeInformation, LoadSegment) == 53);
static_assert(sizeof(ExtentTableHeader) == 6);
static_assert(sizeof(ExtentTableEntry) == 8);

} // namespace FileSys
