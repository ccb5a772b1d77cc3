/*
 * Sets the drive to the speed it reports now, or to its maximum when that is missing or zero; if
 * both queries fail, the speed stays untouched.
 */
#include "engine/media/tasks/TrackReading.h"

#include "engine/drive/device/MMDevice.h"

namespace Media {

void UseFastestReading(DrvLib::MMDevice& device, bool alsoWriteSpeed)
{
    std::uint32_t speed = 0;
    if ((device.GetCurrentReadSpeed(speed) && speed != 0) || device.GetMaxReadSpeed(speed))
        device.SetReadSpeed(speed);
    if (!alsoWriteSpeed)
        return;
    speed = 0;
    if ((device.GetCurrentWriteSpeed(speed) && speed != 0) || device.GetMaxWriteSpeed(speed))
        device.SetWriteSpeed(speed);
}

} // namespace Media
