// Drive lists, selection and readiness.
#include <vector>

#include "engine/api/TextOut.h"
#include "engine/api/exports/ExportFrame.h"
#include "engine/api/include/kestrom.h"

using namespace RavIZA;

namespace {

// One name per slot of KESTROM_DEVICE_NAME_CHARS characters. *count holds
// the caller's slot count on entry and the name count on return; 26 when
// the names did not all fit. A null buffer only counts.
int32_t PutNameSlots(const std::vector<KString>& names, char16_t* buffer, int32_t* count)
{
    const auto slots = buffer ? static_cast<std::size_t>(*count > 0 ? *count : 0) : 0u;
    *count = static_cast<int32_t>(names.size());
    for (std::size_t i = 0; i < names.size() && i < slots; ++i)
        PutFixedText(names[i], buffer + i * KESTROM_DEVICE_NAME_CHARS, KESTROM_DEVICE_NAME_CHARS);
    return buffer && names.size() > slots ? ErrBufferTooSmall : ErrNone;
}

int32_t PutDeviceName(const KString& name, char16_t* buffer, int32_t* length)
{
    if (!length)
        return ErrBadParameter;
    if (name.IsEmpty())
        return ErrGeneral;
    return PutText(TextOut::CapacityInLengthOut, name, buffer, length);
}

// A selection change by name.
template <class Change>
int32_t Select(const char16_t* name, Change change)
{
    return Export([&](Orbisk& engine) {
        return engine.CallWhenIdle([&] { return change(engine.Devices(), Wide(name)); });
    });
}

} // namespace

KESTROM_API int32_t GetDevices(char16_t* buffer, int32_t* count, int32_t writersOnly)
{
    return Export([&](Orbisk& engine) {
        if (!count)
            return static_cast<int>(ErrBadParameter);
        return engine.CallWhenIdle(
            [&] { return PutNameSlots(engine.Devices().GetDeviceNames(Flag(writersOnly)), buffer, count); });
    });
}

KESTROM_API int32_t GetBurnDevices(char16_t* buffer, int32_t* count)
{
    return Export([&](Orbisk& engine) {
        if (!count)
            return static_cast<int>(ErrBadParameter);
        return engine.CallWhenIdle([&] { return PutNameSlots(engine.Devices().GetBurnDeviceNames(), buffer, count); });
    });
}

KESTROM_API int32_t GetBurnDevice(char16_t* buffer, int32_t* length)
{
    return Export([&](Orbisk& engine) {
        return engine.CallWhenIdle([&] { return PutDeviceName(engine.Devices().GetBurnDeviceName(), buffer, length); });
    });
}

KESTROM_API int32_t GetReadDevice(char16_t* buffer, int32_t* length)
{
    return Export([&](Orbisk& engine) {
        return engine.CallWhenIdle([&] { return PutDeviceName(engine.Devices().GetReadDeviceName(), buffer, length); });
    });
}

KESTROM_API int32_t SetBurnDevice(const char16_t* name)
{
    return Select(name, [](DeviceManager& devices, const KString& text) { return devices.SetBurnDevice(text); });
}

KESTROM_API int32_t AddBurnDevice(const char16_t* name)
{
    return Select(name, [](DeviceManager& devices, const KString& text) { return devices.AddBurnDevice(text); });
}

KESTROM_API int32_t RemoveBurnDevice(const char16_t* name)
{
    return Select(name, [](DeviceManager& devices, const KString& text) { return devices.RemoveBurnDevice(text); });
}

KESTROM_API int32_t SetReadDevice(const char16_t* name)
{
    return Select(name, [](DeviceManager& devices, const KString& text) { return devices.SetReadDevice(text); });
}

KESTROM_API int32_t GetActiveDevicesCount(int32_t* count)
{
    return Export([&](Orbisk& engine) {
        if (!count)
            return static_cast<int>(ErrBadParameter);
        return engine.Call([&] {
            *count = engine.Devices().GetBurnDeviceCount();
            return static_cast<int>(ErrNone);
        });
    });
}

KESTROM_API int32_t RescanDevices(void)
{
    return Export([&](Orbisk& engine) {
        return engine.CallWhenIdle([&] { return engine.Devices().ResetSelection() ? ErrNotAllowed : ErrNone; });
    });
}

KESTROM_API int32_t SetASPI(int32_t interfaceMode)
{
    return Export([&](Orbisk& engine) {
        return engine.Call([&] { return engine.Devices().Rescan(interfaceMode) ? ErrNotAllowed : ErrNone; });
    });
}

KESTROM_API int32_t GetASPI(int32_t* interfaceMode)
{
    return Export([&](Orbisk& engine) {
        if (!interfaceMode)
            return static_cast<int>(ErrBadParameter);
        return engine.Call([&] { return engine.Devices().GetInterfaceMode(*interfaceMode); });
    });
}

KESTROM_API int32_t EnableImageDevice(int32_t enable)
{
    return Export([&](Orbisk& engine) {
        return engine.CallWhenIdle(
            [&] { return engine.Devices().EnableImageDevice(Flag(enable)) ? ErrNotAllowed : ErrNone; });
    });
}

KESTROM_API int32_t EnableMCNDisabling(int32_t enable)
{
    return Export([&](Orbisk& engine) {
        return engine.CallWhenIdle([&] {
            engine.Devices().EnableMCNDisabling(Flag(enable));
            return ErrNone;
        });
    });
}

namespace {

int32_t ReadyResult(int32_t result, uint8_t* ready)
{
    if (result != ErrNone)
        *ready = 255;
    return result;
}

auto ReadyCheck(uint8_t* ready)
{
    return [ready](DrvLib::MMDevice& device) {
        *ready = device.TestUnitReady(Orbisk::kReadyTimeoutMs) ? 1 : 0;
        return static_cast<int>(ErrNone);
    };
}

} // namespace

KESTROM_API int32_t IsDeviceReady(int32_t device, uint8_t* ready)
{
    return Export([&](Orbisk& engine) {
        if (!ready)
            return static_cast<int>(ErrBadParameter);
        return ReadyResult(engine.WithDevice(device, false, ReadyCheck(ready)), ready);
    });
}

KESTROM_API int32_t DAIsDeviceReady(const char16_t* name, uint8_t* ready)
{
    return Export([&](Orbisk& engine) {
        if (!name || !ready)
            return static_cast<int>(ErrBadParameter);
        return ReadyResult(engine.WithNamedDevice(Wide(name), false, ReadyCheck(ready)), ready);
    });
}

KESTROM_API int32_t GetErrorDeviceName(char16_t* buffer, int32_t capacity)
{
    return Export([&](Orbisk& engine) {
        if (!buffer || capacity < 1)
            return ErrNotAllowed;
        PutFixedText(engine.TakeErrorDeviceName(), buffer, capacity);
        return ErrNone;
    });
}
