#include "engine/projects/readers/FileExtents.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace Readers {

FileExtent FileExtentAt(int fd, std::uint64_t position)
{
    constexpr FileExtent kData{FileExtent::kUnbounded, false};
    const auto at = static_cast<off_t>(position);
    if (at < 0)
        return kData;
    const off_t data = ::lseek(fd, at, SEEK_DATA);
    if (data < 0) {
        // No data at or after the position: a hole up to the end, or the
        // position is past the end.
        struct stat status {};
        if (errno != ENXIO || ::fstat(fd, &status) != 0 || status.st_size <= at)
            return kData;
        return {static_cast<std::uint64_t>(status.st_size), true};
    }
    if (data > at)
        return {static_cast<std::uint64_t>(data), true};
    const off_t hole = ::lseek(fd, at, SEEK_HOLE);
    if (hole <= at)
        return kData;
    return {static_cast<std::uint64_t>(hole), false};
}

bool IsFullyAllocated(int fd)
{
    // st_blocks counts 512-byte units whatever the file system's block size.
    constexpr std::uint64_t kBlockUnit = 512;
    struct stat status {};
    return ::fstat(fd, &status) == 0 &&
           static_cast<std::uint64_t>(status.st_blocks) * kBlockUnit >= static_cast<std::uint64_t>(status.st_size);
}

} // namespace Readers
