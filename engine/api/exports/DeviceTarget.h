#pragma once

// The drive an export works on: a device index of the plain family or the
// name its DA twin passes. Each operation is written once against a
// DeviceTarget and exported twice.

#include <cstdint>
#include <memory>

#include "engine/api/Orbisk.h"
#include "engine/api/exports/ExportFrame.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/support/text/KString.h"

namespace RavIZA {

class DeviceTarget {
public:
    static DeviceTarget ByIndex(int32_t index) { return DeviceTarget(index, nullptr, false); }
    static DeviceTarget ByName(const char16_t* name) { return DeviceTarget(0, name, true); }

    // A DA twin called without a name.
    bool Missing() const { return m_byName && !m_name; }

    // The engine's call frame around body(MMDevice&): job check, the device
    // resolved and opened (3 for a bad index, 1 when nothing opens), 23
    // when needsMedium and the drive does not become ready.
    template <class Body>
    int Use(Orbisk& engine, bool needsMedium, Body&& body) const
    {
        if (m_byName)
            return engine.WithNamedDevice(Wide(m_name), needsMedium, body);
        return engine.WithDevice(m_index, needsMedium, body);
    }

    // The drive opened outside the call frame, for the few operations that
    // take no engine mutex; null when nothing opens.
    std::unique_ptr<DrvLib::MMDevice> OpenUnframed(Orbisk& engine) const
    {
        DeviceManager& devices = engine.Devices();
        if (!m_byName)
            return devices.OpenDevice(m_index);
        const int number = devices.FindDeviceIndex(Wide(m_name));
        return number < 0 ? nullptr : devices.OpenDeviceByIndex(number);
    }

private:
    DeviceTarget(int32_t index, const char16_t* name, bool byName) : m_index(index), m_name(name), m_byName(byName) {}

    int32_t m_index;
    const char16_t* m_name;
    bool m_byName;
};

// The drive's name as the error device name, for failures that name it.
inline void BlameDevice(Orbisk& engine, DrvLib::MMDevice& device)
{
    KString name;
    engine.SetErrorDeviceName(device.GetName(name));
}

// Waits for the medium as the session and track queries do: 23 with the
// drive named when it does not become ready.
inline int WaitForMedium(Orbisk& engine, DrvLib::MMDevice& device)
{
    if (device.TestUnitReady(Orbisk::kReadyTimeoutMs))
        return ErrNone;
    BlameDevice(engine, device);
    return ErrNoMedium;
}

} // namespace RavIZA
