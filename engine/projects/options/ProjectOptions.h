#pragma once

#include <cstdint>
#include <optional>

#include "engine/support/text/KString.h"

namespace Projects {

// Write methods of the project options.
enum WriteMethod : int { WriteMethodTAO = 0, WriteMethodDAO = 1, WriteMethodDAO96 = 2 };

// A project's burn options. Each field is empty while not set, which
// leaves the project's own value as it is when taken.
struct ProjectOptions {
    std::optional<KString> VolumeLabel; // at most kVolumeLabelUnits UTF-16 units
    std::optional<std::int32_t> WriteMethod;
    std::optional<bool> JolietFileSystem;
    std::optional<bool> Bootable;
    std::optional<KString> BootImage; // at most kBootImageUnits UTF-16 units
    std::optional<bool> Finalize;     // off leaves the disc appendable
    std::optional<bool> TestBurn;
    std::optional<bool> PerformOPC;
    std::optional<bool> VerifyAfterBurn;
    std::optional<std::int32_t> CacheSize; // read-ahead cache in bytes
    std::optional<bool> UnderrunProtection;
    std::optional<bool> EjectAfterBurn;
    std::optional<bool> AutoErase; // write from address 0 of a rewritable disc
    std::optional<bool> RockRidgeFileSystem;
    std::optional<std::int32_t> NCopies;
    std::optional<bool> PadDataTracks;

    bool operator==(const ProjectOptions&) const = default;
};

inline constexpr std::size_t kVolumeLabelUnits = 127;
// The read-ahead cache of the types' defaults, and of a project burned
// without them.
inline constexpr std::int32_t kDefaultCacheSize = 8388608;
inline constexpr std::size_t kBootImageUnits = 259;

// Set and true.
inline bool IsOn(const std::optional<bool>& flag)
{
    return flag.value_or(false);
}

} // namespace Projects
