// Where an open host file keeps data and where it has holes, so that a
// reader can write the zeros of a hole itself instead of having the system
// copy them.
#pragma once

#include <cstdint>
#include <limits>

namespace Readers {

struct FileExtent {
    // One past the last byte of the extent; kUnbounded when the file system
    // gives no end (all data as far as it can tell).
    static constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();

    std::uint64_t end;
    bool hole;
};

// The extent of the open file `fd` that `position` lies in: a hole (reads as
// zeros) up to the next data or the file's current end, or data up to the
// next hole. A position at or past the end, and a file system that cannot
// tell, give data: reading it then shows what is there.
FileExtent FileExtentAt(int fd, std::uint64_t position);

// Whether the open file `fd` has blocks for all its bytes, so that asking
// for its holes is not worth it (a file system may count its own blocks
// too: a hole such a file still has is read as the zeros it holds).
bool IsFullyAllocated(int fd);

} // namespace Readers
