// A drive holding a Mount Rainier CD-RW: READ(10) takes logical block
// addresses and reads the physical blocks they are remapped to; every other
// operation goes unchanged to the wrapped drive.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/drive/MMDevice.h"

namespace DrvLib {

class MRWDeviceDecorator : public MMDevice {
public:
    // Takes ownership of the wrapped device.
    explicit MRWDeviceDecorator(MMDevice* wrapped);
    ~MRWDeviceDecorator() override;
    MRWDeviceDecorator(const MRWDeviceDecorator&) = delete;
    MRWDeviceDecorator& operator=(const MRWDeviceDecorator&) = delete;

    // User data lie in runs of 4352 blocks, each followed by 256 blocks the
    // translation steps over, after a first gap of 1280 blocks.
    static uint32_t PhysicalAddress(uint32_t logical) { return logical + (logical / 4352) * 256 + 1280; }

    const uint8_t* GetSenseData() override { return m_wrapped->GetSenseData(); }
    StatusTriple GetLastStatus() override { return m_wrapped->GetLastStatus(); }
    const DeviceDescriptor& GetDescriptor() override { return m_wrapped->GetDescriptor(); }
    Driver* GetDriver() override { return m_wrapped->GetDriver(); }
    void Refresh() override { m_wrapped->Refresh(); }
    KString& GetDriveLetter(KString& out) override { return m_wrapped->GetDriveLetter(out); }
    IDiscID* GetDiscID() override { return m_wrapped->GetDiscID(); }
    void SetAutoClose(bool autoClose) override { m_wrapped->SetAutoClose(autoClose); }
    bool TestUnitReady(uint32_t timeoutMs) override { return m_wrapped->TestUnitReady(timeoutMs); }
    bool LoadMedium(bool eject) override { return m_wrapped->LoadMedium(eject); }
    bool StartStopUnit(uint8_t byte4) override { return m_wrapped->StartStopUnit(byte4); }
    bool Blank(uint8_t blankingType) override { return m_wrapped->Blank(blankingType); }
    bool GetWriteParams(uint8_t page[kWriteParamsPageBytes]) override { return m_wrapped->GetWriteParams(page); }
    bool SetWriteParams(const uint8_t page[kWriteParamsPageBytes]) override { return m_wrapped->SetWriteParams(page); }
    bool GetErrorRecoveryParams(uint8_t page[kErrorRecoveryPageBytes]) override
    {
        return m_wrapped->GetErrorRecoveryParams(page);
    }
    bool SetErrorRecoveryParams(const uint8_t page[kErrorRecoveryPageBytes]) override
    {
        return m_wrapped->SetErrorRecoveryParams(page);
    }
    bool CloseTrackSession(bool closeSession) override { return m_wrapped->CloseTrackSession(closeSession); }
    bool CloseTrackDVD(uint8_t closeFunction, uint16_t trackNumber) override
    {
        return m_wrapped->CloseTrackDVD(closeFunction, trackNumber);
    }
    bool RequestSense(uint8_t block[kRequestSenseBytes]) override { return m_wrapped->RequestSense(block); }
    bool ReadTOC(uint8_t format, ScsiBuffer& buffer, uint8_t trackOrSession, bool msf, uint8_t control) override
    {
        return m_wrapped->ReadTOC(format, buffer, trackOrSession, msf, control);
    }
    bool ReadDiscInformation(uint8_t block[kDiscInformationBytes]) override
    {
        return m_wrapped->ReadDiscInformation(block);
    }
    bool ReadTrackInformation(uint32_t number, uint8_t block[kTrackInformationBytes], uint8_t addressType) override
    {
        return m_wrapped->ReadTrackInformation(number, block, addressType);
    }
    bool GetFormatCapacity(uint32_t& blocks, uint32_t* blockLength, uint8_t* descriptorType) override
    {
        return m_wrapped->GetFormatCapacity(blocks, blockLength, descriptorType);
    }
    bool ReadBufferCapacity(uint32_t* bufferLength, uint32_t* blankLength) override
    {
        return m_wrapped->ReadBufferCapacity(bufferLength, blankLength);
    }
    bool FlushCache(uint32_t timeoutMs, bool immed) override { return m_wrapped->FlushCache(timeoutMs, immed); }
    bool ReadCapacity(uint32_t* lastLba, uint32_t* blockLength) override
    {
        return m_wrapped->ReadCapacity(lastLba, blockLength);
    }
    bool ReserveTrack(uint32_t value, bool valueIsLba) override { return m_wrapped->ReserveTrack(value, valueIsLba); }
    // One READ(10) per block at its translated address. The buffer must
    // hold blockCount x 2048 bytes; a shorter one is refused unread.
    bool Read10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer) override;
    bool ReadCD(uint32_t lba, uint16_t blockCount, uint8_t byte9, uint8_t byte10, ScsiBuffer& buffer) override
    {
        return m_wrapped->ReadCD(lba, blockCount, byte9, byte10, buffer);
    }
    bool ReadSubChannel(uint8_t format, uint8_t trackNumber, ScsiBuffer& buffer) override
    {
        return m_wrapped->ReadSubChannel(format, trackNumber, buffer);
    }
    bool SendOPC() override { return m_wrapped->SendOPC(); }
    bool ReadDVDStructure(uint8_t mediaType, uint8_t layer, uint8_t format, ScsiBuffer& buffer) override
    {
        return m_wrapped->ReadDVDStructure(mediaType, layer, format, buffer);
    }
    bool SendDVDStructure(uint8_t format, ScsiBuffer& buffer) override
    {
        return m_wrapped->SendDVDStructure(format, buffer);
    }
    bool Inquiry(uint8_t block[kInquiryBytes]) override { return m_wrapped->Inquiry(block); }
    bool LockMedium(bool lock) override { return m_wrapped->LockMedium(lock); }
    bool Write10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer) override
    {
        return m_wrapped->Write10(lba, blockCount, buffer);
    }
    bool Write12(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer, bool streaming, bool secondFlag) override
    {
        return m_wrapped->Write12(lba, blockCount, buffer, streaming, secondFlag);
    }
    bool SendCueSheet(CueSheet& sheet) override { return m_wrapped->SendCueSheet(sheet); }
    bool Rewind() override { return m_wrapped->Rewind(); }
    bool FormatUnit(const FormatUnitList& list) override { return m_wrapped->FormatUnit(list); }
    bool GetCDDVDCapabilities(CapabilitiesRecord& record) override { return m_wrapped->GetCDDVDCapabilities(record); }
    bool IsPOWActive() override { return m_wrapped->IsPOWActive(); }
    bool WaitForReady(uint32_t timeoutMs, uint32_t intervalMs) override
    {
        return m_wrapped->WaitForReady(timeoutMs, intervalMs);
    }
    KString& GetName(KString& out) override { return m_wrapped->GetName(out); }
    MediumType GetMediumType() override { return m_wrapped->GetMediumType(); }
    bool GetCapabilities(uint64_t& mask, uint64_t wanted) override { return m_wrapped->GetCapabilities(mask, wanted); }
    bool GetWriteCapabilities(WriteCapabilities& out) override { return m_wrapped->GetWriteCapabilities(out); }
    bool GetMaxWriteSpeed(uint32_t& kbps) override { return m_wrapped->GetMaxWriteSpeed(kbps); }
    bool GetMaxReadSpeed(uint32_t& kbps) override { return m_wrapped->GetMaxReadSpeed(kbps); }
    bool GetCurrentReadSpeed(uint32_t& kbps) override { return m_wrapped->GetCurrentReadSpeed(kbps); }
    bool GetCurrentWriteSpeed(uint32_t& kbps) override { return m_wrapped->GetCurrentWriteSpeed(kbps); }
    bool GetReadSpeeds(SpeedList& speeds) override { return m_wrapped->GetReadSpeeds(speeds); }
    bool GetWriteSpeeds(SpeedList& speeds) override { return m_wrapped->GetWriteSpeeds(speeds); }
    bool SetWriteSpeed(uint32_t kbps) override { return m_wrapped->SetWriteSpeed(kbps); }
    bool SetReadSpeed(uint32_t kbps) override { return m_wrapped->SetReadSpeed(kbps); }
    bool GetDeviceInformation(DeviceInformation& info) override { return m_wrapped->GetDeviceInformation(info); }
    bool SetRegionalCode(int region) override { return m_wrapped->SetRegionalCode(region); }
    bool SetMediaChangeNotification(bool enable) override { return m_wrapped->SetMediaChangeNotification(enable); }
    int BeginExclusiveUse(TaskList& tasks) override { return m_wrapped->BeginExclusiveUse(tasks); }
    int EndExclusiveUse(TaskList& tasks) override { return m_wrapped->EndExclusiveUse(tasks); }
    bool GetEventStatusNotification(uint8_t classRequest, ScsiBuffer& buffer) override
    {
        return m_wrapped->GetEventStatusNotification(classRequest, buffer);
    }

private:
    std::unique_ptr<MMDevice> m_wrapped;
};

// True when the CD in the drive is formatted for Mount Rainier: the blocks
// 32 and 288 before the end of track 1 begin with "SIP" and "SDT".
bool IsMRWDisc(MMDevice& device);

} // namespace DrvLib
