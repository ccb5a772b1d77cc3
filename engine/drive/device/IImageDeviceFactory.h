#pragma once

#include "engine/support/text/KString.h"

namespace DrvLib {
class MMDevice;
}

namespace RavIZA {

// Makes the engine's image device for the current project; the device
// manager calls it each time it opens the image device.
class IImageDeviceFactory {
public:
    virtual ~IImageDeviceFactory() = default;

    // A new image device over the path, owned by the caller, or null.
    virtual DrvLib::MMDevice* CreateImageDevice(const KString& path) = 0;
};

} // namespace RavIZA
