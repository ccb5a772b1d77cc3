// Mounts of a device, read from the kernel's mount table (mountinfo format).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Platform {

struct MountEntry {
    std::string deviceId;   // "11:0"
    std::string mountPoint; // unescaped
    std::string source;     // "/dev/sr0"
};

std::vector<MountEntry> ParseMountInfo(std::string_view text);

// Mount points of a device, matched by major:minor or by source path, in
// mount order.
std::vector<std::string> MountPointsOf(const std::vector<MountEntry>& mounts, std::string_view deviceId,
                                       std::string_view devicePath);

} // namespace Platform
