// Where the bytes of a file of a read session lie.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/filesys/FSObject.h"
#include "engine/filesys/read/VolumeRecords.h"

namespace FileSys {

struct FileDataExtents {
    std::uint16_t embeddedOffset = 0; // data inside the file entry at this offset
    // Lengths are full allocation-descriptor length fields: bytes in the
    // low 30 bits, the extent type in the top two.
    std::vector<ExtentTableEntry> extents;
};

// The recorded extents of a file of a UDF session (unless its data are
// embedded), else its size laid out from its start address.
FileDataExtents ExtentsOfFile(const File& file);

} // namespace FileSys
