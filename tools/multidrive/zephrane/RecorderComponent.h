// What the window asks of one row's burning component. The program binds
// each row to a THavlockPro; presenter tests bind fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Multidrive {
class IOwnerThread;
class IWaits;
} // namespace Multidrive

namespace Platform {
class StorageLayer;
}

namespace Zephrane {

// The end of an erase or a write, delivered on the window's thread.
using DoneHandler = std::function<void(bool failed)>;

class IRecorderComponent {
public:
    virtual ~IRecorderComponent() = default;
    // noInternalAspi: scan through the ASPI library alone; false tries the
    // system's pass-through first.
    virtual bool InitializeASPI(bool noInternalAspi) = 0;
    virtual uint16_t DeviceCount() const = 0;
    virtual std::string GetDeviceName(uint8_t index) const = 0;
    virtual bool SelectDevice(uint8_t index) = 0;
    virtual bool EjectMedium(bool immediate) = 0;
    // The operation goes on in the component; its end comes as an event.
    virtual bool Ustavel(bool quick) = 0;
    virtual bool BurnISOImage(const std::string& path) = 0;
    virtual void AbortOperation() = 0;
    virtual uint16_t ComponentStatus() const = 0;
    virtual uint32_t ImageSize() const = 0;
    virtual uint32_t BlocksWritten() const = 0;
    // Why the last operation failed, in words (read once); empty when
    // nothing failed.
    virtual std::string ErrorString() = 0;
    virtual void SetDoneHandlers(DoneHandler writeDone, DoneHandler eraseDone) = 0;
};

// A row's THavlockPro, set up as the window stores it: a 32 MB cache, no
// UDF bridge. Storage and waits default to the process's own.
std::unique_ptr<IRecorderComponent> MakeHavlockComponent(Multidrive::IOwnerThread& owner,
                                                         Platform::StorageLayer* storage = nullptr,
                                                         Multidrive::IWaits* waits = nullptr);

} // namespace Zephrane
