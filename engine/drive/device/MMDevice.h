// The engine's abstract drive. Everything above the device layer talks to
// a recorder, a reader, a drive group or an image file only through these
// operations. They never throw: they return false (or a code) and leave the
// failed command's sense data readable until the next command.
#pragma once

#include <cstdint>

#include "discformat/WriteParametersPage.h"
#include "engine/drive/commands/CommandBlock.h"
#include "engine/drive/device/DeviceCapabilities.h"
#include "engine/drive/device/DeviceDescriptor.h"
#include "engine/drive/device/DeviceInformation.h"
#include "engine/drive/device/DriveSpeed.h"
#include "engine/drive/disc/MediumType.h"
#include "engine/drive/commands/MmcRecords.h"
#include "engine/support/text/KString.h"

class TaskList;

namespace DrvLib {

class Driver;
class IDiscID;
class CueSheet;

// Sizes of the blocks the operations exchange.
constexpr int kWriteParamsPageBytes = int(WriteParamsPage::kPageBytes);
constexpr int kErrorRecoveryPageBytes = 12;
constexpr int kRequestSenseBytes = 33;
constexpr int kDiscInformationBytes = 56;
constexpr int kTrackInformationBytes = 38;
constexpr int kInquiryBytes = 56;

// What CheckSignature finds besides the error codes 497 (signature without
// a known kind) and 498 (no signature or LBA 0 unreadable).
constexpr int kSignatureEncrypted = 1;
constexpr int kSignatureCompressed = 2;
constexpr int kSignatureEncryptedCompressed = 3;

class MMDevice {
public:
    // Order matters: the operations keep the numbering of the device
    // interface (0..61).
    virtual const uint8_t* GetSenseData() = 0;
    virtual StatusTriple GetLastStatus() = 0;
    virtual const DeviceDescriptor& GetDescriptor() = 0;
    virtual Driver* GetDriver() = 0;
    virtual void Refresh() = 0;
    virtual KString& GetDriveLetter(KString& out) = 0;
    // A snapshot of the disc's identity owned by the caller, or null.
    virtual IDiscID* GetDiscID();
    virtual void SetAutoClose(bool autoClose);
    virtual bool TestUnitReady(uint32_t timeoutMs) = 0;
    // true ejects, false loads.
    virtual bool LoadMedium(bool eject) = 0;
    virtual bool StartStopUnit(uint8_t byte4);
    virtual bool Blank(uint8_t blankingType) = 0;
    virtual bool GetWriteParams(uint8_t page[kWriteParamsPageBytes]) = 0;
    virtual bool SetWriteParams(const uint8_t page[kWriteParamsPageBytes]) = 0;
    virtual bool GetErrorRecoveryParams(uint8_t page[kErrorRecoveryPageBytes]) = 0;
    virtual bool SetErrorRecoveryParams(const uint8_t page[kErrorRecoveryPageBytes]) = 0;
    virtual bool CloseTrackSession(bool closeSession) = 0;
    virtual bool CloseTrackDVD(uint8_t closeFunction, uint16_t trackNumber) = 0;
    virtual bool RequestSense(uint8_t block[kRequestSenseBytes]) = 0;
    virtual bool ReadTOC(uint8_t format, ScsiBuffer& buffer, uint8_t trackOrSession, bool msf, uint8_t control) = 0;
    virtual bool ReadDiscInformation(uint8_t block[kDiscInformationBytes]) = 0;
    virtual bool ReadTrackInformation(uint32_t number, uint8_t block[kTrackInformationBytes], uint8_t addressType) = 0;
    virtual bool GetFormatCapacity(uint32_t& blocks, uint32_t* blockLength, uint8_t* descriptorType) = 0;
    virtual bool ReadBufferCapacity(uint32_t* bufferLength, uint32_t* blankLength) = 0;
    virtual bool FlushCache(uint32_t timeoutMs, bool immed) = 0;
    virtual bool ReadCapacity(uint32_t* lastLba, uint32_t* blockLength) = 0;
    virtual bool ReserveTrack(uint32_t value, bool valueIsLba) = 0;
    virtual bool Read10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer) = 0;
    virtual bool ReadCD(uint32_t lba, uint16_t blockCount, uint8_t byte9, uint8_t byte10, ScsiBuffer& buffer) = 0;
    virtual bool ReadSubChannel(uint8_t format, uint8_t trackNumber, ScsiBuffer& buffer) = 0;
    virtual bool SendOPC() = 0;
    virtual bool ReadDVDStructure(uint8_t mediaType, uint8_t layer, uint8_t format, ScsiBuffer& buffer) = 0;
    virtual bool SendDVDStructure(uint8_t format, ScsiBuffer& buffer) = 0;
    virtual bool Inquiry(uint8_t block[kInquiryBytes]) = 0;
    virtual bool LockMedium(bool lock) = 0;
    virtual bool Write10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer) = 0;
    // Defaults to Write10 with the first three arguments.
    virtual bool Write12(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer, bool streaming, bool secondFlag);
    virtual bool SendCueSheet(CueSheet& sheet) = 0;
    virtual bool Rewind() = 0;
    // The list is sent as a big-endian copy; the caller's stays as it is.
    virtual bool FormatUnit(const FormatUnitList& list) = 0;
    virtual bool GetCDDVDCapabilities(CapabilitiesRecord& record) = 0;
    virtual bool IsPOWActive() = 0;
    virtual bool WaitForReady(uint32_t timeoutMs, uint32_t intervalMs) = 0;
    virtual KString& GetName(KString& out) = 0;
    virtual MediumType GetMediumType() = 0;
    virtual bool GetCapabilities(uint64_t& mask, uint64_t wanted) = 0;
    virtual bool GetWriteCapabilities(WriteCapabilities& out) = 0;
    virtual bool GetMaxWriteSpeed(uint32_t& kbps) = 0;
    virtual bool GetMaxReadSpeed(uint32_t& kbps) = 0;
    virtual bool GetCurrentReadSpeed(uint32_t& kbps) = 0;
    virtual bool GetCurrentWriteSpeed(uint32_t& kbps) = 0;
    virtual bool GetReadSpeeds(SpeedList& speeds) = 0;
    virtual bool GetWriteSpeeds(SpeedList& speeds) = 0;
    // 0 asks for the fastest speed.
    virtual bool SetWriteSpeed(uint32_t kbps) = 0;
    virtual bool SetReadSpeed(uint32_t kbps) = 0;
    virtual bool GetDeviceInformation(DeviceInformation& info) = 0;
    virtual bool SetRegionalCode(int region) = 0;
    virtual bool SetMediaChangeNotification(bool enable) = 0;
    virtual int BeginExclusiveUse(TaskList& tasks) = 0;
    virtual int EndExclusiveUse(TaskList& tasks) = 0;
    virtual bool GetEventStatusNotification(uint8_t classRequest, ScsiBuffer& buffer) = 0;
    virtual ~MMDevice();

    // The engine's image signature at LBA 0: 1 encrypted, 2 compressed,
    // 3 both, else an engine error code.
    int CheckSignature();
    // From the disc information; guessed from the medium type when the
    // drive gives none.
    bool IsErasable();
    // An empty or appendable disc, or an overwritable medium.
    bool IsWritable();
};

// True when the device is a drive group whose drives all hold DVD-RW
// (restricted overwrite or sequential); a single drive gives false.
bool AllDrivesHoldDVDMinusRW(MMDevice* device);

} // namespace DrvLib
