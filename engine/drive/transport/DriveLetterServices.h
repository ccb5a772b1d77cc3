// What a drive letter tells about the drive behind it, through the storage
// layer: the bus it hangs on, whether its adapter moves data by PIO or DMA,
// and media-change notification. Shared by both transports.
#pragma once

#include <memory>

#include "engine/drive/device/DeviceInformation.h"
#include "engine/support/text/KString.h"
#include "platform/StorageLayer.h"

namespace DrvLib {

// DeviceInformation::ataTransferMode values.
enum AtaTransferMode : int32_t {
    kAtaModeNotAta = 0,  // the bus is not ATA-like
    kAtaModeUnknown = 1, // the volume cannot be opened or does not answer
    kAtaModePio = 2,
    kAtaModeDma = 3,
};

// The volume "\\.\X:"; null when it cannot be opened.
std::unique_ptr<Platform::DeviceHandle> OpenVolumeByLetter(Platform::StorageLayer& storage, char16_t letter);

// False when the volume cannot be opened (name untouched). Otherwise true,
// with the bus name, empty when the adapter does not answer or its bus
// has no name.
bool GetBusTypeName(Platform::StorageLayer& storage, char16_t letter, KString& name);

int32_t GetAtaTransferMode(Platform::StorageLayer& storage, char16_t letter);

bool SetMediaChangeNotificationByLetter(Platform::StorageLayer& storage, const KString& driveString, bool enable);

// Connection-interface text (left as it is when the volume cannot be
// opened) and ATA transfer mode of the drive with that drive string.
void AddDriveLetterInformation(Platform::StorageLayer& storage, const KString& driveString, DeviceInformation& info);

} // namespace DrvLib
