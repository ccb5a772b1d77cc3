// A drive reached by SCSI pass-through: commands go through a handle on the
// drive's interface path; exclusive use and media-change notification go
// through the storage layer's drive services.
#pragma once

#include <memory>

#include "engine/drive/commands/PassThroughExchange.h"
#include "engine/drive/device/PhysicalDevice.h"
#include "engine/drive/transport/SPTIDriver.h"
#include "engine/support/base/NonCopyableMix.h"

namespace DrvLib {

class SPTIDevice : public PhysicalDevice, NonCopyableMix {
public:
    // Every request carries this time-out, whatever the command asks.
    static constexpr uint32_t kCommandTimeoutMs = 120000;
    // Who holds a drive locked for exclusive use.
    static constexpr const char* kExclusiveCaller = "Orbisk";

    // Holds the driver (already held by a KRefPtr); the handle stays closed until OpenDeviceHandle.
    SPTIDevice(SPTIDriver& driver, const SptiDescriptor& descriptor);
    ~SPTIDevice() override;

    const uint8_t* GetSenseData() override { return m_exchange.Sense(); }
    StatusTriple GetLastStatus() override { return m_exchange.Status(); }
    const DeviceDescriptor& GetDescriptor() override { return m_descriptor; }
    Driver* GetDriver() override { return m_driver.get(); }
    KString& GetDriveLetter(KString& out) override;
    void SetAutoClose(bool autoClose) override;
    bool GetDeviceInformation(DeviceInformation& info) override;
    bool SetMediaChangeNotification(bool enable) override;
    int BeginExclusiveUse(TaskList& tasks) override;
    int EndExclusiveUse(TaskList& tasks) override;
    bool ExecuteCommand(CommandBlock& cdb, uint32_t timeoutMs, ScsiBuffer* buffer, bool dataOut) override;

    bool OpenDeviceHandle();
    bool CloseDeviceHandle();
    bool IsHandleOpen() const { return m_handle != nullptr; }

private:
    KRefPtr<SPTIDriver> m_driver;
    SptiDescriptor m_descriptor;
    std::unique_ptr<Platform::DeviceHandle> m_handle;
    bool m_autoClose = false;
    PassThroughExchange m_exchange;
};

} // namespace DrvLib
