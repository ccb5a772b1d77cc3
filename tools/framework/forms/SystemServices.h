// The system's services on Linux: the settings and home folders, volumes
// through the storage layer (the same drive letters the engine shows),
// logind's PowerOff and the desktop's opener.
#pragma once

#include "tools/framework/forms/FormServices.h"

namespace Quorvex {

// Set (to anything) in the environment, it keeps PowerOff from powering
// the machine off; the test suites always set it.
inline constexpr const char* kNoShutdownVariable = "KORVANE_NO_SHUTDOWN";

class LinuxSystem : public ISystem {
public:
    std::string AppDataFolder() override;
    std::string HomeFolder() override;
    bool DismountVolume(char drive, bool eject) override;
    bool PowerOff() override;
    bool OpenWithDesktop(const std::string& target) override;
    bool HasCDROMDrive() override;
    bool MayUseOpticalDrives() override;
    std::int64_t FreeBytes(const std::string& folder) override;
    std::string MountPoint(char drive) override;
};

} // namespace Quorvex
