/*
 * Records CD writes into a BIN file and builds the CUE document that describes it. Blocks pass
 * through WriteBlocks, which picks the session-at-once or track-at-once path by the write
 * parameters; derived classes convert them to the sector form that the sheet names. In
 * session-at-once writing SendCueSheet fills the document and saves it before the data arrives. In
 * track-at-once writing each track close adds one track, and the session close saves the sheet and
 * commits the image. m_nextTrackStart carries the start of the next track from one close to the
 * following one.
 */
#include "engine/drive/image/CueBinImageDevice.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "discformat/DiscAddress.h"
#include "discformat/SectorSizes.h"
#include "discformat/WriteParametersPage.h"
#include "discformat/CdSectorCoder.h"
#include "engine/drive/disc/CueSheet.h"
#include "engine/support/files/KStat.h"

namespace DrvLib {

using namespace DiscFormat;

namespace {

constexpr uint32_t kVcdCloseSectors = 152;
constexpr uint32_t kPregapFrames = DiscAddress::kPregapSectors;

MSF FramesAsMsf(int64_t frames)
{
    // Negative counts become 0, since the cast to unsigned would turn them into huge positions.
    return MSF::FromFrames(uint32_t(frames < 0 ? 0 : frames), 0);
}

// The entry's address as a position in the BIN file: less the 2-second
// pregap that lies before LBA 0.
MSF FilePosition(const CueSheetEntry& entry)
{
    // An entry at 00:02:10 is 160 frames; less 150 it becomes 00:00:10 in the file.
    return FramesAsMsf(int64_t(MSFToFrames(entry.GetMSF())) - kPregapFrames);
}

} // namespace

CueBinImageDevice::CueBinImageDevice(const KString& path, bool freshImage) : CDImageDevice(path, freshImage)
{
    // The document has this one file entry from the start, and the other methods use files[0]
    // without checking.
    CueFile file;
    file.type = CueFile::Binary;
    file.name = path;
    m_document.files.push_back(file);
}

KString CueBinImageDevice::CueFilePath(const KString& imagePath)
{
    const int dot = imagePath.ReverseFind(u'.');
    const int slash = std::max(imagePath.ReverseFind(u'/'), imagePath.ReverseFind(u'\\'));
    // A dot in a folder name is no extension.
    return (dot > slash ? imagePath.Left(dot) : imagePath) + u".cue";
}

CueBinImageDevice::~CueBinImageDevice()
{
    // The flag keeps a sheet that this object didn't write from being deleted. SendCueSheet saves
    // the sheet ahead of the data, so an abandoned recording would otherwise leave it behind
    // without an image.
    struct stat status;
    if (m_cueWritten && (IsImageUncommitted() || KStat(ImagePath(), &status) != 0))
        std::remove(CueFilePath(ImagePath()).Utf8Str());
}

void CueBinImageDevice::WriteCueSheetFile()
{
    WriteCueFile(CueFilePath(ImagePath()), m_document, KString());
    // Set only after the write, so a throw leaves it false.
    m_cueWritten = true;
}

CueTrack& CueBinImageDevice::AddCueTrack(int mode)
{
    m_document.files[0].tracks.emplace_back(mode);
    return m_document.files[0].tracks.back();
}

bool CueBinImageDevice::WriteBlocks(int32_t lba, uint16_t count, const uint8_t* data, uint32_t length)
{
    // Every write type other than session-at-once takes the track-at-once path.
    if (WriteParamsPage::WriteTypeOf(m_writeParams) == WriteParamsPage::SessionAtOnce)
        return WriteSAOBlocks(lba, count, data, length);
    return WriteTAOBlocks(lba, count, data, length);
}

bool CueBinImageDevice::WriteSAOBlocks(int32_t lba, uint16_t count, const uint8_t* data, uint32_t length)
{
    return CDImageDevice::WriteBlocks(lba, count, data, length);
}

bool CueBinImageDevice::WriteTAOBlocks(int32_t lba, uint16_t count, const uint8_t* data, uint32_t length)
{
    return CDImageDevice::WriteBlocks(lba, count, data, length);
}

bool CueBinImageDevice::WriteWithEdc(int32_t lba, uint16_t count, const uint8_t* data, uint32_t blockBytes)
{
    OpenTrackAt(lba);
    // Blocks of 2332 bytes, for example, are stored as 2336.
    const uint32_t stored = blockBytes + 4;
    std::vector<uint8_t> withEdc(size_t(count) * stored);
    for (uint32_t k = 0; k < count; ++k) {
        uint8_t* out = withEdc.data() + size_t(k) * stored;
        std::memcpy(out, data + size_t(k) * blockBytes, blockBytes);
        const uint32_t edc = ComputeEDC(out, 0, int32_t(blockBytes) - 1);
        // The EDC is stored low byte first: 0x11223344 becomes 44 33 22 11.
        for (int b = 0; b < 4; ++b)
            out[blockBytes + b] = uint8_t(edc >> (8 * b));
    }
    return WriteAt(lba, count, withEdc.data(), stored);
}

bool CueBinImageDevice::CloseTrackSession(bool closeSession)
{
    if (!closeSession)
        return CloseCueTrack();
    // Closing the session adds no track, so the last track must have been closed by an earlier
    // call. The sheet goes first: if writing it throws, the image isn't committed.
    WriteCueSheetFile();
    CommitImage();
    return Succeed();
}

bool CueBinImageDevice::SendCueSheet(CueSheet& sheet)
{
    KString mcn;
    int trackCount = 0;
    bool positioned = false;
    for (int i = 0; i < sheet.GetEntryCount(); ++i) {
        const CueSheetEntry& entry = sheet.Entry(i);
        if (entry.IsCatalogEntry()) {
            mcn += entry.GetMCNPart();
            // The second entry carries six characters and a zero.
            KString digits = mcn;
            const int zero = digits.Find(char16_t(0));
            if (zero >= 0)
                digits.Truncate(zero);
            // The number is spread over two entries. After the first one the text is too short, so
            // the catalog is set only once both parts are joined.
            if (digits.GetLength() == 13 && IsValidMCN(digits))
                m_document.catalog = digits;
            continue;
        }
        if (!entry.IsPositionEntry() && !entry.IsISRCEntry())
            continue;
        if (entry.Track() == 0 || entry.Track() == DiscAddress::kLeadOutTrack)
            continue;
        // A track's ISRC entries come before its first position entry,
        // which alone carries the control bits.
        if (entry.Track() > trackCount) {
            ++trackCount;
            AddCueTrack(CueTrack::Audio);
            positioned = false;
        }
        CueTrack& track = m_document.files[0].tracks.back();
        if (entry.IsISRCEntry()) {
            KString isrc = entry.GetISRCPart();
            // The code spans two neighbouring entries; advancing i here consumes the second, so
            // the loop doesn't take it for a new ISRC.
            if (i + 1 < sheet.GetEntryCount())
                isrc += sheet.Entry(++i).GetISRCPart();
            track.isrc = isrc;
            continue;
        }
        // Tracks are added as audio, and the first position entry settles the real mode and flags.
        // Later index entries of the track change neither.
        if (!positioned) {
            positioned = true;
            if (IsDataTrackEntry(entry)) {
                track.mode = CueTrack::Mode1_2352;
            } else {
                track.dcp = entry.CopyPermitted();
                track.fourChannel = entry.IsFourChannel();
                track.preEmphasis = entry.HasPreEmphasis();
                track.scms = entry.HasSCMS();
            }
        }
        // This is the pregap before LBA 0, which has no position in the BIN file.
        if (entry.Track() == 1 && entry.Index() == 0)
            continue;
        m_document.files[0].tracks.back().indexes[entry.Index()] = FilePosition(entry);
    }
    WriteCueSheetFile();
    return Succeed();
}

// ---- audio ----

bool CDAudioImageDevice::CloseCueTrack()
{
    CloseLayoutTrack();
    // If the pause can't be written, no track is added to the sheet.
    if (!WriteZeroSectors(kRawSectorSize, AudioPauseLength()))
        return false;
    CueTrack& track = AddCueTrack(CueTrack::Audio);
    // The track being closed starts at the position saved by the previous close, not at the
    // current one. With 10150 saved, index 0 lands at 10000 and index 1 at 10150. The first track,
    // saved as 0, gets no index 0.
    if (m_nextTrackStart > kPregapFrames)
        track.indexes[0] = FramesAsMsf(int64_t(m_nextTrackStart) - kPregapFrames);
    track.indexes[1] = FramesAsMsf(m_nextTrackStart);
    // Taken after the pause has been written, so the next track's index 1 lies behind it.
    m_nextTrackStart = m_writePosition;
    return Succeed();
}

// ---- mixed mode ----

bool CDMixedModeImageDevice::WriteTAOBlocks(int32_t lba, uint16_t count, const uint8_t* data, uint32_t length)
{
    // Without the count test, an empty write would match as well, because 0 equals 0 times any
    // size.
    if (count != 0 && length == uint32_t(count) * DiscFormat::kForm2WithSubHeaderSize)
        return WriteWithEdc(lba, count, data, DiscFormat::kForm2WithSubHeaderSize);
    return WriteSAOBlocks(lba, count, data, length);
}

// Mode 1 user data is stored as whole raw sectors, so the BIN holds the
// data track the way other programs expect a MODE1/2352 track.
bool CDMixedModeImageDevice::WriteSAOBlocks(int32_t lba, uint16_t count, const uint8_t* data, uint32_t length)
{
    // Only blocks of plain user data are wrapped into raw sectors; other sizes are stored as they
    // arrive.
    if (count == 0 || length != uint32_t(count) * kImageBlockBytes)
        return CueBinImageDevice::WriteSAOBlocks(lba, count, data, length);
    OpenTrackAt(lba);
    std::vector<uint8_t> raw(size_t(count) * kRawSectorSize, 0);
    for (uint32_t k = 0; k < count; ++k) {
        uint8_t* sector = raw.data() + size_t(k) * kRawSectorSize;
        std::memcpy(sector + 16, data + size_t(k) * kImageBlockBytes, kImageBlockBytes);
        // Sectors before LBA 0 keep zeros around their user data. The offset of 150 gives LBA 0
        // the address 00:02:00.
        if (int64_t(lba) + k >= 0)
            BuildMode1Sector(sector, MSF::FromFrames(uint32_t(lba + int32_t(k)), 150), true, true);
    }
    return WriteAt(lba, count, raw.data(), kRawSectorSize);
}

bool CDMixedModeImageDevice::CloseCueTrack()
{
    CloseLayoutTrack();
    if (m_firstTrack) {
        // The pause after the data track belongs to that track in the
        // sheet, so it takes the data track's sector size in the file.
        const bool mode2 = m_lastStoredBlockBytes == DiscFormat::kMode2SectorSize;
        if (!WriteZeroSectors(mode2 ? DiscFormat::kMode2SectorSize : kRawSectorSize, AudioPauseLength()))
            return false;
        AddCueTrack(mode2 ? CueTrack::Mode2_2336 : CueTrack::Mode1_2352).indexes[1] = MSF();
        // Cleared only after the pause is written, so a failed close leaves the data track still
        // to be recorded.
        m_firstTrack = false;
    } else {
        if (!WriteZeroSectors(kRawSectorSize, AudioPauseLength()))
            return false;
        AddCueTrack(CueTrack::Audio).indexes[1] = FramesAsMsf(m_nextTrackStart);
    }
    m_nextTrackStart = m_writePosition;
    return Succeed();
}

// ---- Video CD ----

bool CDVCDImageDevice::WriteTAOBlocks(int32_t lba, uint16_t count, const uint8_t* data, uint32_t length)
{
    // Must come before the remainder test, which would divide by zero.
    if (count == 0)
        return Succeed();
    // The block size is derived from the length, so 20 blocks in 46640 bytes are 2332 bytes each.
    if (length % count != 0)
        return Fail(SenseInvalidField);
    return WriteWithEdc(lba, count, data, length / count);
}

bool CDVCDImageDevice::CloseCueTrack()
{
    CloseLayoutTrack();
    // The closing sectors have the size of the MODE2/2336 track added below, so that positions in
    // the sheet fit the file.
    if (!WriteZeroSectors(DiscFormat::kMode2SectorSize, kVcdCloseSectors))
        return false;
    AddCueTrack(CueTrack::Mode2_2336).indexes[1] = FramesAsMsf(m_nextTrackStart);
    m_nextTrackStart = m_writePosition;
    return Succeed();
}

// Replaces the base version: catalog and ISRC entries are ignored, and each track is entered as
// MODE2/2352 whatever its control bits say.
bool CDVCDImageDevice::SendCueSheet(CueSheet& sheet)
{
    int trackCount = 0;
    // The last entry is the lead-out.
    for (int i = 0; i + 1 < sheet.GetEntryCount(); ++i) {
        const CueSheetEntry& entry = sheet.Entry(i);
        if (!entry.IsPositionEntry() || entry.Track() == 0 || (entry.Track() == 1 && entry.Index() == 0))
            continue;
        if (entry.Track() > trackCount) {
            ++trackCount;
            AddCueTrack(CueTrack::Mode2_2352);
        }
        m_document.files[0].tracks.back().indexes[entry.Index()] = FilePosition(entry);
    }
    WriteCueSheetFile();
    return Succeed();
}

} // namespace DrvLib
