// A drive reached through an ASPI layer. Each command goes out in a
// request block with its own data area and completion event; a request the
// layer does not complete in time is left to the layer, which frees it when
// it finally completes, so a late completion never lands in memory that a
// later command or the caller is using.
#pragma once

#include <memory>

#include "engine/drive/device/PhysicalDevice.h"
#include "engine/drive/transport/AspiRecords.h"
#include "engine/support/base/KRefPtr.h"
#include "engine/support/base/NonCopyableMix.h"

class CallBacks;

namespace DrvLib {

class ASPIDriver;

class ASPIDevice : public PhysicalDevice, NonCopyableMix {
public:
    // The shortest wait for a command's completion.
    static constexpr uint32_t kMinimumWaitMs = 10000;

    // Holds the driver (already held by a KRefPtr); sends nothing.
    ASPIDevice(ASPIDriver& driver, const DeviceDescriptor& descriptor);
    ~ASPIDevice() override;

    const uint8_t* GetSenseData() override;
    StatusTriple GetLastStatus() override;
    const DeviceDescriptor& GetDescriptor() override { return m_descriptor; }
    Driver* GetDriver() override;
    KString& GetDriveLetter(KString& out) override;
    bool GetDeviceInformation(DeviceInformation& info) override;
    bool SetMediaChangeNotification(bool enable) override;
    bool ExecuteCommand(CommandBlock& cdb, uint32_t timeoutMs, ScsiBuffer* buffer, bool dataOut) override;

    // The scan's probe moves one device over every address.
    void SetAddress(uint8_t hostAdapter, uint8_t target, uint8_t lun);

    struct Request;

private:
    void LogFailure();
    void AddressRequest(SRB_ExecSCSICmd& srb) const;

    KRefPtr<ASPIDriver> m_driver;
    DeviceDescriptor m_descriptor;
    std::unique_ptr<Request> m_request;
    AspiCommandEntry m_send;
    CallBacks* m_callbacks;
};

} // namespace DrvLib
