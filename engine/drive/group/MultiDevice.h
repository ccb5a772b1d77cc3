// Several recorders that look like one device. Commands that change a
// drive go to every drive, questions are answered by combining the drives'
// answers, and writes go through a multi-drive writer. When a drive makes
// an operation fail the group marks it, so the sense data, status and name
// the caller asks for next are that drive's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"

namespace DrvLib {

class IMultiWriter;

class MultiDevice : public MMDevice, public IDeviceMembers {
public:
    // Vendor code of the group's descriptor and INQUIRY data.
    static constexpr char kVendorCode[3] = "KV";

    MultiDevice();
    ~MultiDevice() override;
    MultiDevice(const MultiDevice&) = delete;
    MultiDevice& operator=(const MultiDevice&) = delete;

    // Null is ignored.
    void AddDevice(std::unique_ptr<MMDevice> device);

    // IDeviceMembers; a position not below the count throws
    // std::out_of_range.
    int GetMemberCount() override { return int(m_drives.size()); }
    MMDevice& GetMember(int index) override;

    const uint8_t* GetSenseData() override;
    StatusTriple GetLastStatus() override;
    const DeviceDescriptor& GetDescriptor() override { return m_descriptor; }
    Driver* GetDriver() override;
    void Refresh() override;
    KString& GetDriveLetter(KString& out) override;
    void SetAutoClose(bool autoClose) override;
    bool TestUnitReady(uint32_t timeoutMs) override;
    bool LoadMedium(bool eject) override;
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
    int BeginExclusiveUse(TaskList& tasks) override;
    int EndExclusiveUse(TaskList& tasks) override;
    bool GetEventStatusNotification(uint8_t classRequest, ScsiBuffer& buffer) override;

    // The position of the drive the group last marked, or -1.
    int GetFailureMark() const { return m_mark; }

private:
    // Rule A: every drive in order; the first failure marks its drive.
    template <class Op>
    bool ToEveryDrive(Op op);
    // Each drive in order until one fails (marked); no mark cleared.
    template <class Op>
    bool AskEveryDrive(Op op);
    // Each drive in order reads a record into a scratch filled with
    // `scratchFill`; the first drive's record is taken and each later one
    // merged into it. The caller's record is written only when every drive
    // answered.
    template <class Read, class Merge>
    bool MergedRecord(uint8_t* out, std::size_t size, uint8_t scratchFill, Read read, Merge merge);
    // Rule B: every drive must return the same data.
    template <class Op>
    bool SameData(ScsiBuffer& buffer, bool markDiffering, Op read);
    // Rule D: the smallest answer.
    template <class Op>
    bool Smallest(uint32_t& out, Op ask);
    bool SpeedIntersection(SpeedList& speeds, bool write);
    void SetOwnSense(uint8_t key, uint8_t asc, uint8_t ascq);
    // The group's own sense with no drive marked.
    void Disagree(uint8_t ascq);

    std::vector<std::unique_ptr<MMDevice>> m_drives;
    std::unique_ptr<IMultiWriter> m_writer;
    int m_mark = -1;
    uint8_t m_sense[kRequestSenseBytes] = {};
    bool m_rawWriting = false;
    DeviceDescriptor m_descriptor;
};

} // namespace DrvLib
