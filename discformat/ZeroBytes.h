// Runs of zero bytes: the emulated disc keeps zero blocks as holes, and the
// readers hand out the holes of sparse files as zeros.
#pragma once

#include <cstdint>

namespace Bytes {

// True when all `count` bytes are zero.
bool AreZero(const std::uint8_t* data, std::uint64_t count);

// Sets `count` bytes to zero, page by page, leaving pages that are already
// zero unwritten: memory that stays clean stays shared with the thread that
// reads it next, where a write would take every line away from it.
void FillZeros(std::uint8_t* data, std::uint64_t count);

} // namespace Bytes
