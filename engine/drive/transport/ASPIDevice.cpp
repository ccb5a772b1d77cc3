#include "engine/drive/transport/ASPIDevice.h"

#include "engine/drive/transport/ASPIDriver.h"
#include "engine/drive/transport/AspiErrorText.h"
#include "engine/drive/transport/DriveLetterServices.h"
#include "engine/support/threads/KCondition.h"
#include "engine/support/threads/KEvent.h"
#include "engine/support/logging/KLogger.h"
#include "engine/support/threads/KWaitForAnyEvent.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace DrvLib {

// One request as the layer sees it, with the data area the layer moves
// data through. Owned by the device until a wait expires; from then on by
// the layer's completion.
struct ASPIDevice::Request {
    SRB_ExecSCSICmd srb{};
    AspiPostEvent post{&Request::Signal, this};
    KEvent event{false, false};
    KCondition condition;
    std::mutex lock;
    bool completed = false;
    bool abandoned = false;
    std::vector<uint8_t> data;

    Request() { event.AddWaiter(&condition); }

    static void Signal(AspiPostEvent* self)
    {
        auto* request = static_cast<Request*>(self->context);
        bool orphan;
        {
            std::lock_guard guard(request->lock);
            request->completed = true;
            orphan = request->abandoned;
            if (!orphan)
                request->event.Set();
        }
        if (orphan)
            delete request;
    }

    void Rearm()
    {
        std::lock_guard guard(lock);
        completed = false;
    }

    // True when the layer completed the request (and has let go of it);
    // otherwise it is marked for the layer's completion to free.
    bool CompletedOrAbandon()
    {
        std::lock_guard guard(lock);
        abandoned = !completed;
        return completed;
    }
};

ASPIDevice::ASPIDevice(ASPIDriver& driver, const DeviceDescriptor& descriptor)
    : PhysicalDevice(descriptor), m_driver(&driver), m_descriptor(descriptor), m_request(std::make_unique<Request>()),
      m_send(driver.Layer().CommandEntry()), m_callbacks(driver.GetCallBacks())
{
    SetAddress(descriptor.hostAdapter, descriptor.target, descriptor.lun);
}

ASPIDevice::~ASPIDevice()
{
    m_request.reset();
}

const uint8_t* ASPIDevice::GetSenseData()
{
    return m_request->srb.SenseArea;
}

StatusTriple ASPIDevice::GetLastStatus()
{
    const SRB_ExecSCSICmd& srb = m_request->srb;
    return {srb.SRB_Status, srb.SRB_HaStat, srb.SRB_TargStat};
}

Driver* ASPIDevice::GetDriver()
{
    return m_driver.get();
}

KString& ASPIDevice::GetDriveLetter(KString& out)
{
    return out = m_driver->GetDriveString(this);
}

void ASPIDevice::SetAddress(uint8_t hostAdapter, uint8_t target, uint8_t lun)
{
    m_descriptor.hostAdapter = hostAdapter;
    m_descriptor.target = target;
    m_descriptor.lun = lun;
    AddressRequest(m_request->srb);
}

void ASPIDevice::AddressRequest(SRB_ExecSCSICmd& srb) const
{
    srb.SRB_Cmd = kAspiExecuteCommand;
    srb.SRB_HaId = m_descriptor.hostAdapter;
    srb.SRB_Target = m_descriptor.target;
    srb.SRB_Lun = m_descriptor.lun;
    srb.SRB_SenseLen = kAspiSenseBytes;
}

bool ASPIDevice::ExecuteCommand(CommandBlock& cdb, uint32_t timeoutMs, ScsiBuffer* buffer, bool dataOut)
{
    Request& request = *m_request;
    request.Rearm();
    SRB_ExecSCSICmd& srb = request.srb;
    srb.SRB_Status = kAspiPending;
    srb.SRB_HaStat = 0;
    srb.SRB_TargStat = 0;
    std::memset(srb.SenseArea, 0, sizeof srb.SenseArea);
    std::memset(srb.CDBByte, 0, sizeof srb.CDBByte);
    std::memcpy(srb.CDBByte, cdb.bytes, std::min<size_t>(cdb.length, sizeof cdb.bytes));
    srb.SRB_CDBLen = static_cast<uint8_t>(cdb.length);
    srb.SRB_PostProc = &request.post;

    const uint32_t length = buffer ? buffer->Length() : 0;
    if (buffer) {
        srb.SRB_Flags = kAspiEventNotify | (dataOut ? kAspiDataOut : kAspiDataIn);
        // The caller's bytes go in both ways, so a short transfer leaves
        // the rest of the caller's buffer as it was.
        request.data.assign(buffer->Data(), buffer->Data() + length);
        srb.SRB_BufPointer = request.data.data();
    } else {
        srb.SRB_Flags = kAspiEventNotify;
        srb.SRB_BufPointer = nullptr;
    }
    srb.SRB_BufLen = length;

    const uint32_t waitMs = std::max(timeoutMs, kMinimumWaitMs);
    bool timedOut = false;
    if (m_send(&srb) == kAspiPending) {
        KEvent* events[] = {&request.event};
        KWaitForAnyEvent(events, request.condition, waitMs);
        // Taken always, not only on a time-out: the layer sets the event
        // under the request's lock, and this device (with the request) may
        // be destroyed as soon as the command returns.
        if (!request.CompletedOrAbandon()) {
            // The layer keeps the old request; this device goes on with a
            // fresh one that reports the time-out.
            timedOut = true;
            auto fresh = std::make_unique<Request>();
            AddressRequest(fresh->srb);
            fresh->srb.SRB_Status = kAspiError;
            fresh->srb.SRB_HaStat = kAspiHostTimeout;
            (void)m_request.release();
            m_request = std::move(fresh);
        }
    }
    if (timedOut)
        return false;

    if (buffer && !dataOut)
        std::memcpy(buffer->Data(), request.data.data(), length);
    if (srb.SRB_Status != kAspiCompleted)
        LogFailure();
    request.event.Reset();
    return srb.SRB_Status == kAspiCompleted;
}

void ASPIDevice::LogFailure()
{
    const SRB_ExecSCSICmd& srb = m_request->srb;
    const KString text = AspiErrorText(m_callbacks, srb.SRB_Status, srb.SRB_HaStat, srb.SRB_TargStat, srb.SenseArea);
    KLogger* log = GetLogger();
    log->LogLine(1, text);
    KString line(u"An error may have occured! DecodeSense returned: ");
    line += text;
    line += u"\r\n";
    log->LogLine(0, line);
}

bool ASPIDevice::GetDeviceInformation(DeviceInformation& info)
{
    if (PhysicalDevice::GetDeviceInformation(info))
        AddDriveLetterInformation(m_driver->GetStorage(), m_descriptor.driveString, info);
    return true;
}

bool ASPIDevice::SetMediaChangeNotification(bool enable)
{
    return SetMediaChangeNotificationByLetter(m_driver->GetStorage(), m_descriptor.driveString, enable);
}

} // namespace DrvLib
