#pragma once

#include <cstdint>

namespace DrvLib {
class MMDevice;
}

namespace RavIZA {

// Reads count sectors from lba into the caller's buffer of bufferSize
// bytes: whole 2352-byte sectors for mode 2 on a CD, else 2048 bytes of
// user data. 1 for a missing buffer or a range outside the medium, 26 when
// the sectors do not fit the buffer, 4 when the capacity cannot be read;
// a failed read zeroes the whole buffer and gives the drive's error.
int ReadSectorsInto(DrvLib::MMDevice& device, std::int32_t lba, std::int32_t count, std::int32_t mode, void* buffer,
                    std::int32_t bufferSize);

} // namespace RavIZA
