#pragma once

#include <cstdint>

namespace FileSys::ISOLib {

// Longest base (before the last '.'), extension (after it) and whole name
// including the dot.
struct NameLimits {
    std::int32_t base;
    std::int32_t extension;
    std::int32_t total;
};

inline constexpr NameLimits kISOLevel1FileLimits{8, 3, 12};
inline constexpr NameLimits kISOLevel1DirLimits{8, 0, 8};
// Level 2 as ECMA-119 has it: name and extension together at most 30
// characters, folders at most 31.
inline constexpr NameLimits kISOLevel2FileLimits{30, 30, 31};
inline constexpr NameLimits kISOLevel2DirLimits{31, 0, 31};
inline constexpr NameLimits kISOLevel3FileLimits{127, 127, 128};
inline constexpr NameLimits kISOLevel3DirLimits{128, 0, 128};
inline constexpr NameLimits kISOLongFileLimits{206, 206, 207};
inline constexpr NameLimits kISOLongDirLimits{207, 0, 207};
// Joliet uses the same limits for files and directories.
inline constexpr NameLimits kJolietLimits{64, 64, 64};
inline constexpr NameLimits kJolietLongLimits{103, 103, 103};

} // namespace FileSys::ISOLib
