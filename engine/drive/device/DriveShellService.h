// What the desktop must hear when the engine takes a drive for itself and
// gives it back: the medium is reported removed, and the volume is
// dismounted so its file system is read afresh. Replaceable so the
// platform layer and tests can plug in their own.
#pragma once

#include "engine/support/text/KString.h"

namespace DrvLib {

class IDriveShellService {
public:
    virtual ~IDriveShellService() = default;
    // rootPath: the drive string and a backslash ("E:\").
    virtual void NotifyMediumRemoved(const KString& rootPath) = 0;
    // Errors are not reported: a volume that cannot be dismounted stays.
    virtual void DismountVolume(const KString& driveString) = 0;
};

class DriveShellService {
public:
    static IDriveShellService& Current();
    // Installs a service for the process and returns the previous one;
    // null restores the default, which does nothing.
    static IDriveShellService* Install(IDriveShellService* service);
};

} // namespace DrvLib
