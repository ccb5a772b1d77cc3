// Storage backend over the kernel's optical drives: sysfs for the list,
// /dev/srN handles, SG_IO for command blocks, the mount table for volumes.
#pragma once

#include "platform/DriveLetterMap.h"
#include "platform/StorageLayer.h"
#include "platform/linux/LinuxSystemCalls.h"
#include "platform/linux/SysfsScanner.h"

#include <memory>

namespace Platform {

class LinuxStorage : public StorageLayer {
public:
    LinuxStorage(LinuxSystemCalls calls, LinuxPaths paths, std::string_view letterSetting);

    std::vector<DriveInfo> ListDrives() override;
    std::unique_ptr<DeviceHandle> Open(std::string_view path) override;
    DriveType GetDriveType(std::string_view root) override;
    std::optional<DriveLetterEntry> ResolveDriveLetter(std::string_view drive) override;

    struct Drive {
        SysfsDrive sysfs;
        char letter = 0;
    };

private:
    // Rescanned on every call: drives come and go.
    std::vector<Drive> Scan() const;

    std::shared_ptr<const LinuxSystemCalls> m_calls;
    LinuxPaths m_paths;
    DriveLetterMap m_letters;
};

} // namespace Platform
