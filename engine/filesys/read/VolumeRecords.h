// Records the volume queries of a read session fill for the host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/filesys/ISOInfoEx.h"
#include "engine/filesys/PackedDate.h"

namespace FileSys {

#pragma pack(push, 1)
// Texts are UTF-16, zero-padded, without a terminator when they fill
// their field.
struct ISOVolumeInformation {
    char16_t VolumeLabel[128];
    std::uint32_t DescriptorAddress;
    std::uint32_t VolumeSize;
    std::uint32_t RootAddress;
    std::uint32_t PathTableAddress;
    std::uint32_t PathTableSize;
    PackedDate RootDate;
    std::uint8_t Info[KESTROM_ISO_INFO_FILLED_BYTES]; // the filled part of an ISOInfoEx
};

struct UDFVolumeInformation {
    char16_t VolumeLabel[128];
    char16_t Preparer[128];
    std::uint32_t Revision;
    std::uint32_t PartitionKind;
    std::uint32_t MainSequenceAddress;
    std::uint32_t ReserveSequenceAddress;
    std::uint32_t RootAddress;
    std::uint32_t RootEntryAddress;
    std::uint32_t PartitionAddress;
    std::uint32_t PartitionLength;
    std::uint32_t LvdAddress;
    std::uint32_t PvdAddress;
    std::uint32_t FsdAddress;
    std::uint32_t VatAddress;
    std::uint32_t MetadataAddress;
    std::uint32_t SparingAddress;
    std::uint32_t FileCount;
    std::uint32_t DirectoryCount;
    PackedDate RecordingDate;
};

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

static_assert(sizeof(ISOVolumeInformation) == 256 + 20 + 14 + KESTROM_ISO_INFO_FILLED_BYTES);
static_assert(offsetof(ISOVolumeInformation, RootDate) == 276);
static_assert(sizeof(UDFVolumeInformation) == 512 + 64 + 14);
static_assert(offsetof(UDFVolumeInformation, RecordingDate) == 576);
static_assert(sizeof(BootVolumeInformation) == 4 + 48 + 1 + 16);
static_assert(offsetof(BootVolumeInformation, LoadSegment) == 53);
static_assert(sizeof(ExtentTableHeader) == 6);
static_assert(sizeof(ExtentTableEntry) == 8);

} // namespace FileSys
