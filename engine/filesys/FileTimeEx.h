#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/filesys/PackedDate.h"

namespace FileSys {

#pragma pack(push, 1)
// The project-wide file dates: while Enabled is set, added files and
// folders take each date whose use flag is set.
struct FileTimeEx {
    std::uint8_t UseCreationTime;
    FileSys::PackedDate CreationTime;
    std::uint8_t UseModificationTime;
    FileSys::PackedDate ModificationTime;
    std::uint8_t UseAccessTime;
    FileSys::PackedDate AccessTime;
    std::uint8_t Enabled;
    std::uint8_t reserved[2];
};
#pragma pack(pop)
static_assert(offsetof(FileTimeEx, UseModificationTime) == 15);
static_assert(offsetof(FileTimeEx, ModificationTime) == 16);
static_assert(offsetof(FileTimeEx, UseAccessTime) == 30);
static_assert(offsetof(FileTimeEx, Enabled) == 45);
static_assert(sizeof(FileTimeEx) == 48);

} // namespace FileSys
