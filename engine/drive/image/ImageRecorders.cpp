/*
 * Records blocks into an image file and answers the drive queries from what was written. The CD
 * recorder accepts blocks of varying size, so it finds file offsets relative to an anchor at the
 * end of the last write and keeps a track layout beside the file. The block recorders multiply the
 * LBA by a fixed block size and remember only the stream offset and the highest block. In both,
 * FlushCache commits the image, and the CD recorder closes its open track before that.
 */
#include "engine/drive/image/ImageRecorders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace DrvLib {
namespace {

// Minute, second and frame are packed into one byte each, with the minute in bits 16 to 23.
constexpr uint32_t kMsfLeadIn = 95u << 16;  // 95:00:00
constexpr uint32_t kMsfLeadOut = 70u << 16; // 70:00:00
constexpr uint32_t kNoAddress = 0x00FFFFFF;

} // namespace

void FillDiscInfo(uint8_t block[kDiscInformationBytes], uint8_t status, uint8_t sessions, uint8_t firstOfLast,
                  uint8_t lastOfLast, uint8_t byte7, uint32_t leadIn, uint32_t leadOut)
{
    std::memset(block, 0, kDiscInformationBytes);
    StoreHost16(block, kDiscInformationBytes);
    block[2] = status;
    block[3] = 1;
    block[4] = sessions;
    block[5] = firstOfLast;
    block[6] = lastOfLast;
    block[7] = byte7;
    StoreHost32(block + 16, leadIn);
    StoreHost32(block + 20, leadOut);
}

void FillTrackInfo(uint8_t block[kTrackInformationBytes], uint8_t track, uint8_t session, uint32_t start, uint32_t size)
{
    std::memset(block, 0, kTrackInformationBytes);
    StoreHost16(block, kTrackInformationBytes);
    block[2] = track;
    block[3] = session;
    block[5] = 0x04;
    block[6] = 0x01;
    block[7] = 0x01; // next writable address valid
    StoreHost32(block + 8, start);
    StoreHost32(block + 24, size);
}

// ---- CD ----

void CDImageDevice::OpenTrackAt(int32_t lba)
{
    // Only the first write after a close starts a track; later ones continue it. The anchor ties
    // the track's first stored LBA to the current end of the file. It is never below 0, because
    // WriteAt drops blocks with negative addresses, while the layout still gets the original lba.
    if (m_trackOpen)
        return;
    m_layout.AddTrack(lba, 0);
    m_trackOpen = true;
    m_anchorLba = std::max(lba, 0);
    m_anchorOffset = m_fileEnd;
    m_anchorPosition = m_writePosition;
}

void CDImageDevice::CloseLayoutTrack()
{
    if (!m_trackOpen)
        return;
    LayoutTrack& track = m_layout.tracks.back();
    // The length is known only now, from the furthest position written: a start of 300 and a write
    // position of 1000 give 700 sectors.
    track.length = int32_t(int64_t(m_writePosition) - track.start);
    m_trackOpen = false;
}

bool CDImageDevice::WriteAt(int32_t lba, uint32_t count, const uint8_t* data, uint32_t blockBytes)
{
    // Blocks before LBA 0 are not stored but count as written. For lba -150 and 200 blocks, 150
    // are skipped in the data and the other 50 land at LBA 0.
    if (lba < 0) {
        const uint32_t dropped = uint32_t(std::min<int64_t>(-int64_t(lba), count));
        data += size_t(dropped) * blockBytes;
        count -= dropped;
        lba = 0;
    }
    if (count == 0)
        return Succeed();
    // Relative to where the last write ended: sequential blocks follow each
    // other whatever their size, others land at their own distance.
    const int64_t relative = int64_t(lba) - m_anchorLba;
    // With the anchor at LBA 100 and offset 235200, 2352-byte blocks for LBA 98 go to 235200 - 2 *
    // 2352 = 230496. The distance is measured in the current block size, so stepping back fits
    // only where the blocks there have that same size.
    const int64_t offset = int64_t(m_anchorOffset) + relative * blockBytes;
    const uint64_t bytes = uint64_t(count) * blockBytes;
    if (offset < 0 || int64_t(m_anchorPosition) + relative < 0 || m_file.Seek(offset, 0) != 0)
        return Fail(SenseLbaOutOfRange);
    if (m_file.Write(data, unsigned(bytes)) != int(bytes))
        return Fail(SenseWriteError);
    // The anchor moves only after a complete write, so a failed one leaves the bookkeeping at the
    // last good block. File end and write position take the maximum, because rewriting earlier
    // blocks must not pull them back.
    m_anchorLba = lba + int32_t(count);
    m_anchorOffset = uint64_t(offset) + bytes;
    m_anchorPosition = uint32_t(int64_t(m_anchorPosition) + relative + count);
    m_fileEnd = std::max(m_fileEnd, m_anchorOffset);
    m_lastStoredBlockBytes = blockBytes;
    m_writePosition = std::max(m_writePosition, m_anchorPosition);
    return Succeed();
}

bool CDImageDevice::AppendZeroSectors(uint32_t sectorBytes, uint32_t count)
{
    // Writes at most 64 sectors at a time from one zero buffer: 150 sectors go out as 64, 64 and
    // 22. The counters advance only once all are written. The anchor is not touched; a track
    // opened afterwards takes the new file end as its anchor.
    const std::vector<uint8_t> zeros(size_t(sectorBytes) * 64, 0);
    if (m_file.Seek(int64_t(m_fileEnd), 0) != 0)
        return Fail(SenseWriteError);
    for (uint32_t left = count; left > 0;) {
        const uint32_t n = std::min<uint32_t>(left, 64);
        if (m_file.Write(zeros.data(), n * sectorBytes) != int(n * sectorBytes))
            return Fail(SenseWriteError);
        left -= n;
    }
    m_fileEnd += uint64_t(count) * sectorBytes;
    m_writePosition += count;
    return Succeed();
}

bool CDImageDevice::WriteBlocks(int32_t lba, uint16_t count, const uint8_t* data, uint32_t length)
{
    if (count == 0)
        return Succeed();
    // The block size is not passed in but derived, so length must divide evenly: 4704 bytes for 2
    // blocks means 2352 each. The test for a count of 0 above also guards this division.
    if (length % count != 0)
        return Fail(SenseInvalidField);
    OpenTrackAt(lba);
    return WriteAt(lba, count, data, length / count);
}

bool CDImageDevice::FlushCache(uint32_t, bool)
{
    // Closing the track fixes its length in the layout, and the next WriteBlocks then opens a new
    // track at its own address.
    CloseLayoutTrack();
    CommitImage();
    return Succeed();
}

bool CDImageDevice::ReadDiscInformation(uint8_t block[kDiscInformationBytes])
{
    // The layout has no session before the first track, so sessions.back() may be used only in the
    // other branch.
    if (m_layout.tracks.empty())
        FillDiscInfo(block, 0x10, 0, 1, 1, 0, kMsfLeadIn, kMsfLeadOut);
    else
        FillDiscInfo(block, 0x1E, uint8_t(m_layout.sessions.size()), uint8_t(m_layout.sessions.back().firstTrack),
                     uint8_t(m_layout.sessions.back().lastTrack), 0x0C, kNoAddress, kNoAddress);
    return Succeed();
}

bool CDImageDevice::ReadTOC(uint8_t format, ScsiBuffer& buffer, uint8_t trackOrSession, bool msf, uint8_t control)
{
    constexpr uint8_t kAtipFormat = 4;
    constexpr uint32_t kAtipBytes = 28;
    if (format != kAtipFormat)
        return ImageDeviceBase::ReadTOC(format, buffer, trackOrSession, msf, control);
    uint8_t atip[kAtipBytes] = {};
    // The length field leaves out its own two bytes, so it holds 26.
    Bytes::PutBE16(atip, kAtipBytes - 2);
    // The fixed bits of an ATIP answer (a CD-R disc), which readers check
    // to tell it from a drive that sends a plain TOC instead.
    atip[4] = 0x80;
    atip[6] = 0x80;
    // Last possible start of the lead-out, minute second frame.
    atip[12] = uint8_t(kMsfLeadOut >> 16);
    atip[13] = uint8_t(kMsfLeadOut >> 8);
    atip[14] = uint8_t(kMsfLeadOut);
    buffer.Clear();
    // A buffer shorter than the answer receives just the beginning, and the command still
    // succeeds.
    std::memcpy(buffer.Data(), atip, std::min<uint32_t>(buffer.Length(), kAtipBytes));
    return Succeed();
}

bool CDImageDevice::ReadTrackInformation(uint32_t number, uint8_t block[kTrackInformationBytes], uint8_t addressType)
{
    // Address type 2 passes a session number, which is replaced by that session's first track
    // before the track lookups below.
    if (addressType == 2 && number >= 1 && number <= m_layout.sessions.size())
        number = m_layout.sessions[number - 1].firstTrack;
    if (number == 255) {
        std::memset(block, 0, kTrackInformationBytes);
        StoreHost16(block, kTrackInformationBytes);
        if (!m_layout.tracks.empty()) {
            const LayoutTrack& last = m_layout.tracks.back();
            // A last track with start 0 and length 1000 yields 1152. The length is the one
            // CloseLayoutTrack stored, so ask after the track has been closed. With no track yet,
            // the field stays 0.
            StoreHost32(block + 12, uint32_t(last.start + last.length + 152));
        }
        return Succeed();
    }
    // An empty disc still answers for track 1, with the same very large value as its size and in
    // the field at byte 16, so that a caller finds room to write.
    if (m_layout.tracks.empty() && number == 1) {
        FillTrackInfo(block, 1, 1, 0, 0xFFFFFF00u);
        StoreHost32(block + 16, 0xFFFFFF00u);
        return Succeed();
    }
    if (number < 1 || number > m_layout.tracks.size())
        return Fail(SenseInvalidField);
    const LayoutTrack& track = m_layout.tracks[number - 1];
    FillTrackInfo(block, uint8_t(number), uint8_t(track.session), uint32_t(track.start), uint32_t(track.length));
    return Succeed();
}

// ---- DVD and BD-RE ----

bool BlockImageRecorder::WriteBlocks(int32_t lba, uint16_t count, const uint8_t* data, uint32_t length)
{
    if (lba < 0)
        return Fail(SenseLbaOutOfRange);
    // Blocks that follow the last ones written need no seek: a seek costs a
    // system call each time, one per packet of a burn.
    const int64_t offset = int64_t(lba) * kImageBlockBytes;
    if (offset != m_streamOffset && m_file.Seek(offset, 0) != 0)
        return Fail(SenseLbaOutOfRange);
    // The offset is unknown while the write runs, so after a failed or partial write the next call
    // has to seek.
    m_streamOffset = kStreamOffsetUnknown;
    if (m_file.Write(data, length) != int(length))
        return Fail(SenseWriteError);
    m_streamOffset = offset + int64_t(length);
    // The write position follows the latest write even backwards, while m_highestBlock only grows;
    // the BD-RE track size relies on the latter.
    m_writePosition = uint32_t(lba) + count;
    m_highestBlock = std::max(m_highestBlock, m_writePosition);
    return Succeed();
}

bool BlockImageRecorder::OpenFile(int mode)
{
    m_streamOffset = kStreamOffsetUnknown;
    if (!ImageDeviceBase::OpenFile(mode))
        return false;
    // Only whole blocks pass through this stream: without a buffer each
    // packet is one write, not a buffer's worth and then the rest.
    std::setvbuf(m_file.GetHandle(), nullptr, _IONBF, 0);
    return true;
}

void BlockImageRecorder::CloseFile()
{
    m_streamOffset = kStreamOffsetUnknown;
    ImageDeviceBase::CloseFile();
}

bool BlockImageRecorder::Read10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer)
{
    // A read shares the stream with the writes and moves its position. Forgetting the offset
    // forces a seek before the next write, which C streams also require between reading and
    // writing.
    m_streamOffset = kStreamOffsetUnknown;
    return ImageDeviceBase::Read10(lba, blockCount, buffer);
}

bool BlockImageRecorder::FlushCache(uint32_t, bool)
{
    CommitImage();
    return Succeed();
}

bool BlockImageRecorder::ReadDiscInformation(uint8_t block[kDiscInformationBytes])
{
    FillDiscInfo(block, 0x1E, 1, 1, 1, 3, 0, 0);
    return Succeed();
}

bool DVDImageDevice::ReadTrackInformation(uint32_t, uint8_t block[kTrackInformationBytes], uint8_t)
{
    // The answer is the same for any track number and does not depend on what has been written.
    FillTrackInfo(block, 1, 1, 0, kTrackSize);
    StoreHost32(block + 20, 16);
    StoreHost32(block + 28, kTrackSize);
    return Succeed();
}

bool BDREImageDevice::ReadTrackInformation(uint32_t number, uint8_t block[kTrackInformationBytes], uint8_t)
{
    if (number != 1)
        return Fail(SenseInvalidField);
    // Rounds down to a multiple of 32 and adds 64, so the track always reaches 33 to 64 blocks
    // past the highest one written: 100 gives 96 + 64 = 160, and so does 127.
    const uint32_t size = m_highestBlock == 0 ? kEmptyTrackSize : (m_highestBlock / 32) * 32 + 64;
    FillTrackInfo(block, 1, 1, 0, size);
    StoreHost32(block + 20, 16);
    // This field holds the last address of the track, counted from 0, hence one less than the
    // size.
    StoreHost32(block + 28, size - 1);
    return Succeed();
}

// The limit itself still counts as a CD; anything larger is reported as BD-RE, never as a DVD.
MediumType ImageMediumForSectors(uint64_t sectors)
{
    if (sectors <= CDImageDevice::kCapacitySectors)
        return MediumType::CDRW;
    return MediumType::BDRE;
}

} // namespace DrvLib
