/*
 * Answers a disc recorder's commands from an image file, so that code written for a drive can read
 * and write images. Each command leaves its outcome in the sense bytes, which RequestSense hands
 * out, and returns true or false through Succeed or Fail. A fresh image is written under a
 * temporary ".partial" name: the first Write10 clears the old files and turns staging on, and
 * closing a track or session renames the result to its final path. An image still staged at
 * destruction is deleted.
 */
#include "engine/drive/image/ImageDeviceBase.h"

#include <cstdio>
#include <cstring>

#include "discformat/ByteFields.h"
#include "discformat/DiscAddress.h"
#include "discformat/WriteParametersPage.h"

namespace DrvLib {
namespace {

const char kVendor[] = "Qrx SDK";
const char kProduct[] = "Image Device";
const char kRevision[] = "0.1";
const char16_t kDriveString[] = u"#:";

// Cuts the text so that the terminator still fits into kTextUnits.
void CopyText(char16_t* out, const KString& text)
{
    const int n = std::min(text.GetLength(), DeviceInformation::kTextUnits - 1);
    std::memcpy(out, text.WideStr(), size_t(n) * sizeof(char16_t));
    out[n] = 0;
}

void RemoveFile(const KString& path)
{
    if (!path.IsEmpty())
        std::remove(path.Utf8Str());
}

} // namespace

ImageDeviceBase::ImageDeviceBase(const KString& path, bool freshImage) : m_path(path), m_freshImage(freshImage)
{
    // Staging beside the target keeps both names on one file system, as a plain rename requires.
    // Without a path the staging name stays empty too, and Write10 does not stage.
    if (!path.IsEmpty())
        m_stagingPath = path + u".partial";
    m_descriptor.driveString = kDriveString;
    // sizeof counts the terminating zero, so the descriptor's fields need room for 8, 13 and 4
    // bytes.
    std::memcpy(m_descriptor.vendor, kVendor, sizeof kVendor);
    std::memcpy(m_descriptor.product, kProduct, sizeof kProduct);
    std::memcpy(m_descriptor.revision, kRevision, sizeof kRevision);
    // Write parameters page 05h as a track-at-once recorder holds it after
    // power-up: 56 bytes, page length 36h.
    using namespace WriteParamsPage;
    m_writeParams[0] = kPageCode;
    // The length byte counts what follows it, so the code byte and the length byte itself are left
    // out.
    m_writeParams[1] = kPageBytes - 2;
    m_writeParams[kWriteTypeByte] = kBufferUnderrunFree | TrackAtOnce;
    m_writeParams[kTrackModeByte] = 0x05;
    m_writeParams[kDataBlockTypeByte] = kDataBlockMode1;
    Bytes::PutBE16(m_writeParams + kAudioPauseLength, DiscAddress::kPregapSectors);
}

ImageDeviceBase::~ImageDeviceBase()
{
    // Closed first, since the stream may still be open on the file removed below.
    if (m_openMode != Closed)
        m_file.Close();
    if (m_staged)
        RemoveFile(m_stagingPath);
}

bool ImageDeviceBase::Succeed()
{
    SetSense(SenseNone);
    return true;
}

bool ImageDeviceBase::Fail(uint16_t ascAscq)
{
    SetSense(ascAscq);
    return false;
}

// Bytes 12 and 13 hold the additional sense code and its qualifier in fixed-format sense data:
// 0x2100 is stored as 0x21 and 0x00. The other bytes stay as they were.
void ImageDeviceBase::SetSense(uint16_t ascAscq)
{
    m_sense[12] = uint8_t(ascAscq >> 8);
    m_sense[13] = uint8_t(ascAscq);
}

bool ImageDeviceBase::AllOnes(uint32_t& value)
{
    value = 0xFFFFFFFFu;
    return Succeed();
}

// OpenFile uses this for reading as well, so an image read back before its commit comes from the
// staged file.
KString ImageDeviceBase::PathForWriting() const
{
    return m_staged ? m_stagingPath : m_path;
}

bool ImageDeviceBase::OpenFile(int mode)
{
    SetSense(SenseNone);
    if (m_openMode != Closed)
        CloseFile();
    if (m_path.IsEmpty()) {
        SetSense(SenseLoadFailed);
        return false;
    }
    const KString path = PathForWriting();
    if (mode == ForReading) {
        m_file.Open(path, "rb");
    } else if (!m_file.Open(path, "rb+")) {
        m_file.Open(path, "wb+");
    }
    // No sense is set here; the caller picks the one that suits its command.
    if (!m_file.IsOpen())
        return false;
    m_openMode = mode == ForReading ? ForReading : ForWriting;
    return true;
}

void ImageDeviceBase::CloseFile()
{
    m_file.Close();
    m_openMode = Closed;
}

void ImageDeviceBase::CommitImage()
{
    // Buffered data is written out before the file appears under its final name.
    if (m_openMode == ForWriting)
        m_file.Flush();
    if (!m_staged)
        return;
    // The open stream follows the file to its new name.
    if (std::rename(m_stagingPath.Utf8Str(), m_path.Utf8Str()) == 0)
        m_staged = false;
}

KString& ImageDeviceBase::GetDriveLetter(KString& out)
{
    out.Empty();
    return out;
}

KString& ImageDeviceBase::GetName(KString& out)
{
    out = kDriveString;
    return out;
}

bool ImageDeviceBase::Blank(uint8_t)
{
    // Opening for writing first shows whether the path can be written at all, before anything is
    // deleted.
    if (m_openMode != ForWriting && !OpenFile(ForWriting))
        return Fail(m_path.IsEmpty() ? SenseLoadFailed : SenseMediumNotPresent);
    CloseFile();
    RemoveFile(m_path);
    RemoveFile(m_stagingPath);
    m_staged = false;
    return Succeed();
}

bool ImageDeviceBase::GetWriteParams(uint8_t page[kWriteParamsPageBytes])
{
    std::memcpy(page, m_writeParams, kWriteParamsPageBytes);
    return Succeed();
}

bool ImageDeviceBase::SetWriteParams(const uint8_t page[kWriteParamsPageBytes])
{
    std::memcpy(m_writeParams, page, kWriteParamsPageBytes);
    return Succeed();
}

bool ImageDeviceBase::CloseTrackSession(bool)
{
    CommitImage();
    return Succeed();
}

bool ImageDeviceBase::CloseTrackDVD(uint8_t, uint16_t)
{
    CommitImage();
    return Succeed();
}

bool ImageDeviceBase::RequestSense(uint8_t block[kRequestSenseBytes])
{
    std::memcpy(block, m_sense, kRequestSenseBytes);
    return true;
}

bool ImageDeviceBase::GetFormatCapacity(uint32_t& blocks, uint32_t* blockLength, uint8_t* descriptorType)
{
    blocks = 0xFFFFFFFFu;
    if (blockLength)
        *blockLength = kImageBlockBytes;
    if (descriptorType)
        *descriptorType = 0;
    return Succeed();
}

bool ImageDeviceBase::ReadBufferCapacity(uint32_t* bufferLength, uint32_t* blankLength)
{
    constexpr uint32_t kBufferBytes = 65536;
    if (bufferLength)
        *bufferLength = kBufferBytes;
    // A file has no buffer to drain: reported full, the write loop would
    // pause after every packet as it does for a drive that cannot keep up.
    if (blankLength)
        *blankLength = kBufferBytes;
    return Succeed();
}

bool ImageDeviceBase::Read10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer)
{
    // A fresh image has no old content to offer, so reads return a cleared buffer and leave the
    // file alone.
    if (m_freshImage) {
        buffer.Clear();
        return Succeed();
    }
    if (m_openMode == Closed && !OpenFile(ForReading))
        return Fail(SenseMediumNotPresent);
    // Computed in 64 bits and compared with the buffer's length before reading, so that the read
    // cannot run past its end.
    const uint64_t bytes = uint64_t(blockCount) * kImageBlockBytes;
    if (bytes > buffer.Length())
        return Fail(SenseInvalidField);
    if (m_file.Seek(int64_t(lba) * kImageBlockBytes, 0) != 0)
        return Fail(SenseLbaOutOfRange);
    // A short read, as at the end of the file, fails the whole command.
    if (m_file.Read(buffer.Data(), unsigned(bytes)) != int(bytes))
        return Fail(SenseUnrecoveredRead);
    return Succeed();
}

bool ImageDeviceBase::Write10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer)
{
    if (m_firstWritePending) {
        // Cleared before Blank runs, so the old image is deleted at most once per device, not on
        // every write.
        m_firstWritePending = false;
        if (m_freshImage) {
            if (!Blank(0))
                return false;
            // Must come after Blank, which resets m_staged. Blank also closed the file, so the
            // OpenFile below opens the temporary name.
            m_staged = !m_stagingPath.IsEmpty();
        }
    }
    // A fresh image written again after it was committed goes back under
    // its temporary name until the next commit.
    if (m_freshImage && !m_staged && m_openMode == ForWriting && !m_stagingPath.IsEmpty() &&
        std::rename(m_path.Utf8Str(), m_stagingPath.Utf8Str()) == 0)
        m_staged = true;
    if (m_openMode != ForWriting && !OpenFile(ForWriting))
        return Fail(SenseMediumNotPresent);
    // The signed cast turns addresses before sector 0 into negative ones: 0xFFFFFF6A becomes -150.
    return WriteBlocks(int32_t(lba), blockCount, buffer.Data(), buffer.Length());
}

bool ImageDeviceBase::GetCDDVDCapabilities(CapabilitiesRecord& record)
{
    std::memset(record.bytes, 0, sizeof record.bytes);
    uint8_t* page = record.bytes + CapabilitiesRecord::kHeader;
    page[2] = 0x03;
    page[3] = 0x07;
    page[4] = 0x80;
    StoreHost16(record.bytes + CapabilitiesRecord::MaxReadSpeed, 0xFFFF);
    StoreHost16(record.bytes + CapabilitiesRecord::MaxWriteSpeed, 0xFFFF);
    StoreHost16(record.bytes + CapabilitiesRecord::CurrentReadSpeed, m_readSpeed);
    StoreHost16(record.bytes + CapabilitiesRecord::CurrentWriteSpeed, m_writeSpeed);
    return Succeed();
}

bool ImageDeviceBase::GetCapabilities(uint64_t& mask, uint64_t)
{
    mask = ~uint64_t(0);
    return Succeed();
}

bool ImageDeviceBase::GetWriteCapabilities(WriteCapabilities& out)
{
    out.Clear();
    return Succeed();
}

bool ImageDeviceBase::GetReadSpeeds(SpeedList& speeds)
{
    speeds.Clear();
    speeds.Insert(DriveSpeed(0xFFFFFFFFu));
    return Succeed();
}

bool ImageDeviceBase::GetWriteSpeeds(SpeedList& speeds)
{
    return GetReadSpeeds(speeds);
}

bool ImageDeviceBase::SetWriteSpeed(uint32_t kbps)
{
    // Only the low 16 bits are kept, so the unlimited speed 0xFFFFFFFF offered by GetReadSpeeds
    // becomes 0xFFFF, the same value reported as maximum.
    m_writeSpeed = uint16_t(kbps);
    return Succeed();
}

bool ImageDeviceBase::SetReadSpeed(uint32_t kbps)
{
    m_readSpeed = uint16_t(kbps);
    return Succeed();
}

bool ImageDeviceBase::GetDeviceInformation(DeviceInformation& info)
{
    // Fields not set below are reported as zero.
    std::memset(&info, 0, sizeof info);
    CopyText(info.name, KString(kVendor) + u" " + KString(kProduct));
    CopyText(info.revision, KString(kRevision));
    info.bufferSizeKB = 1024;
    return Succeed();
}

} // namespace DrvLib
