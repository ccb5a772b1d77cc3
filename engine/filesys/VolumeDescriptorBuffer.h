#pragma once

#include <cstdint>
#include <cstring>

namespace FileSys {

// One 2048-byte volume descriptor being read or built.
struct VolumeDescriptorBuffer {
    void Clear() { std::memset(bytes, 0, sizeof(bytes)); }

    std::uint8_t bytes[2048];
};

} // namespace FileSys
