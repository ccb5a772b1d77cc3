// A recorder or reader whose "disc" is a file on the local file system. It
// answers the drive queries with fixed values of an always-ready, always-
// capable recorder, keeps sense data as a drive does, and owns the image
// file; which medium is emulated and where written blocks land is up to
// the derived devices.
#pragma once

#include <cstdint>

#include "discformat/SectorSizes.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/support/files/KStdioFile.h"
#include "engine/support/text/KString.h"

namespace DrvLib {

// Sense pairs the image devices leave after a failure.
enum ImageSense : uint16_t {
    SenseNone = 0x0000,
    SenseInvalidCommand = 0x2000,
    SenseInvalidField = 0x2400,
    SenseLbaOutOfRange = 0x2100,
    SenseUnrecoveredRead = 0x1100,
    SenseMediumNotPresent = 0x3A00,
    SenseLoadFailed = 0x5300,
    SenseRegionReset = 0x6F05,
    SenseNotFormatted = 0x3010,
    SenseWriteError = 0x0C00,
};

constexpr uint32_t kImageBlockBytes = DiscFormat::kDataSectorSize;

// Fields of the 56-byte disc information and 38-byte track information
// blocks the image devices fill (multi-byte fields in host order).
void FillDiscInfo(uint8_t block[kDiscInformationBytes], uint8_t status, uint8_t sessions, uint8_t firstOfLast,
                  uint8_t lastOfLast, uint8_t byte7, uint32_t leadIn, uint32_t leadOut);
void FillTrackInfo(uint8_t block[kTrackInformationBytes], uint8_t track, uint8_t session, uint32_t start,
                   uint32_t size);

class ImageDeviceBase : public MMDevice {
public:
    enum OpenMode : int { Closed = 0, ForReading = 1, ForWriting = 2 };

    ImageDeviceBase(const KString& path, bool freshImage);
    ~ImageDeviceBase() override;

    // Closes an open file first; mode 1 reads, any other mode reads and
    // writes (creating the file when missing).
    virtual bool OpenFile(int mode);
    virtual void CloseFile();
    // Places count blocks (length bytes) at lba; the file is open for writing.
    virtual bool WriteBlocks(int32_t lba, uint16_t count, const uint8_t* data, uint32_t length) = 0;

    const uint8_t* GetSenseData() override { return m_sense; }
    StatusTriple GetLastStatus() override { return StatusTriple(); }
    const DeviceDescriptor& GetDescriptor() override { return m_descriptor; }
    Driver* GetDriver() override { return nullptr; }
    void Refresh() override {}
    KString& GetDriveLetter(KString& out) override;
    void SetAutoClose(bool) override {}
    bool TestUnitReady(uint32_t) override { return Succeed(); }
    bool LoadMedium(bool) override { return Succeed(); }
    bool StartStopUnit(uint8_t) override { return Succeed(); }
    bool Blank(uint8_t blankingType) override;
    bool GetWriteParams(uint8_t page[kWriteParamsPageBytes]) override;
    bool SetWriteParams(const uint8_t page[kWriteParamsPageBytes]) override;
    bool GetErrorRecoveryParams(uint8_t[kErrorRecoveryPageBytes]) override { return Succeed(); }
    bool SetErrorRecoveryParams(const uint8_t[kErrorRecoveryPageBytes]) override { return Succeed(); }
    bool CloseTrackSession(bool closeSession) override;
    bool CloseTrackDVD(uint8_t closeFunction, uint16_t trackNumber) override;
    bool RequestSense(uint8_t block[kRequestSenseBytes]) override;
    bool ReadTOC(uint8_t, ScsiBuffer&, uint8_t, bool, uint8_t) override { return Fail(SenseInvalidCommand); }
    bool ReadDiscInformation(uint8_t[kDiscInformationBytes]) override { return Fail(SenseInvalidCommand); }
    bool ReadTrackInformation(uint32_t, uint8_t[kTrackInformationBytes], uint8_t) override
    {
        return Fail(SenseInvalidCommand);
    }
    bool GetFormatCapacity(uint32_t& blocks, uint32_t* blockLength, uint8_t* descriptorType) override;
    bool ReadBufferCapacity(uint32_t* bufferLength, uint32_t* blankLength) override;
    bool FlushCache(uint32_t, bool) override { return Fail(SenseInvalidCommand); }
    bool ReadCapacity(uint32_t*, uint32_t*) override { return Fail(SenseInvalidCommand); }
    bool ReserveTrack(uint32_t, bool) override { return Fail(SenseInvalidCommand); }
    bool Read10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer) override;
    bool ReadCD(uint32_t, uint16_t, uint8_t, uint8_t, ScsiBuffer&) override { return Fail(SenseInvalidCommand); }
    bool ReadSubChannel(uint8_t, uint8_t, ScsiBuffer&) override { return Fail(SenseInvalidCommand); }
    bool SendOPC() override { return Fail(SenseInvalidCommand); }
    bool ReadDVDStructure(uint8_t, uint8_t, uint8_t, ScsiBuffer&) override { return Fail(SenseInvalidCommand); }
    bool SendDVDStructure(uint8_t, ScsiBuffer&) override { return Fail(SenseInvalidCommand); }
    bool Inquiry(uint8_t[kInquiryBytes]) override { return Fail(SenseInvalidCommand); }
    bool LockMedium(bool) override { return Fail(SenseInvalidCommand); }
    bool Write10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer) override;
    bool SendCueSheet(CueSheet&) override { return Succeed(); }
    bool Rewind() override { return true; }
    bool FormatUnit(const FormatUnitList&) override { return Fail(SenseInvalidCommand); }
    bool GetCDDVDCapabilities(CapabilitiesRecord& record) override;
    bool IsPOWActive() override { return false; }
    bool WaitForReady(uint32_t, uint32_t) override { return Succeed(); }
    KString& GetName(KString& out) override;
    bool GetCapabilities(uint64_t& mask, uint64_t wanted) override;
    bool GetWriteCapabilities(WriteCapabilities& out) override;
    bool GetMaxWriteSpeed(uint32_t& kbps) override { return AllOnes(kbps); }
    bool GetMaxReadSpeed(uint32_t& kbps) override { return AllOnes(kbps); }
    bool GetCurrentReadSpeed(uint32_t& kbps) override { return AllOnes(kbps); }
    bool GetCurrentWriteSpeed(uint32_t& kbps) override { return AllOnes(kbps); }
    bool GetReadSpeeds(SpeedList& speeds) override;
    bool GetWriteSpeeds(SpeedList& speeds) override;
    bool SetWriteSpeed(uint32_t kbps) override;
    bool SetReadSpeed(uint32_t kbps) override;
    bool GetDeviceInformation(DeviceInformation& info) override;
    bool SetRegionalCode(int) override { return Fail(SenseRegionReset); }
    bool SetMediaChangeNotification(bool) override { return Succeed(); }
    int BeginExclusiveUse(TaskList&) override { return 0; }
    int EndExclusiveUse(TaskList&) override { return 0; }
    bool GetEventStatusNotification(uint8_t, ScsiBuffer&) override { return false; }

    const KString& ImagePath() const { return m_path; }
    bool IsFreshImage() const { return m_freshImage; }
    int GetOpenMode() const { return m_openMode; }

protected:
    bool Succeed();
    bool Fail(uint16_t ascAscq);
    void SetSense(uint16_t ascAscq);
    void SetSenseKey(uint8_t key) { m_sense[2] = key; }
    bool AllOnes(uint32_t& value);

    // A fresh image is written under a temporary name and takes the image
    // path only when the recorder is told the writing is complete (cache
    // flushed, track or session closed); a device that goes before that
    // removes what it wrote, so no partial file looks like a finished image.
    void CommitImage();
    // True while what was written lies under the temporary name only.
    bool IsImageUncommitted() const { return m_staged; }
    // Next sequential block; derived recorders keep it.
    uint32_t m_writePosition = 0;
    KStdioFile m_file;
    uint8_t m_writeParams[kWriteParamsPageBytes] = {};

private:
    KString PathForWriting() const;

    KString m_path;
    KString m_stagingPath;
    bool m_freshImage;
    bool m_firstWritePending = true;
    bool m_staged = false; // the file lies under the staging name
    int m_openMode = Closed;
    uint16_t m_writeSpeed = 176;
    uint16_t m_readSpeed = 176;
    DeviceDescriptor m_descriptor;
    uint8_t m_sense[kRequestSenseBytes] = {};
};

} // namespace DrvLib
