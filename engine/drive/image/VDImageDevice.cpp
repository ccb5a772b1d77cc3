/*
 * Presents an image file as a finished disc that can be read but not written or blanked. The
 * constructor has the layout read, opens the data files, and lets CompleteLayout settle offsets,
 * lengths and starts; it throws if a step fails, so later calls find at least one track and one
 * session. Read10 and ReadCD both go through ReadSectors, which finds the track of an LBA, fetches
 * its stored sectors and copies, descrambles or rebuilds them. The table of contents and the disc,
 * track and capacity answers are made from the same layout.
 */
#include "engine/drive/image/VDImageDevice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include <algorithm>
#include <cstring>

#include "discformat/CdSectorCoder.h"
#include "discformat/DiscAddress.h"
#include "discformat/SectorSizes.h"
#include "engine/drive/image/ImageFormats.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/files/KStat.h"

namespace DrvLib {

using namespace DiscFormat;

namespace {

// 700 MiB, or 358400 sectors of 2048 bytes.
constexpr uint64_t kCdImageLimit = 734003200;
// Stored sectors read per file access when sectors must be converted.
constexpr uint32_t kChunkSectors = 64;

enum class Selection { Read10, UserData, WholeSector };

// Bytes one block takes in the caller's buffer. UserData is what lies between head and tail, so it
// varies by track: 2352 stored with a head of 24 and a tail of 4 gives 2324, while Read10 has one
// size for all tracks.
uint32_t BlockBytes(const LayoutTrack& track, Selection selection)
{
    switch (selection) {
    case Selection::Read10: return kImageBlockBytes;
    case Selection::UserData: return uint32_t(track.storedSectorSize - track.headBytes - track.tailBytes);
    default: return kRawSectorSize;
    }
}

bool IsAudio(const LayoutTrack& track)
{
    // The size may exceed a raw sector, because sub-channel bytes can follow the samples.
    return track.headBytes == 0 && track.storedSectorSize >= DiscFormat::kRawSectorSize && track.dataForm == 0;
}

// Everything later reads relies on these: user data inside each stored
// sector, and a sector size the raw builder knows.
bool IsSound(const LayoutTrack& track)
{
    const uint32_t size = track.storedSectorSize;
    // Head and tail together must not exceed the sector, or the subtraction in BlockBytes would
    // wrap to a huge size.
    if (size < kImageBlockBytes || size > DiscFormat::kRawWithSubchannelSize ||
        track.headBytes + kImageBlockBytes > size || track.headBytes + track.tailBytes > size)
        return false;
    return track.length > 0 && track.start >= 0 && track.gapBytes >= 0;
}

} // namespace

VDImageDevice::VDImageDevice(const KString& path, bool freshImage) : ImageDeviceBase(path, freshImage)
{
    struct stat status;
    const bool found = KStat(path, &status) == 0;
    // A path that exists must be a regular file. One that does not is let through only for a cue
    // sheet image, with a size of 0 until OpenDataFiles sets it.
    if (found ? !S_ISREG(status.st_mode) : !IsCueSheetImage(path))
        throw KException(ErrFileNotOpened);
    m_layout.imageSize = found ? uint64_t(status.st_size) : 0;
    if (!ParseImage())
        throw KException(ErrInvalidFileFormat);
}

// The order matters: the layout names the data files, and CompleteLayout needs them open to probe
// sectors and check sizes.
bool VDImageDevice::ParseImage()
{
    if (!ReadImageLayout(ImagePath(), m_layout.imageSize, m_layout))
        return false;
    if (!OpenDataFiles())
        return false;
    return CompleteLayout();
}

bool VDImageDevice::OpenDataFiles()
{
    // A layout that names no data file keeps its sectors in the image file itself.
    if (m_layout.dataFiles.empty())
        m_layout.dataFiles.push_back(ImagePath());
    uint64_t total = 0;
    for (const KString& name : m_layout.dataFiles) {
        DataFile data{std::make_unique<KFile>(), 0};
        if (!data.file->OpenRegularForReading(name))
            return false;
        data.size = data.file->GetSize();
        total += data.size;
        // The open files stay in the order of the layout's names, because a track's dataFile is an
        // index into this list.
        m_dataFiles.push_back(std::move(data));
    }
    // From here on the size is that of the sector data, no longer that of the file that describes
    // it.
    m_layout.imageSize = total;
    return true;
}

bool VDImageDevice::CompleteLayout()
{
    std::vector<LayoutTrack>& tracks = m_layout.tracks;
    if (tracks.empty() || tracks.size() > 99 || m_layout.sessions.empty())
        return false;
    // End of the previous track within the current data file. A gap of 307200 bytes puts the first
    // track's data there, and 100 sectors of 2048 bytes move position on to 512000.
    uint64_t position = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
        LayoutTrack& track = tracks[i];
        if (track.gapBytes < 0 || track.dataFile >= m_dataFiles.size())
            return false;
        // Each data file's tracks follow each other from its start.
        if (i > 0 && track.dataFile != tracks[i - 1].dataFile)
            position = 0;
        const DataFile& data = m_dataFiles[track.dataFile];
        const uint64_t dataAt = position + uint64_t(track.gapBytes);
        if (track.unknownMode) {
            uint8_t first[20];
            // An offset past the end is refused here, which also keeps the subtraction for an open
            // length below from wrapping.
            if (dataAt > data.size || data.file->Seek(int64_t(dataAt), 0) != 0 || data.file->Read(first, 20) != 20)
                return false;
            // With a known sector size the probe has only the mode to find. With none, the track
            // is tried as raw sectors, then as 2048-byte sectors, and at last taken as plain data
            // with no head or tail.
            if (track.storedSectorSize != 0) {
                ProbeSectorMode(track, first);
            } else {
                track.storedSectorSize = DiscFormat::kRawSectorSize;
                if (!ProbeSectorMode(track, first)) {
                    track.storedSectorSize = DiscFormat::kDataSectorSize;
                    if (!ProbeSectorMode(track, first)) {
                        track.storedSectorSize = DiscFormat::kDataSectorSize;
                        track.headBytes = track.tailBytes = 0;
                        track.dataForm = 1;
                    }
                }
            }
            if (track.storedSectorSize == 0)
                return false;
            track.unknownMode = 0;
            // Length 0 means that the track runs to the end of its file. The tracks listed after
            // it are dropped; shrinking the vector leaves the reference to this one valid.
            if (track.length == 0) {
                track.length = int32_t(std::min<uint64_t>((data.size - dataAt) / track.storedSectorSize, 0x7FFFFFFF));
                tracks.resize(i + 1);
            }
        }
        if (!IsSound(track))
            return false;
        if (i > 0) {
            const LayoutTrack& previous = tracks[i - 1];
            // A track cannot start before the previous one ends plus its own stored gap. After a
            // track at 0 with 1000 sectors, a gap of 150 sectors raises a lower start to 1150; a
            // higher one is kept.
            const int64_t earliest =
                int64_t(previous.start) + previous.length + track.gapBytes / track.storedSectorSize;
            if (track.start < earliest)
                track.start = int32_t(std::min<int64_t>(earliest, 0x7FFFFFFF));
        }
        // Later code adds start and length as 32-bit values, so the end has to fit.
        if (int64_t(track.start) + track.length > 0x7FFFFFFF)
            return false;
        track.fileOffset = dataAt;
        position = dataAt + uint64_t(track.storedSectorSize) * uint64_t(track.length);
        // A layout reaching past the end of the file is a truncated image.
        if (position > data.size)
            return false;
        // Assigned on each pass, so the last track's sector size decides.
        m_layout.mediumType = track.storedSectorSize > kImageBlockBytes || m_layout.imageSize <= kCdImageLimit
                                  ? MediumType::CDR
                                  : MediumType::DVDR;
    }
    // The sessions must cover the tracks in order with no hole or overlap, so each has to begin
    // where the one before it ended.
    uint16_t expectedFirst = 1;
    for (SessionRange& session : m_layout.sessions) {
        // Tracks may have been dropped above, so a session's range can reach past the ones that
        // are left.
        session.lastTrack = std::min<uint16_t>(session.lastTrack, uint16_t(tracks.size()));
        if (session.firstTrack != expectedFirst || session.lastTrack < session.firstTrack)
            return false;
        // This replaces the number the format reader gave, which can differ when the reader left
        // out a session without tracks.
        for (uint16_t t = session.firstTrack; t <= session.lastTrack; ++t)
            tracks[t - 1].session = int32_t(&session - m_layout.sessions.data() + 1);
        expectedFirst = uint16_t(session.lastTrack + 1);
        if (session.lastTrack == tracks.size()) {
            // The last track is placed, so further sessions are cut off. The loop must end right
            // here, because resizing invalidates its end iterator.
            m_layout.sessions.resize(size_t(&session - m_layout.sessions.data() + 1));
            break;
        }
    }
    return expectedFirst == tracks.size() + 1;
}

// Returns 1 for an unknown track and 2 for a track without recorded indexes. GetTrackIndexCount
// reports the latter as success with a count of 0.
int VDImageDevice::GetTrackIndexes(uint16_t number, std::vector<uint32_t>& positions)
{
    positions.clear();
    const LayoutTrack* t = TrackNumbered(number);
    if (!t)
        return 1;
    if (t->indexes.empty())
        return 2;
    positions = t->indexes;
    return 0;
}

int VDImageDevice::GetTrackIndexCount(uint16_t number, int& count)
{
    const LayoutTrack* t = TrackNumbered(number);
    if (!t)
        return 1;
    count = int(t->indexes.size());
    return 0;
}

// For the first track the 150 sectors before LBA 0 count as room for the pause: with a start of 0
// and a stored gap of 150 sectors, pregapSectors is 150, although StoredPregapSectors gives 0.
int VDImageDevice::GetStoredTrack(uint16_t number, StoredTrack& stored)
{
    const LayoutTrack* track = TrackNumbered(number);
    if (!track)
        return 1;
    const auto place = size_t(track - m_layout.tracks.data());
    stored.fileOffset = track->fileOffset;
    stored.sectorBytes = track->storedSectorSize;
    stored.scrambled = track->scrambled != 0;
    // The first track's pause begins at LBA -150, before any sector a read
    // can name, so the reads leave it out.
    stored.pregapSectors = place > 0 ? StoredPregapSectors(place)
                                     : int32_t(std::clamp<int64_t>(int64_t(track->start) + DiscAddress::kPregapSectors,
                                                                   0, track->gapBytes / track->storedSectorSize));
    return 0;
}

const LayoutTrack* VDImageDevice::TrackNumbered(uint32_t number) const
{
    const uint32_t first = m_layout.firstTrackNumber;
    // The first test keeps the unsigned subtraction in the second from wrapping.
    if (number < first || number - first >= m_layout.tracks.size())
        return nullptr;
    return &m_layout.tracks[number - first];
}

// Turns a place counted from 1 into the number the disc shows: place 3 on a disc that begins with
// track 5 is track 7.
uint8_t VDImageDevice::NumberOf(uint32_t place) const
{
    return uint8_t(place - 1 + m_layout.firstTrackNumber);
}

bool VDImageDevice::WriteBlocks(int32_t, uint16_t, const uint8_t*, uint32_t)
{
    return Fail(SenseInvalidCommand);
}

bool VDImageDevice::Write10(uint32_t, uint16_t, ScsiBuffer&)
{
    return Fail(SenseInvalidCommand);
}

// The image is the user's file: a player never deletes it.
bool VDImageDevice::Blank(uint8_t)
{
    return Fail(SenseInvalidCommand);
}

// Tells how many sectors of the stored gap can be read by LBA, which is limited by the free space
// before the track and by the gap itself. If the previous track ends at 1000, this one starts at
// 1150 and 225 sectors are stored, the answer is 150.
int32_t VDImageDevice::StoredPregapSectors(size_t place) const
{
    const LayoutTrack& track = m_layout.tracks[place];
    if (track.storedSectorSize == 0)
        return 0;
    const LayoutTrack* previous = place > 0 ? &m_layout.tracks[place - 1] : nullptr;
    const int64_t free = int64_t(track.start) - (previous ? int64_t(previous->start) + previous->length : 0);
    return int32_t(std::clamp<int64_t>(free, 0, track.gapBytes / track.storedSectorSize));
}

int VDImageDevice::FindTrack(uint32_t lba) const
{
    // Going backwards, the first track that begins at or before lba, stored pregap included, is
    // the only candidate. If lba lies past its end, it falls into a hole between tracks and the
    // result is -1.
    for (size_t i = m_layout.tracks.size(); i-- > 0;) {
        const LayoutTrack& track = m_layout.tracks[i];
        if (int64_t(track.start) - StoredPregapSectors(i) <= int64_t(lba))
            return int64_t(lba) < int64_t(track.start) + track.length ? int(i) : -1;
    }
    return -1;
}

bool VDImageDevice::PastLastTrack(uint32_t lba) const
{
    const LayoutTrack& last = m_layout.tracks.back();
    return int64_t(lba) >= int64_t(last.start) + last.length;
}

bool VDImageDevice::ReadStored(const LayoutTrack& track, uint32_t lba, uint32_t count, uint8_t* raw)
{
    // A sector of the stored pregap lies before the track's first sector.
    const int64_t from = int64_t(lba) - track.start;
    // For a pregap sector from is negative, so the offset steps back into the gap: LBA 1000 of a
    // track starting at 1150 lies 150 stored sectors before fileOffset.
    const int64_t offset = int64_t(track.fileOffset) + from * int64_t(track.storedSectorSize);
    const uint64_t bytes = uint64_t(count) * track.storedSectorSize;
    if (offset < 0)
        return Fail(SenseLbaOutOfRange);
    // Positioned reads straight from the file: one system call per run of
    // sectors, and the stream's position is left alone.
    const int fd = fileno(m_dataFiles[track.dataFile].file->GetHandle());
    for (uint64_t done = 0; done < bytes;) {
        const ssize_t n = pread(fd, raw + done, size_t(bytes - done), off_t(offset + done));
        // A call interrupted by a signal is repeated with nothing lost, because done has not
        // moved.
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 is the end of the file. It counts as a read error, so the caller never
        // takes a partly filled buffer for sectors.
        if (n <= 0)
            return Fail(SenseUnrecoveredRead);
        done += uint64_t(n);
    }
    return true;
}

void VDImageDevice::BuildRawSector(const LayoutTrack& track, uint32_t lba, const uint8_t* stored, uint8_t* sector) const
{
    // Sector addresses on a CD run 150 frames ahead of the LBA, so LBA 0 carries 00:02:00.
    const MSF address = MSF::FromFrames(lba, 150);
    const uint32_t size = track.storedSectorSize;
    if (size >= kRawSectorSize) {
        // Raw sectors, perhaps with sub-channel data after them.
        std::memcpy(sector, stored, kRawSectorSize);
        // Scrambling is an XOR with a fixed sequence, so applying it again restores the plain
        // sector. It works on the copy and leaves the stored bytes alone.
        if (track.scrambled)
            ApplyScrambler(sector);
        return;
    }
    std::memset(sector, 0, kRawSectorSize);
    // The first 16 bytes are left for sync and header, which the calls below supply: 2336 stored
    // bytes then end exactly at 2352.
    std::memcpy(sector + 16, stored, size);
    switch (size) {
    case DiscFormat::kDataSectorSize: BuildMode1Sector(sector, address, true, true); break;
    case DiscFormat::kForm1WithSubHeaderSize: BuildMode2Form1Sector(sector, address, true, true); break;
    case DiscFormat::kForm2WithSubHeaderSize: BuildMode2Form2Sector(sector, address, true, true); break;
    default:
        // Everything after the header is stored, parity included.
        SetMode2Header(sector, address, true);
        break;
    }
}

bool VDImageDevice::Read10(uint32_t lba, uint16_t blockCount, ScsiBuffer& buffer)
{
    if (!buffer.Data())
        return Fail(SenseInvalidCommand);
    // A failure can come after some sectors were already copied, so the buffer is cleared; the
    // comma expression still returns false. ReadCD leaves such sectors in place.
    return ReadSectors(lba, blockCount, buffer.Data(), buffer.Length(), false) || (buffer.Clear(), false);
}

bool VDImageDevice::ReadCD(uint32_t lba, uint16_t blockCount, uint8_t byte9, uint8_t, ScsiBuffer& buffer)
{
    if (!buffer.Data())
        return Fail(SenseInvalidCommand);
    if (byte9 == 0x40) {
        SetSenseKey(5);
        return Fail(SenseInvalidField);
    }
    // ReadSectors takes this choice from the member, so it must be set before the call.
    m_readCdUserData = byte9 == kReadCDUserData;
    return ReadSectors(lba, blockCount, buffer.Data(), buffer.Length(), true);
}

// Works through the request in runs that each lie in one track, since sector layout and block size
// can change from track to track. A count of 0 succeeds without touching the file.
bool VDImageDevice::ReadSectors(uint32_t lba, uint16_t count, uint8_t* out, uint32_t outBytes, bool readCd)
{
    const Selection selection = !readCd            ? Selection::Read10
                                : m_readCdUserData ? Selection::UserData
                                                   : Selection::WholeSector;
    uint64_t outAt = 0;
    for (uint32_t done = 0; done < count;) {
        const uint32_t at = lba + done;
        const int index = FindTrack(at);
        // The sense code depends on where the read stopped. Past the last track it is out of
        // range, as it is for a ReadCD that has already delivered blocks; another hole between
        // tracks gives an invalid command.
        if (index < 0)
            return Fail((done > 0 && readCd) || PastLastTrack(at) ? SenseLbaOutOfRange : SenseInvalidCommand);
        const LayoutTrack& track = m_layout.tracks[size_t(index)];
        // The run ends with the track. From LBA 1000 in the pregap of a track that starts at 1150
        // with 500 sectors, a request for 700 gives a run of 650, and the rest goes through
        // FindTrack again.
        const uint32_t run = std::min<uint32_t>(count - done, uint32_t(int64_t(track.start) + track.length - at));
        const uint32_t blockBytes = BlockBytes(track, selection);
        // Checked before the run is read, so nothing is written past the buffer, though earlier
        // runs may already be in it.
        if (outAt + uint64_t(run) * blockBytes > outBytes)
            return Fail(SenseInvalidField);
        // Whole sectors never take this path, because BuildRawSector may have to add the header
        // and parity or undo the scrambling.
        if (selection != Selection::WholeSector && !track.scrambled && track.headBytes == 0 &&
            blockBytes == track.storedSectorSize) {
            // Stored as read: straight into the caller's buffer.
            if (!ReadStored(track, at, run, out + outAt))
                return false;
            outAt += uint64_t(run) * blockBytes;
            done += run;
            continue;
        }
        // The scratch buffer holds 64 stored sectors however long the run is: 200 sectors are read
        // as 64, 64, 64 and 8.
        m_scratch.resize(size_t(kChunkSectors) * track.storedSectorSize);
        for (uint32_t part = 0; part < run;) {
            const uint32_t n = std::min(run - part, kChunkSectors);
            if (!ReadStored(track, at + part, n, m_scratch.data()))
                return false;
            for (uint32_t k = 0; k < n; ++k) {
                uint8_t* stored = m_scratch.data() + size_t(k) * track.storedSectorSize;
                uint8_t* dest = out + outAt;
                if (selection == Selection::WholeSector) {
                    BuildRawSector(track, at + part + k, stored, dest);
                } else {
                    // The scrambler works on the whole raw sector, so it has to run before the
                    // head is cut off.
                    if (track.scrambled)
                        ApplyScrambler(stored);
                    std::memcpy(dest, stored + track.headBytes, blockBytes);
                }
                outAt += blockBytes;
            }
            part += n;
        }
        done += run;
    }
    return Succeed();
}

bool VDImageDevice::ReadTOC(uint8_t format, ScsiBuffer& buffer, uint8_t, bool msf, uint8_t)
{
    const std::vector<LayoutTrack>& tracks = m_layout.tracks;
    // Only the track list (0) and the session information (1) are answered.
    if (format > 1)
        return Fail(SenseInvalidField);
    if (tracks.empty())
        return Fail(0x3000);
    // The first four bytes are the header; its length field is filled in last, when the number of
    // descriptors is known.
    std::vector<uint8_t> toc(4);
    auto descriptor = [&](const LayoutTrack* track, uint8_t number, int32_t start) {
        uint8_t d[8] = {};
        // The low bits are the control field, where 4 marks a data track and 0 audio.
        d[1] = uint8_t(0x10 | (track && IsAudio(*track) ? 0x00 : 0x04));
        d[2] = number;
        if (msf) {
            const MSF address = MSF::FromFrames(uint32_t(start), 150);
            d[5] = address.minute;
            d[6] = address.second;
            d[7] = address.frame;
        } else {
            Bytes::PutBE32(d + 4, uint32_t(start));
        }
        toc.insert(toc.end(), d, d + 8);
    };
    if (format == 0) {
        toc[2] = NumberOf(1);
        toc[3] = NumberOf(uint32_t(tracks.size()));
        for (size_t i = 0; i < tracks.size(); ++i)
            descriptor(&tracks[i], NumberOf(uint32_t(i + 1)), tracks[i].start);
        // The lead-out starts where the last track ends and takes its control bits from that
        // track.
        descriptor(&tracks.back(), DiscAddress::kLeadOutTrack, tracks.back().start + tracks.back().length);
    } else {
        // Format 1 holds a single descriptor, the first track of the last session, and the header
        // counts sessions instead of tracks.
        const SessionRange& last = m_layout.sessions.back();
        toc[2] = 1;
        toc[3] = uint8_t(m_layout.sessions.size());
        descriptor(&tracks[last.firstTrack - 1], NumberOf(last.firstTrack), tracks[last.firstTrack - 1].start);
    }
    // The length leaves out its own two bytes: three tracks and the lead-out make 36 bytes, so 34
    // is stored.
    Bytes::PutBE16(toc.data(), uint16_t(toc.size() - 2));
    buffer.Clear();
    // A short buffer gets only the beginning of the answer, while the length field still tells the
    // full size.
    std::memcpy(buffer.Data(), toc.data(), std::min<size_t>(toc.size(), buffer.Length()));
    return Succeed();
}

bool VDImageDevice::ReadDiscInformation(uint8_t block[kDiscInformationBytes])
{
    const SessionRange& last = m_layout.sessions.back();
    FillDiscInfo(block, 0x0E, uint8_t(m_layout.sessions.size()), NumberOf(last.firstTrack), NumberOf(last.lastTrack),
                 0x0C, 0x00FFFFFF, 0x00FFFFFF);
    // The layout may begin with a track number other than 1.
    block[3] = NumberOf(1);
    return Succeed();
}

bool VDImageDevice::ReadTrackInformation(uint32_t number, uint8_t block[kTrackInformationBytes], uint8_t addressType)
{
    const std::vector<LayoutTrack>& tracks = m_layout.tracks;
    // Address type 2 passes a session number, which is turned into the number of that session's
    // first track.
    if (addressType == 2 && number >= 1 && number <= m_layout.sessions.size())
        number = NumberOf(m_layout.sessions[number - 1].firstTrack);
    // 255 is not looked up as a track: the block is zeroed except for its length and an address
    // 152 sectors past the end of the last track.
    if (number == 255) {
        const LayoutTrack& last = tracks.back();
        std::memset(block, 0, kTrackInformationBytes);
        StoreHost16(block, kTrackInformationBytes);
        StoreHost32(block + 12, uint32_t(last.start + last.length + 152));
        return Succeed();
    }
    const LayoutTrack* numbered = TrackNumbered(number);
    if (!numbered)
        return Fail(SenseInvalidField);
    const LayoutTrack& track = *numbered;
    FillTrackInfo(block, uint8_t(number), uint8_t(track.session), uint32_t(track.start), uint32_t(track.length));
    // Comes after FillTrackInfo so that the audio value replaces the one set there.
    if (IsAudio(track))
        block[5] = 0x00;
    return Succeed();
}

bool VDImageDevice::ReadCapacity(uint32_t* lastLba, uint32_t* blockLength)
{
    const LayoutTrack& last = m_layout.tracks.back();
    // This is the address of the last sector, not a count: a single track from 0 with 1000 sectors
    // gives 999. Either pointer may be null.
    if (lastLba)
        *lastLba = uint32_t(last.start + last.length - 1);
    if (blockLength)
        *blockLength = kImageBlockBytes;
    return Succeed();
}

} // namespace DrvLib
