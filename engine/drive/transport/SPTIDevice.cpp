/*
 * Runs a drive's commands over a pass-through handle that is opened on demand and, with auto-close
 * on, dropped after each command. Status and sense live in the exchange object, not in the handle,
 * so they can still be read once the handle is closed. Exclusive use needs a handle that is
 * already open, while media-change notification goes through the drive letter.
 */
#include "engine/drive/transport/SPTIDevice.h"

#include "engine/drive/transport/DriveLetterServices.h"
#include "engine/support/errors/EngineErrors.h"

namespace DrvLib {

// The descriptor is copied, so the device does not depend on the driver's list, which the next
// Scan clears.
SPTIDevice::SPTIDevice(SPTIDriver& driver, const SptiDescriptor& descriptor)
    : PhysicalDevice(descriptor), m_driver(&driver), m_descriptor(descriptor)
{
}

SPTIDevice::~SPTIDevice()
{
    CloseDeviceHandle();
}

KString& SPTIDevice::GetDriveLetter(KString& out)
{
    return out = m_driver->GetDriveString(this);
}

bool SPTIDevice::OpenDeviceHandle()
{
    m_handle = m_driver->GetStorage().Open(m_descriptor.devicePath);
    // The new handle replaces any earlier one, which is closed by the assignment.
    return m_handle != nullptr;
}

bool SPTIDevice::CloseDeviceHandle()
{
    const bool wasOpen = m_handle != nullptr;
    m_handle.reset();
    return wasOpen;
}

void SPTIDevice::SetAutoClose(bool autoClose)
{
    m_autoClose = autoClose;
    // Closes in both cases; the next command opens the handle again.
    CloseDeviceHandle();
}

bool SPTIDevice::ExecuteCommand(CommandBlock& cdb, uint32_t, ScsiBuffer* buffer, bool dataOut)
{
    if (!m_handle && !OpenDeviceHandle()) {
        // No stale status or sense of an earlier command stands for this one.
        m_exchange.MarkNotDelivered();
        return false;
    }
    const bool good = m_exchange.Execute(*m_handle, cdb, kCommandTimeoutMs, buffer, dataOut);
    if (m_autoClose)
        CloseDeviceHandle();
    return good;
}

int SPTIDevice::BeginExclusiveUse(TaskList& tasks)
{
    // The base class goes first, and its error is returned before the drive lock is tried.
    if (const int code = PhysicalDevice::BeginExclusiveUse(tasks))
        return code;
    // The lock lives on the current handle; it is not opened for it.
    if (!m_handle || !m_handle->LockExclusive(kExclusiveCaller))
        return ErrDeviceLocked;
    return 0;
}

int SPTIDevice::EndExclusiveUse(TaskList& tasks)
{
    const int code = PhysicalDevice::EndExclusiveUse(tasks);
    if (m_handle)
        m_handle->UnlockExclusive(); // a failed unlock changes nothing for the caller
    return code;
}

bool SPTIDevice::SetMediaChangeNotification(bool enable)
{
    KString drive;
    return SetMediaChangeNotificationByLetter(m_driver->GetStorage(), GetDriveLetter(drive), enable);
}

bool SPTIDevice::GetDeviceInformation(DeviceInformation& info)
{
    if (PhysicalDevice::GetDeviceInformation(info))
        AddDriveLetterInformation(m_driver->GetStorage(), m_descriptor.driveString, info);
    return true;
}

} // namespace DrvLib
