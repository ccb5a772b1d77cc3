/*
 * Passes each virtual operation of the device interface to the one wrapped device, with arguments
 * and results unchanged. The constructor takes ownership and refuses null, so the methods below
 * use the pointer without testing it. Sense data, status and descriptor also come from the wrapped
 * device, which keeps a command and its error report together. Calls the wrapped device makes on
 * itself stay inside it and never reach an override in a decorator.
 */
#include "engine/drive/device/ForwardingDevice.h"

#include <stdexcept>

namespace DrvLib {

// The argument is empty once it has been moved from, so the null test has to look at the member.
ForwardingDevice::ForwardingDevice(std::unique_ptr<MMDevice> wrapped) : m_wrapped(std::move(wrapped))
{
    // Throwing here means no object with an empty pointer ever exists; construction is the one
    // place where this class itself reports a problem by exception.
    if (!m_wrapped)
        throw std::invalid_argument("ForwardingDevice: no device to wrap");
}

// Destroys the wrapped device through the virtual destructor of MMDevice, so references obtained
// from Wrapped() end here too.
ForwardingDevice::~ForwardingDevice() = default;

// The pointer comes straight from the wrapped device; no copy is kept here. Read it before sending
// another command, which may replace the contents.
const uint8_t* ForwardingDevice::GetSenseData()
{
    return m_wrapped->GetSenseData();
}

// Describes the last command the wrapped device saw. A decorator that answers an operation by
// itself leaves this status and the sense data as they were before.
StatusTriple ForwardingDevice::GetLastStatus()
{
    return m_wrapped->GetLastStatus();
}

const DeviceDescriptor& ForwardingDevice::GetDescriptor()
{
    return m_wrapped->GetDescriptor();
}

Driver* ForwardingDevice::GetDriver()
{
    return m_wrapped->GetDriver();
}

void ForwardingDevice::Refresh()
{
    m_wrapped->Refresh();
}

// Returns the reference the wrapped device hands back, not out directly.
KString& ForwardingDevice::GetDriveLetter(KString& out)
{
    return m_wrapped->GetDriveLetter(out);
}

// Ownership of the snapshot passes through to the caller; the wrapper keeps no pointer to it.
IDiscID* ForwardingDevice::GetDiscID()
{
    return m_wrapped->GetDiscID();
}

// The base class has a body that does nothing, so without this override the setting would be lost
// without a sign.
void ForwardingDevice::SetAutoClose(bool autoClose)
{
    m_wrapped->SetAutoClose(autoClose);
}

bool ForwardingDevice::TestUnitReady(uint32_t timeoutMs)
{
    return m_wrapped->TestUnitReady(timeoutMs);
}

bool ForwardingDevice::LoadMedium(bool eject)
{
    return m_wrapped->LoadMedium(eject);
}

// The base class version just returns true. Forwarding is what lets the command reach a wrapped
// device that implements it.
bool ForwardingDevice::StartStopUnit(uint8_t byte4)
{
    return m_wrapped->StartStopUnit(byte4);
}

bool ForwardingDevice::Blank(uint8_t blankingType)
{
    return m_wrapped->Blank(blankingType);
}

bool ForwardingDevice::GetWriteParams(uint8_t page[kWriteParamsPageBytes])
{
    return m_wrapped->GetWriteParams(page);
}

bool ForwardingDevice::SetWriteParams(const uint8_t page[kWriteParamsPageBytes])
{
    return m_wrapped->SetWriteParams(page);
}

// The array size in the signature is not enforced, because the parameter is really a pointer. The
// caller must supply room for 12 bytes.
bool ForwardingDevice::GetErrorRecoveryParams(uint8_t page[kErrorRecoveryPageBytes])
{
    return m_wrapped->GetErrorRecoveryParams(page);
}

bool ForwardingDevice::SetErrorRecoveryParams(const uint8_t page[kErrorRecoveryPageBytes])
{
    return m_wrapped->SetErrorRecoveryParams(page);
}

bool ForwardingDevice::CloseTrackSession(bool closeSession)
{
    return m_wrapped->CloseTrackSession(closeSession);
}

bool ForwardingDevice::CloseTrackDVD(uint8_t closeFunction, uint16_t trackNumber)
{
    return m_wrapped->CloseTrackDVD(closeFunction, trackNumber);
}

bool ForwardingDevice::RequestSense(uint8_t block[kRequestSenseBytes])
{
    return m_wrapped->RequestSense(block);
}

bool ForwardingDevice::ReadTOC(uint8_t format, ScsiBuffer& buffer, uint8_t trackOrSession, bool msf, uint8_t control)
{
    return m_wrapped->ReadTOC(format, buffer, trackOrSession, msf, control);
}

// MediumFormatter polls with this call and then reads GetSenseData on failure. Both must go to the
// same device, or the poll would judge the wrong sense data.
bool ForwardingDevice::ReadDiscInformation(uint8_t block[kDiscInformationBytes])
{
    return m_wrapped->ReadDiscInformation(block);
}

bool ForwardingDevice::ReadTrackInformation(uint32_t number, uint8_t block[kTrackInformationBytes], uint8_t addressType)
{
    return m_wrapped->ReadTrackInformation(number, block, addressType);
}

// The two pointers are passed on as given, null included; nothing is checked or filled in at this
// level.
bool ForwardingDevice::GetFormatCapacity(uint32_t& blocks, uint32_t* blockLength, uint8_t* descriptorType)
{
    return m_wrapped->GetFormatCapacity(blocks, blockLength, descriptorType);
}

bool ForwardingDevice::ReadBufferCapacity(uint32_t* bufferLength, uint32_t* blankLength)
{
    return m_wrapped->ReadBufferCapacity(bufferLength, blankLength);
}

bool ForwardingDevice::FlushCache(uint32_t timeoutMs, bool immed)
{
    return m_wrapped->FlushCache(timeoutMs, immed);
}

bool ForwardingDevice::ReadCapacity(uint32_t* lastLba, uint32_t* blockLength)
{
    return m_wrapped->ReadCapacity(lastLba, blockLength);
}

bool ForwardingDevice::ReserveTrack(uint32_t value, bool valueIsLba)
{
    return m_wrapped->ReserveTrack(value, valueIsLba);
}

bool ForwardingDevice::Read10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer)
{
    return m_wrapped->Read10(lba, blockCount, buffer);
}

bool ForwardingDevice::ReadCD(uint32_t lba, uint16_t blockCount, uint8_t byte9, uint8_t byte10, ScsiBuffer& buffer)
{
    return m_wrapped->ReadCD(lba, blockCount, byte9, byte10, buffer);
}

bool ForwardingDevice::ReadSubChannel(uint8_t format, uint8_t trackNumber, ScsiBuffer& buffer)
{
    return m_wrapped->ReadSubChannel(format, trackNumber, buffer);
}

bool ForwardingDevice::SendOPC()
{
    return m_wrapped->SendOPC();
}

bool ForwardingDevice::ReadDVDStructure(uint8_t mediaType, uint8_t layer, uint8_t format, ScsiBuffer& buffer)
{
    return m_wrapped->ReadDVDStructure(mediaType, layer, format, buffer);
}

bool ForwardingDevice::SendDVDStructure(uint8_t format, ScsiBuffer& buffer)
{
    return m_wrapped->SendDVDStructure(format, buffer);
}

bool ForwardingDevice::Inquiry(uint8_t block[kInquiryBytes])
{
    return m_wrapped->Inquiry(block);
}

bool ForwardingDevice::LockMedium(bool lock)
{
    return m_wrapped->LockMedium(lock);
}

bool ForwardingDevice::Write10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer)
{
    return m_wrapped->Write10(lba, blockCount, buffer);
}

// Goes to the wrapped device's own Write12, keeping both flags. The base class default would call
// Write10 and drop them. The consequence for a decorator is that overriding Write10 alone does not
// catch writes made through Write12.
bool ForwardingDevice::Write12(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer, bool streaming, bool secondFlag)
{
    return m_wrapped->Write12(lba, blockCount, buffer, streaming, secondFlag);
}

bool ForwardingDevice::SendCueSheet(CueSheet& sheet)
{
    return m_wrapped->SendCueSheet(sheet);
}

bool ForwardingDevice::Rewind()
{
    return m_wrapped->Rewind();
}

bool ForwardingDevice::FormatUnit(const FormatUnitList& list)
{
    return m_wrapped->FormatUnit(list);
}

bool ForwardingDevice::GetCDDVDCapabilities(CapabilitiesRecord& record)
{
    return m_wrapped->GetCDDVDCapabilities(record);
}

bool ForwardingDevice::IsPOWActive()
{
    return m_wrapped->IsPOWActive();
}

// If the wrapped device tests readiness in its own loop, it uses its own TestUnitReady. A
// decorator that changes TestUnitReady must override this as well for the change to show here.
bool ForwardingDevice::WaitForReady(uint32_t timeoutMs, uint32_t intervalMs)
{
    return m_wrapped->WaitForReady(timeoutMs, intervalMs);
}

KString& ForwardingDevice::GetName(KString& out)
{
    return m_wrapped->GetName(out);
}

MediumType ForwardingDevice::GetMediumType()
{
    return m_wrapped->GetMediumType();
}

bool ForwardingDevice::GetCapabilities(uint64_t& mask, uint64_t wanted)
{
    return m_wrapped->GetCapabilities(mask, wanted);
}

bool ForwardingDevice::GetWriteCapabilities(WriteCapabilities& out)
{
    return m_wrapped->GetWriteCapabilities(out);
}

bool ForwardingDevice::GetMaxWriteSpeed(uint32_t& kbps)
{
    return m_wrapped->GetMaxWriteSpeed(kbps);
}

bool ForwardingDevice::GetMaxReadSpeed(uint32_t& kbps)
{
    return m_wrapped->GetMaxReadSpeed(kbps);
}

bool ForwardingDevice::GetCurrentReadSpeed(uint32_t& kbps)
{
    return m_wrapped->GetCurrentReadSpeed(kbps);
}

bool ForwardingDevice::GetCurrentWriteSpeed(uint32_t& kbps)
{
    return m_wrapped->GetCurrentWriteSpeed(kbps);
}

// The caller's list is handed over as it is, not cleared first.
bool ForwardingDevice::GetReadSpeeds(SpeedList& speeds)
{
    return m_wrapped->GetReadSpeeds(speeds);
}

bool ForwardingDevice::GetWriteSpeeds(SpeedList& speeds)
{
    return m_wrapped->GetWriteSpeeds(speeds);
}

// Zero is not treated specially here; it travels on as the request for the fastest speed.
bool ForwardingDevice::SetWriteSpeed(uint32_t kbps)
{
    return m_wrapped->SetWriteSpeed(kbps);
}

bool ForwardingDevice::SetReadSpeed(uint32_t kbps)
{
    return m_wrapped->SetReadSpeed(kbps);
}

bool ForwardingDevice::GetDeviceInformation(DeviceInformation& info)
{
    return m_wrapped->GetDeviceInformation(info);
}

bool ForwardingDevice::SetRegionalCode(int region)
{
    return m_wrapped->SetRegionalCode(region);
}

bool ForwardingDevice::SetMediaChangeNotification(bool enable)
{
    return m_wrapped->SetMediaChangeNotification(enable);
}

// The result is an int code, not a bool, and is returned untouched. Begin and end both go to the
// same wrapped device, so a decorator that intercepts one should consider the other.
int ForwardingDevice::BeginExclusiveUse(TaskList& tasks)
{
    return m_wrapped->BeginExclusiveUse(tasks);
}

int ForwardingDevice::EndExclusiveUse(TaskList& tasks)
{
    return m_wrapped->EndExclusiveUse(tasks);
}

// The wrapped device works directly on the caller's buffer, so no data is copied on the way
// through.
bool ForwardingDevice::GetEventStatusNotification(uint8_t classRequest, ScsiBuffer& buffer)
{
    return m_wrapped->GetEventStatusNotification(classRequest, buffer);
}
} // namespace DrvLib
