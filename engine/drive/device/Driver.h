// A transport: it finds the optical drives it can reach, keeps one
// descriptor per drive and makes devices for them. Shared through KRefPtr:
// the device manager holds one and every device it made holds one, so a
// driver outlives its devices.
#pragma once

#include <cstdint>

#include "engine/drive/device/DeviceDescriptor.h"
#include "engine/support/base/KRefPtr.h"
#include "engine/support/text/KString.h"

class CallBacks;

namespace DrvLib {

class MMDevice;
class Driver;
using DriverRef = KRefPtr<Driver>;

// What Driver::GetInterfaceMode answers.
enum InterfaceMode : int {
    kInterfaceSpti = 0,     // SCSI pass-through
    kInterfaceAspi = 1,     // ASPI through "WNASPI32.DLL" or "ASAPI.DLL"
    kInterfaceFrogAspi = 2, // ASPI through "FROGASPI.DLL"
};

class Driver : public KRefCounted {
public:
    explicit Driver(CallBacks* callbacks) : m_callbacks(callbacks) {}

    // Order matters: the transports keep this numbering (0..7).
    // Rebuilds the descriptor list.
    virtual bool Scan() = 0;
    virtual int GetCount() = 0;
    // index below GetCount(); valid until the next Scan.
    virtual const DeviceDescriptor& GetDescriptor(int index) = 0;
    // A new device owned by the caller, or null.
    virtual MMDevice* CreateDevice(int index) = 0;
    // Kept for the transports' common layout; no transport gives it a body.
    virtual void Reserved(void*) {}
    // The drive string when the device belongs to this transport, else empty.
    virtual KString GetDriveString(MMDevice* device) = 0;
    virtual int GetInterfaceMode() = 0;
    virtual ~Driver();

    CallBacks* GetCallBacks() const { return m_callbacks; }

private:
    CallBacks* m_callbacks;
};

} // namespace DrvLib
