// Where the bytes of a file of a read session lie, and reading them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/filesys/FSObject.h"
#include "engine/filesys/read/VolumeRecords.h"

namespace DrvLib {
class MMDevice;
}

namespace FileSys {

struct FileDataExtents {
    std::uint16_t embeddedOffset = 0;  // data inside the file entry at this offset
    // Lengths are full allocation-descriptor length fields: bytes in the
    // low 30 bits, the extent type in the top two.
    std::vector<ExtentTableEntry> extents;
};

// The file's recorded extents when it carries UDF allocation data, else
// its size laid out from its start address in extents of at most
// 0x3FFFF800 bytes.
FileDataExtents ExtentsOfFile(const File& file);

// Reads length bytes from the offset (the caller keeps them inside the
// file). Extents not recorded read as zeros. 0, or the drive's code of
// the failed read; `done` counts the bytes delivered either way.
int ReadFileData(DrvLib::MMDevice& device, const File& file, std::uint64_t offset, std::uint8_t* buffer,
                 std::uint64_t length, std::uint64_t& done);

} // namespace FileSys
