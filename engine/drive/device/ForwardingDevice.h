// A device that hands every operation to a device it wraps and owns. A
// decorator derives from it and overrides only the operations it changes.
#pragma once

#include <memory>

#include "engine/drive/device/MMDevice.h"

namespace DrvLib {

// Overrides the operations that have a default body in MMDevice as well as the pure ones. A new
// virtual with a default body needs an override here too: the compiler would not complain, and the
// wrapper would run the default instead of asking the wrapped device. CheckSignature, IsErasable
// and IsWritable are not virtual, so they run on the wrapper itself.
class ForwardingDevice : public MMDevice {
public:
    // Takes the wrapped device, which must not be null.
    explicit ForwardingDevice(std::unique_ptr<MMDevice> wrapped);
    // Defined in the .cpp; the wrapped device is deleted with the wrapper.
    ~ForwardingDevice() override;
    // The wrapped device has a single owner. Deleting the copy operations also keeps the compiler
    // from declaring moves, so a wrapper cannot be left with an empty pointer.
    ForwardingDevice(const ForwardingDevice&) = delete;
    ForwardingDevice& operator=(const ForwardingDevice&) = delete;

    // A decorator that makes up a failure of its own should override this and GetLastStatus
    // together, since callers read them to learn why a command failed.
    const uint8_t* GetSenseData() override;
    StatusTriple GetLastStatus() override;
    const DeviceDescriptor& GetDescriptor() override;
    Driver* GetDriver() override;
    void Refresh() override;
    KString& GetDriveLetter(KString& out) override;
    IDiscID* GetDiscID() override;
    void SetAutoClose(bool autoClose) override;
    bool TestUnitReady(uint32_t timeoutMs) override;
    bool LoadMedium(bool eject) override;
    bool StartStopUnit(uint8_t byte4) override;
    bool Blank(uint8_t blankingType) override;
    // Here and in the other block operations the array bound only documents the size; the compiler
    // accepts a pointer to a smaller block.
    bool GetWriteParams(uint8_t page[kWriteParamsPageBytes]) override;
    bool SetWriteParams(const uint8_t page[kWriteParamsPageBytes]) override;
    bool GetErrorRecoveryParams(uint8_t page[kErrorRecoveryPageBytes]) override;
    bool SetErrorRecoveryParams(const uint8_t page[kErrorRecoveryPageBytes]) override;
    bool CloseTrackSession(bool closeSession) override;
    bool CloseTrackDVD(uint8_t closeFunction, uint16_t trackNumber) override;
    bool RequestSense(uint8_t block[kRequestSenseBytes]) override;
    bool ReadTOC(uint8_t format, ScsiBuffer& buffer, uint8_t trackOrSession, bool msf, uint8_t control) override;
    bool ReadDiscInformation(uint8_t block[kDiscInformationBytes]) override;
    bool ReadTrackInformation(uint32_t number, uint8_t block[kTrackInformationBytes], uint8_t addressType) override;
    bool GetFormatCapacity(uint32_t& blocks, uint32_t* blockLength, uint8_t* descriptorType) override;
    bool ReadBufferCapacity(uint32_t* bufferLength, uint32_t* blankLength) override;
    bool FlushCache(uint32_t timeoutMs, bool immed) override;
    bool ReadCapacity(uint32_t* lastLba, uint32_t* blockLength) override;
    bool ReserveTrack(uint32_t value, bool valueIsLba) override;
    bool Read10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer) override;
    bool ReadCD(uint32_t lba, uint16_t blockCount, uint8_t byte9, uint8_t byte10, ScsiBuffer& buffer) override;
    bool ReadSubChannel(uint8_t format, uint8_t trackNumber, ScsiBuffer& buffer) override;
    bool SendOPC() override;
    bool ReadDVDStructure(uint8_t mediaType, uint8_t layer, uint8_t format, ScsiBuffer& buffer) override;
    bool SendDVDStructure(uint8_t format, ScsiBuffer& buffer) override;
    bool Inquiry(uint8_t block[kInquiryBytes]) override;
    bool LockMedium(bool lock) override;
    bool Write10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer) override;
    // Independent of Write10 in this class: a decorator that changes how data is written has to
    // override both.
    bool Write12(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer, bool streaming, bool secondFlag) override;
    bool SendCueSheet(CueSheet& sheet) override;
    bool Rewind() override;
    bool FormatUnit(const FormatUnitList& list) override;
    bool GetCDDVDCapabilities(CapabilitiesRecord& record) override;
    bool IsPOWActive() override;
    bool WaitForReady(uint32_t timeoutMs, uint32_t intervalMs) override;
    KString& GetName(KString& out) override;
    MediumType GetMediumType() override;
    bool GetCapabilities(uint64_t& mask, uint64_t wanted) override;
    bool GetWriteCapabilities(WriteCapabilities& out) override;
    bool GetMaxWriteSpeed(uint32_t& kbps) override;
    bool GetMaxReadSpeed(uint32_t& kbps) override;
    bool GetCurrentReadSpeed(uint32_t& kbps) override;
    bool GetCurrentWriteSpeed(uint32_t& kbps) override;
    bool GetReadSpeeds(SpeedList& speeds) override;
    bool GetWriteSpeeds(SpeedList& speeds) override;
    bool SetWriteSpeed(uint32_t kbps) override;
    bool SetReadSpeed(uint32_t kbps) override;
    bool GetDeviceInformation(DeviceInformation& info) override;
    bool SetRegionalCode(int region) override;
    bool SetMediaChangeNotification(bool enable) override;
    // Paired with EndExclusiveUse; both return the wrapped device's code.
    int BeginExclusiveUse(TaskList& tasks) override;
    int EndExclusiveUse(TaskList& tasks) override;
    bool GetEventStatusNotification(uint8_t classRequest, ScsiBuffer& buffer) override;

protected:
    // For overrides in derived classes that add work around the original operation. Calling the
    // same method on the wrapper instead would recurse without end. The reference gives no way to
    // replace the device, and ownership stays here.
    MMDevice& Wrapped() { return *m_wrapped; }

private:
    // Set once in the constructor and not null from then on.
    std::unique_ptr<MMDevice> m_wrapped;
};

} // namespace DrvLib
