// Finds the kernel's optical drives (sr0, sr1, ...) in sysfs.
#pragma once

#include "platform/StorageLayer.h"
#include "platform/linux/LinuxSystemCalls.h"

#include <optional>
#include <string>
#include <vector>

namespace Platform {

struct SysfsDrive {
    std::string name;       // "sr0"
    int32_t number = 0;     // 0 for sr0
    std::string devicePath; // "/dev/sr0"
    std::string deviceId;   // "11:0" (major:minor), empty when unknown
    std::optional<ScsiAddress> scsiAddress;
    BusType busType = BusType::Unknown;
};

// Drives in number order; an unreadable folder gives an empty list.
std::vector<SysfsDrive> ScanSysfsDrives(const LinuxSystemCalls& calls, const LinuxPaths& paths);

// Bus of a drive from its sysfs device path: USB, ATAPI, else SCSI.
BusType BusTypeOfDevicePath(std::string_view devicePath);

} // namespace Platform
