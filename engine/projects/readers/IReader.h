#pragma once

#include <cstdint>

namespace Projects {

// A sequential source of the bytes of one burn item. The cacher asks for
// whole sectors at a time and deletes the reader when the item is done.
class IReader {
public:
    // Fills up to `length` bytes (a multiple of the sector size) and
    // returns how many it delivered: fewer only at the end, 0 after it,
    // negative when the source failed.
    virtual std::int32_t Read(void* buffer, std::uint32_t length) = 0;
    virtual std::uint32_t GetSectorSize() = 0;
    virtual ~IReader() = default;
};

} // namespace Projects
