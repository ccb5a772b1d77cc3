#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/filesys/PackedDate.h"

namespace FileSys {

#pragma pack(push, 1)
// One file-system object as handed to the host. Texts are UTF-16, 260
// units, zero-padded; a longer text is cut and then has no terminator.
struct FileEntry {
    char16_t FileName[260];
    // Path of the containing folder: empty in the root, \A\B below \A\B.
    char16_t FilePath[260];
    // Source path of a file; zero for folders.
    char16_t FileOrigin[260];
    // File: start sector; read folder: its extent, else 0.
    std::uint32_t Address;
    std::uint64_t FileSize;
    PackedDate DateTime; // modification time
    std::uint32_t Attrib;
    PackedDate CreationTime;
    PackedDate AccessTime;
    std::uint32_t UserParam;
    std::uint8_t reserved[1056];
};
#pragma pack(pop)

static_assert(sizeof(FileEntry) == 2678);
static_assert(offsetof(FileEntry, FilePath) == 520);
static_assert(offsetof(FileEntry, FileOrigin) == 1040);
static_assert(offsetof(FileEntry, Address) == 1560);
static_assert(offsetof(FileEntry, FileSize) == 1564);
static_assert(offsetof(FileEntry, DateTime) == 1572);
static_assert(offsetof(FileEntry, Attrib) == 1586);
static_assert(offsetof(FileEntry, CreationTime) == 1590);
static_assert(offsetof(FileEntry, AccessTime) == 1604);
static_assert(offsetof(FileEntry, UserParam) == 1618);
static_assert(offsetof(FileEntry, reserved) == 1622);

} // namespace FileSys
