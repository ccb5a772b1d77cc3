// The SCSI pass-through transport: the optical drives the storage layer
// lists, one descriptor per drive, in drive-letter order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/drive/device/DeviceDescriptor.h"
#include "engine/drive/device/Driver.h"
#include "platform/StorageLayer.h"

namespace DrvLib {

struct SptiDescriptor : DeviceDescriptor {
    static constexpr int kInquiryAreaBytes = 96;
    // The first 56 bytes of the drive's standard INQUIRY data, the rest zero.
    uint8_t inquiry[kInquiryAreaBytes] = {};
    // The interface path the drive is opened on for commands.
    std::string devicePath;
};

class SPTIDriver : public Driver {
public:
    // Address port of drives whose SCSI address cannot be read; their
    // target counts them in the order they were found.
    static constexpr uint8_t kNoAddressPort = 255;
    // INQUIRY of the scan: one hung drive must not stall the scan (and the
    // device manager's lock) for long.
    static constexpr uint32_t kScanInquirySeconds = 5;

    // Opens nothing and does not scan.
    SPTIDriver(CallBacks* callbacks, Platform::StorageLayer& storage);

    bool Scan() override;
    int GetCount() override;
    const DeviceDescriptor& GetDescriptor(int index) override;
    MMDevice* CreateDevice(int index) override;
    KString GetDriveString(MMDevice* device) override;
    int GetInterfaceMode() override;

    Platform::StorageLayer& GetStorage() { return m_storage; }
    const SptiDescriptor& GetSptiDescriptor(int index) const { return m_descriptors.at(index); }

private:
    bool Describe(const std::string& path, SptiDescriptor& out);
    // The letter whose volume has this device number, or 0.
    char FindLetter(int32_t deviceNumber);

    Platform::StorageLayer& m_storage;
    std::vector<SptiDescriptor> m_descriptors;
    uint8_t m_fallbackCount = 0;
};

// The driver over the process's storage layer; null when out of memory.
DriverRef CreateSPTIDriver(CallBacks* callbacks);

} // namespace DrvLib
