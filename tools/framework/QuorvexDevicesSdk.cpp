// Device list, burn and read device selection, tray commands and speeds.
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/framework/QuorvexSDK.h"

namespace Quorvex {

namespace {

// The drive letters of the engine's burn-device text: one letter before
// each ':' of short names ("E:"), or one letter per character.
std::vector<char16_t> BurnDeviceLetters(const char16_t* text)
{
    std::vector<char16_t> letters;
    const SdkString value(text);
    // Text without a colon is taken as one letter per character, so "DE" gives D and E. Empty text
    // also comes this way and gives no letters.
    if (value.find(u':') == SdkString::npos) {
        letters.assign(value.begin(), value.end());
        return letters;
    }
    // Starting at 1 keeps value[i - 1] inside the text, so a leading colon is skipped. "D:E:" has
    // colons at 1 and 3 and gives D and E.
    for (std::size_t i = 1; i < value.size(); ++i)
        if (value[i] == u':')
            letters.push_back(value[i - 1]);
    return letters;
}

} // namespace

const char16_t* TQuorvexSDK::DeviceName(std::int32_t index) const
{
    // An index outside the slots yields an empty name instead of an exception. Otherwise the
    // pointer leads into m_devices, whose text the next successful GetDevices overwrites.
    if (index < 1 || index > kMaxDevices)
        return u"";
    return m_devices[index - 1];
}

SdkString TQuorvexSDK::GetDevicesEntry(std::int32_t index) const
{
    // The bound is the number of devices listed, which is tighter than DeviceName's check against
    // all the slots.
    if (index < 1 || index > m_deviceCount)
        throw EQuorvexSDK("Devices index out of bounds");
    return DeviceName(index);
}

const TDeviceInfo& TQuorvexSDK::GetDeviceInfoEntry(std::int32_t index) const
{
    // All 26 slots are allowed here, even beyond the listed devices, so getting an entry does not
    // prove that a drive was read into it.
    if (index < 1 || index > kMaxDevices)
        throw EQuorvexSDK("DeviceInfo index out of bounds");
    return m_deviceInfo[index - 1];
}

bool TQuorvexSDK::GetDevices()
{
    CheckActive();
    const EngineEntryPoints& fn = m_library.Fn();
    if (!CheckResult(fn.RescanDevices()))
        return false;
    // One fixed-width slot per device: the name of device i, counted from 0, starts at i *
    // KESTROM_DEVICE_NAME_CHARS.
    std::vector<char16_t> buffer(static_cast<std::size_t>(kMaxDevices) * KESTROM_DEVICE_NAME_CHARS, u'\0');
    std::int32_t count = kMaxDevices;
    const bool listed = CheckResult(fn.GetDevices(buffer.data(), &count, m_burningDevicesOnly ? 1 : 0));
    if (listed) {
        // The count comes back from the engine and later bounds loops over m_devices, so it is
        // clamped: -1 becomes 0 and 30 becomes 26.
        m_deviceCount = count < 0 ? 0 : (count > kMaxDevices ? kMaxDevices : count);
        // Every slot is copied, not just the listed ones, so names from an earlier, longer list do
        // not linger.
        for (int i = 0; i < kMaxDevices; ++i) {
            const char16_t* slot = buffer.data() + static_cast<std::size_t>(i) * KESTROM_DEVICE_NAME_CHARS;
            std::copy(slot, slot + KESTROM_DEVICE_NAME_CHARS, m_devices[i]);
            m_devices[i][KESTROM_DEVICE_NAME_CHARS - 1] = u'\0';
        }
        if (m_autoGetDeviceInfo)
            GetDeviceInfo(0);
    }
    // Saved and put back around the refresh, so m_lastError still tells how the listing or the
    // detail reads went. The refresh also runs when listing failed, then against the earlier
    // device list.
    const std::int32_t code = m_lastError;
    RefreshBurnDevices();
    m_lastError = code;
    return listed;
}

// Translates the engine's burn letters into 1-based device numbers by comparing first characters.
// If "E:" is device 2 and E is the first letter found, m_burnDevices[0] becomes 2. Should two
// names share a letter, the break keeps the lower number.
void TQuorvexSDK::RefreshBurnDevices()
{
    char16_t letters[kMaxDevices + 1] = {};
    std::int32_t length = kMaxDevices;
    m_library.Fn().GetBurnDevice(letters, &length);
    letters[kMaxDevices] = u'\0';
    const std::vector<char16_t> found = BurnDeviceLetters(letters);
    m_burnDeviceCount = static_cast<std::int32_t>(found.size());
    for (std::size_t i = 0; i < found.size() && i < kMaxDevices; ++i)
        for (std::int32_t device = 1; device <= m_deviceCount; ++device)
            if (m_devices[device - 1][0] == found[i]) {
                m_burnDevices[i] = device;
                break;
            }
}

bool TQuorvexSDK::GetDeviceInfo(std::int32_t index)
{
    CheckActive();
    // A positive index reads one drive; 0 or less reads all listed ones.
    if (index > 0)
        return ReadDeviceInfo(index);
    bool result = false;
    for (std::int32_t device = 1; device <= m_deviceCount; ++device) {
        result = ReadDeviceInfo(device);
        // The first failure ends the pass, leaving later entries as they were. With no devices
        // listed, the result stays false.
        if (!result)
            break;
    }
    return result;
}

std::int32_t TQuorvexSDK::BurnDevice()
{
    CheckActive();
    char16_t letters[kMaxDevices + 1] = {};
    std::int32_t length = kMaxDevices;
    // Zero is never a device number, so it stands for a failed query, no burn device, or a letter
    // not in the list. With several burn devices, only the first is reported.
    if (m_library.Fn().GetBurnDevice(letters, &length) != 0)
        return 0;
    letters[kMaxDevices] = u'\0';
    const std::vector<char16_t> found = BurnDeviceLetters(letters);
    if (found.empty())
        return 0;
    for (std::int32_t device = 1; device <= m_deviceCount; ++device)
        if (m_devices[device - 1][0] == found.front())
            return device;
    return 0;
}

void TQuorvexSDK::SetBurnDevice(std::int32_t value)
{
    if (value < 1 || value > kMaxDevices)
        throw EQuorvexSDK("BurnDevice index out of bounds");
    m_lastError = 0;
    CheckActive();
    m_lastError = m_library.Fn().SetBurnDevice(DeviceName(value));
    // Refreshed only on success, since a refused selection gives no reason to rebuild the burn
    // list.
    if (m_lastError == 0)
        RefreshBurnDevices();
}

void TQuorvexSDK::SetReadDevice(std::int32_t value)
{
    if (value < 1 || value > kMaxDevices)
        throw EQuorvexSDK("ReadDevice index out of bounds");
    m_lastError = 0;
    // Skipping the engine call works because methods that borrow the read device switch back to
    // m_readDevice afterwards. This path also skips CheckActive.
    if (value == m_readDevice)
        return;
    CheckActive();
    m_lastError = m_library.Fn().SetReadDevice(DeviceName(value));
    if (m_lastError == 0)
        m_readDevice = value;
}

bool TQuorvexSDK::SelectImageReadDevice()
{
    CheckActive();
    // Cleared before the call and whatever its outcome, so a later SetReadDevice cannot match the
    // old number and skip reselecting the drive.
    m_readDevice = 0;
    return CheckResult(m_library.Fn().SetReadDevice(u">"));
}

// Switches the engine only; m_readDevice and m_lastError stay as they were. Callers rely on this
// to return to the recorded drive without losing their own result.
void TQuorvexSDK::SelectReadDeviceByIndex(std::int32_t index)
{
    m_library.Fn().SetReadDevice(DeviceName(index));
}

bool TQuorvexSDK::EjectDevice(std::int32_t index)
{
    CheckActive();
    // The command addresses the engine's read device, so the wanted drive must be selected first
    // and the recorded one restored after.
    SelectReadDeviceByIndex(index);
    const bool ok = CheckResult(m_library.Fn().EjectDevice(KESTROM_READ_DEVICE));
    if (m_readDevice != 0)
        SelectReadDeviceByIndex(m_readDevice);
    return ok;
}

bool TQuorvexSDK::UnlockDevice(std::int32_t index)
{
    CheckActive();
    SelectReadDeviceByIndex(index);
    const bool ok = CheckResult(m_library.Fn().LockMedium(KESTROM_READ_DEVICE, 0));
    if (m_readDevice != 0)
        SelectReadDeviceByIndex(m_readDevice);
    return ok;
}

bool TQuorvexSDK::Erase(bool fast, bool ejectAfterErase)
{
    ClearInfoText();
    return Engine([&](const EngineEntryPoints& fn) { return fn.Erase(fast ? 1 : 0, ejectAfterErase ? 1 : 0); });
}

bool TQuorvexSDK::CloseSession(std::int32_t index)
{
    return Engine([&](const EngineEntryPoints& fn) { return fn.CloseSession(index); });
}

// ---- Speeds

std::int32_t TQuorvexSDK::BurnSpeed()
{
    CheckActive();
    std::int32_t speed = 0;
    m_lastError = m_library.Fn().GetBurnSpeed(KESTROM_BURN_DEVICES, &speed);
    // A failure gives -1, which keeps it distinct from a reported speed of 0.
    return m_lastError != 0 ? -1 : speed;
}

void TQuorvexSDK::SetBurnSpeed(std::int32_t kbPerSec)
{
    CheckActive();
    m_lastError = m_library.Fn().SetBurnSpeed(KESTROM_BURN_DEVICES, kbPerSec);
}

// The read device is addressed by the engine's read-device selector: the
// wrapper's own 1-based number is no engine position.
std::int32_t TQuorvexSDK::ReadSpeed()
{
    CheckActive();
    std::int32_t speed = 0;
    m_lastError = m_library.Fn().GetReadSpeed(KESTROM_READ_DEVICE, &speed);
    return m_lastError != 0 ? -1 : speed;
}

void TQuorvexSDK::SetReadSpeed(std::int32_t kbPerSec)
{
    CheckActive();
    m_lastError = m_library.Fn().SetReadSpeed(KESTROM_READ_DEVICE, kbPerSec);
}

SdkString TQuorvexSDK::SpeedToText(std::int32_t kbPerSec)
{
    // An unloaded library and a failed conversion both give empty text, and neither is recorded in
    // m_lastError.
    if (!m_library.IsLoaded())
        return {};
    float factor = 0;
    if (m_library.Fn().ConvertSpeedFromKBPerSec(kbPerSec, &factor) != 0)
        return {};
    // nearbyint rounds halves to the even neighbour in the default mode.
    const long whole = std::lround(std::nearbyint(static_cast<double>(factor)));
    // Large enough for a 64-bit long: 20 characters with the sign, the x and the terminator make
    // 22. A factor of 2.5 prints as "2x" and 3.5 as "4x".
    char text[32];
    std::snprintf(text, sizeof text, "%ldx", whole);
    // Widens character by character, which is correct because the text holds only ASCII digits, a
    // possible minus sign and the x.
    return SdkString(text, text + std::char_traits<char>::length(text));
}

} // namespace Quorvex
