// A transport: it finds the optical drives it can reach, keeps one
// descriptor per drive and makes devices for them. Reference-counted: the
// device manager holds one reference and every device it made holds one,
// so a driver outlives its devices.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/drive/DeviceDescriptor.h"
#include "engine/support/KString.h"

class CallBacks;

namespace DrvLib {

class MMDevice;

// What Driver::GetInterfaceMode answers.
enum InterfaceMode : int {
    kInterfaceSpti = 0,      // SCSI pass-through
    kInterfaceAspi = 1,      // ASPI through "WNASPI32.DLL" or "ASAPI.DLL"
    kInterfaceFrogAspi = 2,  // ASPI through "FROGASPI.DLL"
};

class Driver {
public:
    // The count starts at 1: the creator holds the first reference.
    explicit Driver(CallBacks* callbacks) : m_callbacks(callbacks) {}
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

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

    void Retain() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one destroys the driver. The new count.
    int32_t Release();

    CallBacks* GetCallBacks() const { return m_callbacks; }

private:
    std::atomic<int32_t> m_refCount{1};
    CallBacks* m_callbacks;
};

} // namespace DrvLib
