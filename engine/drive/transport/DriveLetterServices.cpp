/*
 * Answers questions about a drive by opening its volume through the storage layer. Each service
 * opens the volume for itself and closes it on return, so no handle is shared between calls and a
 * drive that has gone simply fails to open. AddDriveLetterInformation combines the bus name and
 * transfer mode for both transports.
 */
#include "engine/drive/transport/DriveLetterServices.h"

#include <algorithm>
#include <string>

namespace DrvLib {

namespace {

std::string VolumePath(char16_t letter)
{
    // For the letter 'D' this gives \\.\D: with no trailing backslash, which names the volume and
    // not its root folder.
    std::string path = "\\\\.\\";
    path += static_cast<char>(letter);
    path += ':';
    return path;
}

} // namespace

std::unique_ptr<Platform::DeviceHandle> OpenVolumeByLetter(Platform::StorageLayer& storage, char16_t letter)
{
    // Zero is what a drive string without a letter starts with. Values from 0x80 up are refused
    // because VolumePath narrows the letter to one char.
    if (letter >= 0x80 || letter == 0)
        return nullptr;
    return storage.Open(VolumePath(letter));
}

bool GetBusTypeName(Platform::StorageLayer& storage, char16_t letter, KString& name)
{
    auto volume = OpenVolumeByLetter(storage, letter);
    if (!volume)
        return false;
    name.Empty();
    if (const auto adapter = volume->QueryAdapterProperty())
        name = KString(std::string(Platform::BusTypeName(adapter->busType)).c_str());
    return true;
}

int32_t GetAtaTransferMode(Platform::StorageLayer& storage, char16_t letter)
{
    auto volume = OpenVolumeByLetter(storage, letter);
    if (!volume)
        return kAtaModeUnknown;
    const auto adapter = volume->QueryAdapterProperty();
    if (!adapter)
        return kAtaModeUnknown;
    switch (adapter->busType) {
    case Platform::BusType::Atapi:
    case Platform::BusType::Ata:
    case Platform::BusType::Sata: return adapter->usesPio ? kAtaModePio : kAtaModeDma;
    default: return kAtaModeNotAta;
    }
}

bool SetMediaChangeNotificationByLetter(Platform::StorageLayer& storage, const KString& driveString, bool enable)
{
    // The volume is closed again at once: both backends keep the setting
    // with the drive, not with the handle.
    auto volume = OpenVolumeByLetter(storage, driveString.GetAt(0));
    return volume && volume->SetMediaChangeNotification(enable);
}

void AddDriveLetterInformation(Platform::StorageLayer& storage, const KString& driveString, DeviceInformation& info)
{
    const char16_t letter = driveString.GetAt(0);
    KString bus;
    if (GetBusTypeName(storage, letter, bus)) {
        // Longer names are cut to leave room for the terminating zero.
        const int n = std::min(bus.GetLength(), DeviceInformation::kTextUnits - 1);
        std::copy_n(bus.WideStr(), n, info.connectionInterface);
        info.connectionInterface[n] = 0;
    }
    // Set even when the volume did not open; the mode is then kAtaModeUnknown.
    info.ataTransferMode = GetAtaTransferMode(storage, letter);
}

} // namespace DrvLib
