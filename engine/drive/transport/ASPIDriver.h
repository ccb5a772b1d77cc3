// The ASPI transport: drives found by probing every host adapter, target
// and LUN of a loaded ASPI layer, in probing order.
#pragma once

#include <string>
#include <vector>

#include "engine/drive/device/DeviceDescriptor.h"
#include "engine/drive/device/Driver.h"
#include "engine/drive/transport/AspiLayer.h"
#include "platform/StorageLayer.h"

namespace DrvLib {

class ASPIDriver : public Driver {
public:
    // Probe INQUIRY: the allocation length matches the buffer it lands in.
    static constexpr uint32_t kProbeTimeoutMs = 10000;

    // Loads the layer of the mode (kInterfaceAspi or kInterfaceFrogAspi),
    // looking in `folders` first, and checks that it is ready. Null when
    // it cannot be used; `failure` then says why.
    static KRefPtr<ASPIDriver> Create(CallBacks* callbacks, int mode, Platform::StorageLayer& storage,
                                      const std::vector<std::string>& folders = {}, KString* failure = nullptr);

    bool Scan() override;
    int GetCount() override;
    const DeviceDescriptor& GetDescriptor(int index) override;
    MMDevice* CreateDevice(int index) override;
    KString GetDriveString(MMDevice* device) override;
    int GetInterfaceMode() override;

    ~ASPIDriver() override;

    const AspiLayer& Layer() const { return m_layer; }
    Platform::StorageLayer& GetStorage() { return m_storage; }

private:
    ASPIDriver(CallBacks* callbacks, int mode, Platform::StorageLayer& storage);

    uint8_t CountHostAdapters();
    // "X:" from the layer's disk information or from the volumes' SCSI
    // addresses; a zero character when no letter fits.
    KString FindDriveString(uint8_t hostAdapter, uint8_t target, uint8_t lun);

    AspiLayer m_layer;
    int m_mode;
    Platform::StorageLayer& m_storage;
    std::vector<DeviceDescriptor> m_descriptors;
};

// Interface mode 1 ("WNASPI32.DLL", else "ASAPI.DLL") and mode 2
// ("FROGASPI.DLL") over the process's storage layer; null when the layer
// is missing or not ready.
DriverRef CreateASPIDriver(CallBacks* callbacks);
DriverRef CreateFrogASPIDriver(CallBacks* callbacks);

} // namespace DrvLib
