// A real drive: every operation becomes MMC commands sent through
// ExecuteCommand, which the transports implement.
#pragma once

#include "engine/drive/device/MMDevice.h"
#include "engine/drive/commands/MmcRecords.h"

namespace DrvLib {

class PhysicalDevice : public MMDevice {
public:
    // Drive quirks are fixed here, from the descriptor the device is made over.
    explicit PhysicalDevice(const DeviceDescriptor& descriptor);

    void Refresh() override;
    bool TestUnitReady(uint32_t timeoutMs) override;
    bool LoadMedium(bool eject) override;
    bool StartStopUnit(uint8_t byte4) override;
    bool Blank(uint8_t blankingType) override;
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
    int BeginExclusiveUse(TaskList& tasks) override;
    int EndExclusiveUse(TaskList& tasks) override;
    bool GetEventStatusNotification(uint8_t classRequest, ScsiBuffer& buffer) override;

    // The transport's one way to the drive: true when the command completed
    // with GOOD status; otherwise the status triple and sense data tell why.
    virtual bool ExecuteCommand(CommandBlock& cdb, uint32_t timeoutMs, ScsiBuffer* buffer, bool dataOut) = 0;

    // GET CONFIGURATION of one feature, checked: true only when the drive
    // returned that feature first. Descriptor byte n is buffer byte 8 + n.
    bool GetFeature(uint16_t feature, ScsiBuffer& buffer);
    bool ModeSense10(uint8_t pageCode, ScsiBuffer& buffer, bool defaults = false);
    bool ModeSelect10(ScsiBuffer& buffer);
    bool GetPerformance(uint8_t dataType, uint8_t type, ScsiBuffer& buffer);
    // KB/s; 0 asks for the fastest.
    bool SetCDSpeed(uint32_t readKbps, uint32_t writeKbps);
    bool SetStreaming(const StreamingDescriptor& descriptor);
    bool ReportKey(uint8_t answer[8]);

    // Drive string, vendor and product, trimmed: how the log names the drive.
    KString GetLogName();
    // Writes "PhysicalDevice(<name>)::<command> failed : <detail>" at level 3
    // when result is false; returns result.
    bool LogCommandFailure(bool result, const char* command, const KString& detail);

    bool ImmedCloseTrack() const { return m_immedCloseTrack; }
    bool SlowReady() const { return m_slowReady; }

private:
    // Sends a command and, when it fails, logs its sense under its name.
    bool Run(const char* command, CommandBlock& cdb, uint32_t timeoutMs, ScsiBuffer* buffer, bool dataOut);
    bool SetPage(uint8_t* pageBuffer, uint32_t bufferBytes, const uint8_t* callerPage, uint32_t callerBytes,
                 const char* operation, const char* detail);
    bool CapabilitySpeed(CapabilitiesRecord::Offset offset, uint32_t& kbps);
    bool LastSenseIsNotReady();
    void ProbeWriteTrials(WriteCapabilities& out);
    void FillFirmwareDate(DeviceInformation& info);

    // Mode parameter header + page 05h, and header + page 01h, as last read.
    uint8_t m_writeParams[64] = {};
    uint8_t m_errorRecovery[20] = {};
    bool m_immedCloseTrack = true;
    bool m_slowReady = false;
};

} // namespace DrvLib
