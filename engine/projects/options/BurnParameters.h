#pragma once

#include <cstdint>

namespace Projects {

// The speed asked for when the drive cannot say its current one: on every
// medium the drive takes it as its fastest.
inline constexpr std::int32_t kFastestWriteSpeed = 0xFFFF;

// The write settings a project hands, unchanged, to every write task.
struct BurnParameters {
    std::uint8_t TestWrite = 0;
    std::uint8_t Finalize = 0; // 0 leaves the disc appendable
    std::uint8_t UnderrunProtection = 0;
    std::uint8_t PerformOPC = 0;
    std::int32_t WriteSpeed = 0;    // KB/s
    std::int32_t StartAddress = -1; // first LBA of the session; -1: ask the drive
    // The last writing step on this disc: only then is the drive's state
    // reset, a rewritable DVD's session closed and the drive returned to
    // reading.
    std::uint8_t LastTask = 1;
    std::int32_t LastAddress = -1; // highest LBA + 1 writable; -1 no limit
};

} // namespace Projects
