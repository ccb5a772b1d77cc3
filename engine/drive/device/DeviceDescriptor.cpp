/*
 * Builds the one-line log text of a drive, replacing what out held and returning it.
 */
#include "engine/drive/device/DeviceDescriptor.h"

namespace DrvLib {

KString& DeviceDescriptor::ToLogText(KString& out) const
{
    out = driveString;
    out += KString::Formatted(" [%d:%d:%d] %s %s %s", hostAdapter, target, lun, vendor, product, revision);
    return out;
}

} // namespace DrvLib
