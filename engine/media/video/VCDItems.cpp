/*
 * Turns the items of a disc layout into streams of Mode 2 sectors. An item's CreateReader makes a
 * reader that counts its own sector address, and VCDReaderBase::Read calls that reader's
 * ReadSector until the buffer has no room for another sector. ReadSector builds a full 2352-byte
 * sector in both write modes; Read cuts it down for track at once. The items hold plain pointers
 * or references to the file tree and the image, so both must outlive them.
 */
#include "engine/media/video/VCDItems.h"

#include <algorithm>
#include <cstring>

#include "discformat/CdSectorCoder.h"
#include "engine/filesys/FSObject.h"
#include "engine/filesys/FileSysImage.h"
#include "engine/media/video/VCDAttributes.h"
#include "engine/support/host/EngineText.h"
#include "engine/projects/readers/PlainReaders.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace Projects {

namespace {

// The sub-header follows 12 sync bytes and a 4-byte header. It takes 8 bytes, which puts the data
// at 24.
constexpr std::uint32_t kSubheaderOffset = 16;
constexpr std::uint32_t kDataOffset = 24;
// Sectors of the file-system area whose sub-header ends a record and a
// file: the primary volume descriptor besides the three the builder marks.
constexpr std::uint32_t kPrimaryDescriptorSector = 16;
constexpr std::uint32_t kDescriptorEndSector = 17;

constexpr std::uint8_t kBlankSubheader[4] = {0, 0, 0, 0};

// A Mode 2 sector carries its four sub-header bytes twice in a row, at 16 and again at 20.
void PutSubheader(std::uint8_t* sector, const std::uint8_t* four)
{
    std::memcpy(sector + kSubheaderOffset, four, 4);
    std::memcpy(sector + kSubheaderOffset + 4, four, 4);
}

void ClearSector(std::uint8_t* sector)
{
    std::memset(sector, 0, kVCDRawSectorBytes);
}

} // namespace

// Delivers whole sectors and leaves the rest of the buffer untouched: a length of 5000 gives two
// sectors, 4704 bytes disc at once or 4664 track at once. After a failure the result is -1 even if
// some sectors were already copied, and it stays -1 on later calls.
std::int32_t VCDReaderBase::Read(void* buffer, std::uint32_t length)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (length - done >= m_sectorSize) {
        // ReadSector writes 2352 bytes but the caller's slot has 2332, so the sector goes through
        // m_buffer. The copy skips the 16 bytes before the sub-header and the last 4 of the
        // sector.
        if (m_trackAtOnce) {
            if (!ReadSector(m_buffer))
                break;
            std::memcpy(out + done, m_buffer + kSubheaderOffset, kVCDTrackAtOnceSectorBytes);
        } else if (!ReadSector(out + done)) {
            break;
        }
        done += m_sectorSize;
    }
    return m_failed ? -1 : static_cast<std::int32_t>(done);
}

// ---- blank sectors ----

GAPReader::GAPReader(bool trackAtOnce, std::int32_t firstLBA, std::uint32_t count, const std::uint8_t (&subheader)[4])
    : VCDReaderBase(trackAtOnce), m_lba(firstLBA), m_left(count)
{
    PutSubheader(m_template, subheader);
}

bool GAPReader::ReadSector(std::uint8_t* sector)
{
    if (m_left == 0)
        return false;
    // Only the address differs from one blank sector to the next, so the template is kept and its
    // header rewritten.
    DiscFormat::SetMode2Header(m_template, MSF::FromLba(m_lba), true);
    std::memcpy(sector, m_template, kVCDRawSectorBytes);
    ++m_lba;
    --m_left;
    return true;
}

std::unique_ptr<IReader> GAPItem::CreateReader(std::int32_t startSector)
{
    // Tested before the subtraction, because a negative count would turn into a huge unsigned one.
    // With an end of 350 and a start of 200 the gap is 150 sectors.
    if (startSector >= m_end)
        return nullptr;
    return std::make_unique<GAPReader>(m_trackAtOnce, startSector, static_cast<std::uint32_t>(m_end - startSector),
                                       kBlankSubheader);
}

std::unique_ptr<IReader> MarginItem::CreateReader(std::int32_t)
{
    // Unlike the gap sectors, margin sectors are marked real-time form 2 and carry the track
    // number as their file number.
    const std::uint8_t subheader[4] = {m_track, 0, kSubmodeRealTime | kSubmodeForm2, 0};
    return std::make_unique<GAPReader>(m_trackAtOnce, m_start, m_count, subheader);
}

std::unique_ptr<IReader> PauseItem::CreateReader(std::int32_t startSector)
{
    // Full raw sectors whatever the project's mode, as the pause belongs to disc-at-once writing.
    return std::make_unique<GAPReader>(false, startSector, kVCDPauseSectors, kBlankSubheader);
}

// ---- file system ----

VCDFSReader::VCDFSReader(bool trackAtOnce, const FileSys::FileSysImage& image, std::uint32_t first,
                         const std::uint32_t (&marked)[3])
    : VCDReaderBase(trackAtOnce), m_image(image), m_current(first), m_marked{marked[0], marked[1], marked[2]}
{
    const std::uint32_t end = image.headStart() + image.HeadSectors();
    // A start at or past the end of the image gives no sectors instead of a wrapped count. For an
    // image from 0 with 300 head sectors, a first sector of 200 leaves 100.
    m_left = first < end ? end - first : 0;
    const std::uint8_t subheader[4] = {0, 0, kSubmodeData, 0};
    PutSubheader(m_template, subheader);
    // The error codes of the empty sector are computed once here. Form 1 parity in Mode 2 counts
    // the header as zeros, so ReadSector can later put in another address without computing them
    // again.
    DiscFormat::BuildMode2Form1Sector(m_template, MSF(), false, true);
}

std::uint8_t VCDFSReader::SubmodeOf(std::uint32_t lba) const
{
    // Sector 17 and the three marked sectors end both a record and a file; sector 16 ends a record
    // alone. The rest are plain data.
    if (lba == kDescriptorEndSector || std::find(std::begin(m_marked), std::end(m_marked), lba) != std::end(m_marked))
        return kSubmodeEndOfFile | kSubmodeData | kSubmodeEndOfRecord;
    if (lba == kPrimaryDescriptorSector)
        return kSubmodeData | kSubmodeEndOfRecord;
    return kSubmodeData;
}

bool VCDFSReader::ReadSector(std::uint8_t* sector)
{
    if (m_left == 0)
        return false;
    const MSF address = MSF::FromLba(static_cast<std::int32_t>(m_current));
    // Null means the image has nothing stored for this sector, and the zero-filled template is
    // sent in its place.
    if (const std::uint8_t* data = m_image.Read(m_current)) {
        ClearSector(sector);
        std::memcpy(sector + kDataOffset, data, kForm1DataBytes);
        const std::uint8_t subheader[4] = {0, 0, SubmodeOf(m_current), 0};
        // Has to come before the build step, because the form 1 error codes cover the sub-header
        // as well as the data.
        PutSubheader(sector, subheader);
        DiscFormat::BuildMode2Form1Sector(sector, address, true, true);
    } else {
        std::memcpy(sector, m_template, kVCDRawSectorBytes);
        DiscFormat::SetMode2Header(sector, address, true);
    }
    ++m_current;
    --m_left;
    return true;
}

std::unique_ptr<IReader> VCDFSItem::CreateReader(std::int32_t startSector)
{
    return std::make_unique<VCDFSReader>(m_trackAtOnce, m_image, static_cast<std::uint32_t>(startSector), m_marked);
}

// ---- form 1 files ----

VCDFlatReader::VCDFlatReader(bool trackAtOnce, std::unique_ptr<IReader> data, FileSys::File& file)
    : VCDReaderBase(trackAtOnce), m_data(std::move(data))
{
    const VCDAttributes& attributes = GetVCDAttributes(file);
    std::memcpy(m_subheader, attributes.subheader, sizeof m_subheader);
    m_endOfRecord = attributes.endOfRecord != 0;
    m_endOfFile = attributes.endOfFile != 0;
    m_lba = static_cast<std::int32_t>(file.GetStartAddress());
    // Rounded up, so a part-filled sector counts: 5000 bytes make 3 sectors, and with a start
    // address of 400 the last one is 402.
    const std::uint64_t sectors = (file.GetSize() + kForm1DataBytes - 1) / kForm1DataBytes;
    m_lastLBA = m_lba + static_cast<std::int32_t>(sectors) - 1;
}

bool VCDFlatReader::ReadSector(std::uint8_t* sector)
{
    // Clearing first leaves zeros behind a short read, which pads the last sector.
    ClearSector(sector);
    const std::int32_t got = m_data->Read(sector + kDataOffset, kForm1DataBytes);
    if (got < 0) {
        Fail();
        return false;
    }
    // The stream ends when the data does. m_lastLBA has no say in that; it decides where the end
    // marks go.
    if (got == 0)
        return false;
    std::memcpy(sector + kSubheaderOffset, m_subheader, 8);
    std::uint8_t submode = kSubmodeData;
    if (m_lba >= m_lastLBA) {
        if (m_endOfRecord)
            submode |= kSubmodeEndOfRecord;
        if (m_endOfFile)
            submode |= kSubmodeEndOfFile;
    }
    // Both copies of the submode are replaced, so of the file's stored sub-header the file number,
    // channel and coding bytes remain. This must precede the build step, which computes the error
    // codes over them.
    sector[kSubheaderOffset + 2] = sector[kSubheaderOffset + 6] = submode;
    DiscFormat::BuildMode2Form1Sector(sector, MSF::FromLba(m_lba), true, true);
    ++m_lba;
    return true;
}

std::unique_ptr<IReader> VCDFileItem::CreateReader(std::int32_t)
{
    // The reader ends a data sector at a time, so a short last sector
    // still carries the end-of-file mark.
    auto data = Readers::CreateFileReader(*m_file, m_callbacks, 0, -1);
    return std::make_unique<VCDFlatReader>(m_trackAtOnce, std::move(data), *m_file);
}

KString VCDFileItem::GetName()
{
    return m_file->GetName();
}

// ---- MPEG streams ----

VideoReader::VideoReader(bool trackAtOnce, std::unique_ptr<KFile> source, FileSys::File& file,
                         std::uint32_t frontMargin)
    : VCDReaderBase(trackAtOnce), m_source(std::move(source)), m_left(file.GetSize())
{
    // The margin sectors come from their own item, so the stream's addresses begin after them: a
    // file at 1000 with a margin of 30 starts at 1030.
    m_lba = static_cast<std::int32_t>(file.GetStartAddress() + frontMargin);
    std::memcpy(m_subheader, GetVCDAttributes(file).subheader, sizeof m_subheader);
    if (const VCDAVFlags* flags = FindVCDAVFlags(file))
        m_videoSectors = flags->bits;
}

bool VideoReader::ReadSector(std::uint8_t* sector)
{
    ClearSector(sector);
    if (m_left == 0)
        return false;
    const auto want = static_cast<unsigned>(std::min<std::uint64_t>(m_left, kForm2DataBytes));
    const int got = m_source->Read(sector + kDataOffset, want);
    // The stream's length was rounded up to whole packs: its last pack may
    // be short (an end code after the last whole pack, a stream cut off)
    // and is padded with zeros. A stream that ends before its last pack
    // changed since it was added: a read error, not a shorter track that
    // would move the rest.
    const bool lastPack = m_left <= kForm2DataBytes;
    if (got != static_cast<int>(want) && !(lastPack && got > 0)) {
        Fail();
        return false;
    }
    // Reduced by want and not by got, so a short last pack still brings the count to 0 and the
    // next call ends the stream.
    m_left -= want;
    // Sectors beyond the end of the map count as video, and so does the whole stream when the file
    // has no map.
    const bool video = m_sector >= m_videoSectors.size() || m_videoSectors[m_sector];
    ++m_sector;
    // Audio sectors keep the file's coding bits and add 0x70, so 0x0F becomes 0x7F; video sectors
    // use the byte unchanged.
    const std::uint8_t coding = video ? m_subheader[3] : static_cast<std::uint8_t>(m_subheader[3] | 0x70);
    const std::uint8_t subheader[4] = {
        m_subheader[0], m_subheader[1],
        static_cast<std::uint8_t>(kSubmodeRealTime | kSubmodeForm2 | (video ? kSubmodeVideo : kSubmodeAudio)), coding};
    PutSubheader(sector, subheader);
    // Form 2 has no parity to compute, so the header is the last thing to fill in.
    DiscFormat::SetMode2Header(sector, MSF::FromLba(m_lba), true);
    ++m_lba;
    return true;
}

std::unique_ptr<IReader> VideoItem::CreateReader(std::int32_t)
{
    auto source = std::make_unique<KFile>();
    if (!source->OpenRegularForReading(m_file->GetSourcePath())) {
        throw KException(ErrCannotOpenFile,
                         ReportFilledText(m_callbacks, ErrCannotOpenFile, {m_file->GetSourcePath()}));
    }
    return std::make_unique<VideoReader>(m_trackAtOnce, std::move(source), *m_file, m_frontMargin);
}

KString VideoItem::GetName()
{
    return m_file->GetName();
}

} // namespace Projects
