/*
 * Answers questions about the disc in a drive: its tracks and sessions, type and maker, sizes, and
 * where the next write starts. Most answers come from the disc information block and the track
 * information block, with the TOC, READ CAPACITY or format capacity as substitutes when a drive
 * refuses a query. Track blocks built from the TOC use the same layout as the drive's own, so the
 * small field readers serve both. QueryMediumInformation joins the separate queries into one
 * record, and the disc identifier is built on top of it. Results depend on the drive's current
 * state and, for error codes, on the sense data of the last command.
 */
#include "engine/drive/disc/DiscQueries.h"

#include "discformat/ByteFields.h"
#include "discformat/DiscAddress.h"
#include "discformat/SectorSizes.h"
#include "engine/drive/commands/MmcRecords.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/drive/disc/SectorLayout.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/logging/ILogger.h"
#include "engine/support/errors/KException.h"

#include <algorithm>
#include <cstring>

namespace DrvLib {
namespace {

constexpr uint32_t kTocBytes = 796; // header + 99 descriptors
constexpr uint32_t kTocDescriptorBytes = 8;
constexpr uint32_t kSessionTocBytes = 12;
constexpr uint32_t kAtipBytes = 32;
constexpr uint32_t kCapacityAtipBytes = 26;
constexpr uint32_t kSubChannelBytes = 24;
constexpr uint32_t kPreRecordedBytes = 36;
constexpr uint32_t kAdipBytes = 260;
constexpr uint32_t kBdDiscInfoBytes = 4096;
constexpr uint8_t kReadCdAllMainParts = 0xF8;

// Shared by all devices. While it is null, track queries skip file system detection.
SessionFileSystemDetector g_detector = nullptr;

// Track information block fields (host order after the device's conversion).
uint16_t TrackNumber(const uint8_t* b)
{
    // The number is split over two distant bytes: b[32] = 1 and b[2] = 0x2C give 300.
    return uint16_t(b[32] << 8 | b[2]);
}
uint16_t TrackSession(const uint8_t* b)
{
    return uint16_t(b[33] << 8 | b[3]);
}
int32_t TrackStart(const uint8_t* b)
{
    return int32_t(LoadHost32(b + 8));
}
uint32_t TrackNextWritable(const uint8_t* b)
{
    return LoadHost32(b + 12);
}
uint32_t TrackFreeBlocks(const uint8_t* b)
{
    return LoadHost32(b + 16);
}
uint32_t TrackLastRecorded(const uint8_t* b)
{
    return LoadHost32(b + 28);
}
bool TrackIsData(const uint8_t* b)
{
    return b[5] & 0x04;
}
bool NextWritableValid(const uint8_t* b)
{
    return b[7] & 0x01;
}
bool LastRecordedValid(const uint8_t* b)
{
    return b[7] & 0x02;
}

// Disc information block fields.
uint8_t DiscStatus(const uint8_t* d)
{
    return d[2] & 0x03;
}
uint8_t LastSessionState(const uint8_t* d)
{
    return (d[2] >> 2) & 0x03;
}
uint16_t LastTrackInLastSession(const uint8_t* d)
{
    return uint16_t(d[11] << 8 | d[6]);
}
constexpr uint8_t kDiscEmpty = 0;
constexpr uint8_t kDiscComplete = 2;

uint32_t TocDescriptorCount(const uint8_t* toc)
{
    // The length does not count its own two bytes but does count the first and last track numbers,
    // hence the 2 taken off. Ten tracks and the lead-out report 90, and (90 - 2) / 8 = 11.
    const uint32_t dataLength = Bytes::GetBE16(toc);
    const uint32_t count = dataLength >= 2 ? (dataLength - 2) / kTocDescriptorBytes : 0;
    // A drive may report more than the buffer holds, so the count is capped at (796 - 4) / 8 = 99.
    return std::min(count, (kTocBytes - 4) / kTocDescriptorBytes);
}
const uint8_t* TocDescriptor(const uint8_t* toc, uint32_t index)
{
    return toc + 4 + index * kTocDescriptorBytes;
}

bool ReadToc(MMDevice& device, ScsiBuffer& toc)
{
    // Asks for block addresses and not minutes and seconds; the size calculation from neighbouring
    // descriptors depends on that.
    return device.ReadTOC(0, toc, 0, false, 0);
}

// Bytes of an answer as text, up to the first zero.
KString BytesText(const uint8_t* bytes, int count)
{
    KString text;
    for (int i = 0; i < count && bytes[i] != 0; ++i)
        text += char16_t(bytes[i]);
    return text;
}

// "<maker>-<type>-<revision>" as the ADIP and the BD disc information hold them.
KString MakerId(const uint8_t* a, int maker, int makerLength, int type, int revision)
{
    return BytesText(a + maker, makerLength) + u"-" + BytesText(a + type, 3) + u"-" +
           KString::Formatted("%02d", a[revision]);
}

// A TOC answer's descriptor n and the next one (a track or the lead-out) as a
// track information block; false when the TOC does not hold track n.
bool TrackBlockFromToc(const uint8_t* toc, uint16_t track, uint8_t block[kTrackInformationBytes])
{
    // Track n needs descriptor n + 1 for its end, so a TOC with 11 descriptors serves tracks 1 to
    // 10 and the lead-out itself is refused.
    if (track == 0 || uint32_t(track) + 1 > TocDescriptorCount(toc))
        return false;
    const uint8_t* d = TocDescriptor(toc, track - 1u);
    const uint8_t* next = TocDescriptor(toc, track);
    std::memset(block, 0, kTrackInformationBytes);
    SetTrackInfoTrackNumber(block, track);
    SetTrackInfoSessionNumber(block, track);
    const uint32_t start = Bytes::GetBE32(d + 4);
    // Stored in host order, as the field readers expect it from the device.
    StoreHost32(block + 8, start);
    StoreHost32(block + 24, Bytes::GetBE32(next + 4) - start);
    // The TOC's control bits land where TrackIsData looks: control 4 marks a data track.
    block[5] = uint8_t((block[5] & 0xF0) | (d[1] & 0x0F));
    return true;
}

// READ TRACK INFORMATION, else the TOC; 0 or the code of the failed command.
// When the TOC itself cannot be read its failure is the telling one: a drive
// without READ TRACK INFORMATION refuses that as an invalid command even
// when the real trouble is an empty tray.
int ReadTrackBlock(MMDevice& device, uint16_t track, uint8_t block[kTrackInformationBytes])
{
    if (device.ReadTrackInformation(track, block, 1))
        return 0;
    // Taken before the TOC is read, because the next command replaces the sense data.
    const int code = NoMediumOrErrorCode(device);
    ScsiBuffer toc(kTocBytes);
    if (!ReadToc(device, toc))
        return NoMediumOrErrorCode(device);
    return TrackBlockFromToc(toc.Data(), track, block) ? 0 : code;
}

// Uses the last track number as the drive reports it. When the last session is still empty, that
// is the unwritten track behind the recorded ones, whose block tells where writing can go on.
bool LastTrackInfo(MMDevice& device, uint8_t block[kTrackInformationBytes])
{
    uint8_t disc[kDiscInformationBytes] = {};
    if (!device.ReadDiscInformation(disc))
        return false;
    return device.ReadTrackInformation(LastTrackInLastSession(disc), block, 1);
}

bool FormatCapacity(MMDevice& device, uint32_t& blocks)
{
    return device.GetFormatCapacity(blocks, nullptr, nullptr);
}

// An ATIP answer carries fixed bits a TOC does not (bytes 4 and 6 bit 7 set,
// byte 5 bit 7 clear) and two valid times; some drives ignore the format
// field and send the plain TOC instead.
bool IsAtipAnswer(const uint8_t* a)
{
    auto validTime = [](const uint8_t* msf) {
        return msf[1] < DiscAddress::kSecondsPerMinute && msf[2] < DiscAddress::kFramesPerSecond;
    };
    return (a[4] & 0x80) && !(a[5] & 0x80) && (a[6] & 0x80) && validTime(a + 8) && validTime(a + 12);
}

bool ReadAtip(MMDevice& device, ScsiBuffer& atip, bool msf)
{
    return device.ReadTOC(4, atip, 0, msf, 0) && IsAtipAnswer(atip.Data());
}

// The blocks a finished disc holds: READ CAPACITY's last LBA + 1, else the
// start of the TOC's lead-out; 0 when neither answers.
uint32_t RecordedBlocks(MMDevice& device)
{
    if (uint32_t lastLba = 0; device.ReadCapacity(&lastLba, nullptr))
        return lastLba + 1;
    ScsiBuffer toc(kTocBytes);
    if (!ReadToc(device, toc))
        return 0;
    const uint32_t count = TocDescriptorCount(toc.Data());
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* d = TocDescriptor(toc.Data(), i);
        // Searches by track number, since the place of the lead-out depends on the number of
        // tracks.
        if (d[2] == DiscAddress::kLeadOutTrack)
            return Bytes::GetBE32(d + 4);
    }
    return 0;
}

bool ReadDataForm(MMDevice& device, const uint8_t* block, MediumType type, uint8_t& form)
{
    if (!TrackIsData(block)) {
        form = 0;
        return true;
    }
    form = 1;
    if (type.IsCD()) {
        ScsiBuffer sector(DiscFormat::kRawSectorSize);
        // Byte 15 of a raw sector follows 12 sync and 3 address bytes and holds the mode. If the
        // sector cannot be read, the form stays 1.
        if (device.ReadCD(uint32_t(TrackStart(block)), 1, kReadCdAllMainParts, 0, sector) && sector.Data()[15] != 1)
            form = 2;
    }
    return true;
}

int BadTrackNumber(MMDevice& device, uint16_t track)
{
    // One number past the count is allowed, for the unwritten track behind the last one: with 3
    // tracks, 4 passes and 5 is refused.
    return track == 0 || track - 1 > GetTrackCount(device) ? ErrBadParameter : 0;
}

} // namespace

uint32_t TrackSize(const uint8_t* b)
{
    return LoadHost32(b + 24);
}

void SetSessionFileSystemDetector(SessionFileSystemDetector detector)
{
    g_detector = detector;
}

// ---- counts

uint16_t GetSessionCount(MMDevice& device)
{
    uint8_t info[kDiscInformationBytes] = {};
    // A failed query and a blank disc both give 0, so a caller that must tell them apart has to
    // read the disc information itself.
    if (!device.ReadDiscInformation(info) || DiscStatus(info) == kDiscEmpty)
        return 0;
    return uint16_t(CompleteSessionCount(info));
}

uint16_t GetTrackCount(MMDevice& device)
{
    uint8_t info[kDiscInformationBytes] = {};
    if (!device.ReadDiscInformation(info) || DiscStatus(info) == kDiscEmpty)
        return 0;
    uint16_t tracks = LastTrackInLastSession(info);
    // State 0 is an empty last session, whose track is reserved but not written: a reported last
    // track of 4 then counts as 3.
    if (LastSessionState(info) == 0 && tracks != 0)
        --tracks;
    return tracks;
}

// ---- medium information

int QueryMediumInformation(MMDevice& device, MediumInformation& info)
{
    if (!device.TestUnitReady(5000)) {
        // The result is ignored because the test below decides. In a PhysicalDevice a single 5000
        // ms pause already exceeds the 3000 ms budget.
        device.WaitForReady(3000, 5000);
        if (!device.TestUnitReady(5000))
            return ErrNoMedium;
    }
    const MediumType type = device.GetMediumType();
    info.mediumType = type;
    uint8_t disc[kDiscInformationBytes] = {};
    if (device.ReadDiscInformation(disc)) {
        info.discStatus = DiscStatus(disc);
        info.lastSessionState = LastSessionState(disc);
        info.firstSession = info.lastSession = info.firstTrack = info.lastTrack = 0;
    }
    if (type.IsCD()) {
        ScsiBuffer toc(kTocBytes);
        // On a CD the TOC header gives the first and last track numbers, which need not start at
        // 1; TOC format 1 gives the session numbers in the same two bytes.
        if (ReadToc(device, toc)) {
            info.firstTrack = toc.Data()[2];
            info.lastTrack = toc.Data()[3];
            ScsiBuffer sessions(kSessionTocBytes);
            if (device.ReadTOC(1, sessions, 0, false, 0)) {
                info.firstSession = sessions.Data()[2];
                info.lastSession = sessions.Data()[3];
            }
        }
    } else if (const uint16_t sessions = GetSessionCount(device); sessions != 0) {
        info.firstSession = 1;
        info.lastSession = sessions;
        info.firstTrack = 1;
        // Leaves out the reserved track of an empty last session, as GetTrackCount does.
        uint16_t last = LastTrackInLastSession(disc);
        if (LastSessionState(disc) == 0 && last != 0)
            --last;
        info.lastTrack = last;
    }
    // Overrides what the drive reported. It must come before the extended type is chosen, since
    // status 0 would make that unknown.
    if (type == MediumType::DVDRAM)
        info.discStatus = 1;
    info.capacity = GetMediumCapacity(device);
    info.used = GetUsedBlocks(device);
    info.freeBlocks = GetFreeBlocks(device);
    info.blockSize = DiscFormat::kDataSectorSize;
    if (type.IsCD()) {
        ScsiBuffer mcn(kSubChannelBytes);
        // Bit 7 of byte 8 says that a catalogue number was found; without it the digits have no
        // meaning.
        if (device.ReadSubChannel(2, 0, mcn) && (mcn.Data()[8] & 0x80))
            info.catalogNumber = BytesText(mcn.Data() + 9, 13);
    }
    // Has to follow the steps above, because it reads the status, last session and last track from
    // info.
    info.extendedType = GetExtendedMediumType(device, info);
    ReadMediumManufacturer(device, info);
    return 0;
}

// Sorts a disc by medium family or, for a CD, by the data forms of its first and last tracks. The
// tracks between them are not looked at. A failed track query gives ExtendedUnknown.
int16_t GetExtendedMediumType(MMDevice& device, const MediumInformation& info)
{
    if (info.discStatus == kDiscEmpty)
        return ExtendedUnknown;
    const MediumType type(info.mediumType);
    if (!type.IsCD()) {
        if (type.IsDVD())
            return ExtendedDVD;
        if (type.IsBD())
            return ExtendedBD;
        if (type.IsHDDVD())
            return ExtendedHDDVD;
        return ExtendedUnknown;
    }
    auto form = [&device](uint32_t track, uint8_t& out) {
        TrackInformation t;
        if (QueryTrackInformation(device, uint16_t(track), t, kQueryDataForm) != 0)
            return false;
        out = t.dataForm;
        return true;
    };
    uint8_t first = 0, last = 0;
    const uint32_t sessions = info.lastSession;
    if (sessions <= 1) {
        if (!form(1, first))
            return ExtendedUnknown;
        // Audio in track 1 of a single session is enough for an audio CD; the last track is then
        // not asked for.
        if (first == 0)
            return ExtendedAudioCD;
        if (info.lastTrack == 1)
            return first == 1 ? ExtendedCDROM : ExtendedCDROMXA;
        if (!form(info.lastTrack, last))
            return ExtendedUnknown;
        // Track 1 is data at this point, so audio at the end makes the disc mixed mode.
        return last == 0 ? ExtendedMixedMode : last == 1 ? ExtendedCDROM : ExtendedCDROMXA;
    }
    if (sessions == 2) {
        if (!form(1, first) || !form(info.lastTrack, last))
            return ExtendedUnknown;
        if (first != 0)
            return ExtendedMultisessionCD;
        // Audio first and data in the last track of a second session is the enhanced CD; audio in
        // both is plain multisession.
        return last != 0 ? ExtendedEnhancedCD : ExtendedMultisessionCD;
    }
    return ExtendedMultisessionCD;
}

void ReadMediumManufacturer(MMDevice& device, MediumInformation& info)
{
    static constexpr float kCdSpeeds[13] = {-1, 2, 4, 8, 10, 12, 16, 18, 24, 32, 40, 48, 52};
    // -1 stands for an unknown speed and remains unless a case below finds one.
    info.maxSpeed = -1;
    switch (info.mediumType) {
    case MediumType::CDR:
    case MediumType::CDRW: {
        ScsiBuffer atip(kAtipBytes);
        if (!ReadAtip(device, atip, false))
            return;
        const uint8_t* a = atip.Data();
        // The maker of a CD-R or CD-RW is told by the lead-in start time, so its three numbers
        // serve as the identifier.
        info.manufacturer = KString::Formatted("%d %d %d", a[8], a[9], a[10]);
        const int speed = a[16] & 0x0F;
        // Bit 2 of byte 6 says that the speed byte is valid. Its low four bits index the table: 9
        // gives 32. Values above 12 lie outside the table and leave the speed unknown.
        if ((a[6] & 0x04) && speed >= 1 && speed <= 12)
            info.maxSpeed = kCdSpeeds[speed];
        return;
    }
    case MediumType::DVDR:
    case MediumType::DVDRW: {
        ScsiBuffer pri(kPreRecordedBytes);
        if (device.ReadDVDStructure(0, 0, 0x0E, pri))
            info.manufacturer = BytesText(pri.Data() + 21, 6) + BytesText(pri.Data() + 29, 6);
        return;
    }
    case MediumType::DVDPlusRW:
    case MediumType::DVDPlusR:
    case MediumType::DVDPlusRDL: {
        ScsiBuffer adip(kAdipBytes);
        if (!device.ReadDVDStructure(0, 0, 0x11, adip))
            return;
        const uint8_t* a = adip.Data();
        info.manufacturer = MakerId(a, 23, 8, 31, 34);
        // Tests the highest speed first, because a disc may have several of these flags set; with
        // none set, 2.4 is assumed.
        info.maxSpeed = (a[22] & 0x04) ? 16.0f : (a[22] & 0x02) ? 8.0f : (a[35] & 0x01) ? 4.0f : 2.4f;
        return;
    }
    case MediumType::BDR:
    case MediumType::BDRE: {
        ScsiBuffer di(kBdDiscInfoBytes);
        if (!device.ReadDVDStructure(1, 0, 0x00, di))
            return;
        info.manufacturer = MakerId(di.Data(), 104, 6, 110, 115);
        return;
    }
    default: return;
    }
}

// ---- tracks and sessions

bool TrackInfoFromTOC(MMDevice& device, uint16_t track, uint8_t block[kTrackInformationBytes])
{
    ScsiBuffer toc(kTocBytes);
    return track != 0 && ReadToc(device, toc) && TrackBlockFromToc(toc.Data(), track, block);
}

bool ReadTrackInfo(MMDevice& device, uint16_t track, uint8_t block[kTrackInformationBytes])
{
    // For callers that need no error code. If the drive refuses the command, the TOC supplies the
    // block.
    return device.ReadTrackInformation(track, block, 1) || TrackInfoFromTOC(device, track, block);
}

// Fills in number, session, start and size in each successful call, and the data form and file
// systems as options ask. The number may be one past the last track.
int QueryTrackInformation(MMDevice& device, uint16_t track, TrackInformation& info, int options)
{
    if (const int bad = BadTrackNumber(device, track))
        return bad;
    const MediumType type = device.GetMediumType();
    uint8_t block[kTrackInformationBytes] = {};
    if (const int code = ReadTrackBlock(device, track, block))
        return code;
    info.trackNumber = TrackNumber(block);
    info.sessionNumber = TrackSession(block);
    info.start = TrackStart(block);
    info.size = TrackSize(block);
    // Asking for file systems brings the data form along.
    if (options & (kQueryDataForm | kQueryFileSystems))
        ReadDataForm(device, block, type, info.dataForm);
    if ((options & kQueryFileSystems) && TrackIsData(block) && g_detector) {
        DetectedTrackFileSystems found;
        // A failed detection is not an error: info.fileSystems keeps its value and the call still
        // returns 0.
        if (g_detector(device, track, found) == 0) {
            // Kind 3 sets the bits of kinds 1 and 2 together, 1 + 4 = 5. With Joliet and a boot
            // record the result is 5 + 2 + 8 = 15.
            uint8_t flags = found.kind == 1 ? 1 : found.kind == 2 ? 4 : found.kind == 3 ? 5 : 0;
            if (found.joliet)
                flags |= 2;
            if (found.bootRecord)
                flags |= 8;
            if (found.rockRidge)
                flags |= 0x10;
            info.fileSystems = flags;
        }
    }
    return 0;
}

// Finds the first track of the session, then adds up the tracks that follow until one belongs
// elsewhere. A session of two tracks with 1000 and 500 blocks gets the size 1500.
int QuerySessionInformation(MMDevice& device, uint16_t session, SessionInformation& info)
{
    uint8_t disc[kDiscInformationBytes] = {};
    const int sessions = device.ReadDiscInformation(disc) ? CompleteSessionCount(disc) : 0;
    // As with tracks, one number past the last complete session is accepted.
    if (session == 0 || session - 1 > sessions)
        return ErrBadParameter;
    info = SessionInformation();
    info.last = session == sessions ? 1 : 0;

    // The last number worth asking for: the invisible track after the last one.
    const uint32_t lastTrack = uint32_t(GetTrackCount(device)) + 1;
    uint8_t block[kTrackInformationBytes] = {};
    bool found = false;
    // Session n cannot begin before track n, since each earlier session holds at least one track.
    for (uint32_t t = session; t <= lastTrack && !found; ++t) {
        if (!device.ReadTrackInformation(t, block, 1)) {
            // Once the drive refuses a track, the TOC gets one try and the search ends with or
            // without a result.
            found = TrackInfoFromTOC(device, uint16_t(t), block);
            break;
        }
        found = TrackSession(block) == session;
    }
    if (!found)
        return ErrGeneral;
    info.start = TrackStart(block);
    info.size = TrackSize(block);
    info.firstTrack = info.lastTrack = TrackNumber(block);
    for (uint32_t t = info.lastTrack + 1; t <= lastTrack; ++t) {
        // Also compares the number, as the block must describe the very track that was asked for.
        if (!device.ReadTrackInformation(t, block, 1) || TrackNumber(block) != t || TrackSession(block) != session)
            break;
        info.size += TrackSize(block);
        info.lastTrack = t;
    }
    // A session without blocks is reported as an error, though info has been filled in by then.
    return info.size == 0 ? ErrGeneral : 0;
}

// Tells the sector kind of a track: 0 audio, 1 Mode 1, 2 plain Mode 2, 3 and 4 the two forms of
// Mode 2 XA. Media other than CDs know just 0 and 1.
int GetTrackDataMode(MMDevice& device, uint16_t track, uint8_t& mode)
{
    if (const int bad = BadTrackNumber(device, track))
        return bad;
    uint8_t block[kTrackInformationBytes] = {};
    if (const int code = ReadTrackBlock(device, track, block))
        return code;
    if (!TrackIsData(block)) {
        mode = 0;
        return 0;
    }
    mode = 1;
    if (!device.GetMediumType().IsCD())
        return 0;
    ScsiBuffer sector(DiscFormat::kRawSectorSize);
    // An unreadable first sector leaves the mode at 1 and is not an error.
    if (!device.ReadCD(uint32_t(TrackStart(block)), 1, kReadCdAllMainParts, 0, sector) || sector.Data()[15] == 1)
        return 0;
    const uint8_t* s = sector.Data();
    // XA sectors carry a four-byte subheader twice, at 16 and 20, so two equal copies mark them.
    // Bit 5 of the submode byte at 18 then tells Form 2 from Form 1.
    if (std::memcmp(s + 16, s + 20, 4) == 0)
        mode = (s[18] & 0x20) ? 4 : 3;
    else
        mode = 2;
    return 0;
}

int QueryStoredTrack(MMDevice& device, uint16_t track, StoredTrack& stored)
{
    // Only a device that also implements ITrackStorageSource can say how a track is stored; others
    // get ErrNotAllowed.
    auto* source = dynamic_cast<ITrackStorageSource*>(&device);
    if (!source)
        return ErrNotAllowed;
    if (const int bad = BadTrackNumber(device, track))
        return bad;
    stored = StoredTrack{};
    if (source->GetStoredTrack(track, stored) != 0)
        return ErrBadParameter;
    uint8_t mode = 0;
    if (const int failed = GetTrackDataMode(device, track, mode))
        return failed;
    // Scrambled sectors get no parts; for the rest the parts follow from the mode and the stored
    // sector size.
    stored.parts = stored.scrambled ? 0 : SectorLayout::PartsStoredIn(mode, stored.sectorBytes);
    return 0;
}

int ReadTrackStartAddresses(MMDevice& device, std::vector<int32_t>& starts)
{
    ScsiBuffer toc(kTocBytes);
    if (!ReadToc(device, toc))
        return ErrorCodeFromDeviceSense(device);
    const uint32_t count = TocDescriptorCount(toc.Data());
    // Appends to starts without clearing it. The lead-out has a descriptor too, so the last value
    // marks the end of the last track.
    for (uint32_t i = 0; i < count; ++i)
        starts.push_back(int32_t(Bytes::GetBE32(TocDescriptor(toc.Data(), i) + 4)));
    return 0;
}

// ---- the CDDB disc identifier

int ComputeFreedbDiscId(MMDevice& device, KString& id)
{
    // Set first, so that a failing call leaves zeros and not an old identifier.
    id = KString("00000000");
    MediumInformation medium;
    if (const int code = QueryMediumInformation(device, medium))
        return code;
    if (medium.firstTrack == 0 && medium.lastTrack == 0)
        return ErrNoMedium;
    auto seconds = [](const MSF& m) { return uint32_t(m.minute) * 60 + m.second; };
    uint32_t n = 0;
    TrackInformation first, last;
    for (uint32_t t = medium.firstTrack; t <= medium.lastTrack; ++t) {
        TrackInformation track;
        if (const int code = QueryTrackInformation(device, uint16_t(t), track, kQueryEverything))
            return code;
        // Adds the decimal digits of the start in whole seconds, counted with the 150-frame lead:
        // a track at block 15000 starts at 15150 / 75 = 202 seconds and adds 4.
        for (uint32_t s = seconds(MSF::FromFrames(uint32_t(track.start), 150)); s != 0; s /= 10)
            n += s % 10;
        if (t == medium.firstTrack)
            first = track;
        last = track;
    }
    // Whole seconds of the lead-out less whole seconds of the first start,
    // each rounded down on its own, as every other CDDB client counts them.
    const uint32_t total = seconds(MSF::FromFrames(uint32_t(last.start) + last.size, 150)) -
                           seconds(MSF::FromFrames(uint32_t(first.start), 150));
    // Digit sum modulo 255, playing time and last track are packed into 32 bits. Tracks at 0 and
    // 15000, the second 15000 long, give a sum of 2 + 4 = 6 and a time of 402 - 2 = 400 seconds,
    // so the text is 06019002.
    const uint32_t value = (n % 255) << 24 | total << 8 | (medium.lastTrack & 0xFF);
    id = KString::Formatted("%08x", value);
    return 0;
}

// ---- capacity, used and free

int ReadISOVolumeSize(MMDevice& device, uint32_t& blocks)
{
    ScsiBuffer sector(DiscFormat::kDataSectorSize);
    // Volume descriptors start at sector 16. The first primary (1) or supplementary (2) one
    // supplies the size from offset 80.
    for (uint32_t lba = 16; lba <= 32; ++lba) {
        if (!device.Read10(lba, 1, sector))
            return ErrorCodeFromDeviceSense(device);
        const uint8_t* s = sector.Data();
        if (std::memcmp(s + 1, "CD001", 5) == 0 && (s[0] == 1 || s[0] == 2)) {
            blocks = Bytes::GetLE32(s + 80);
            return 0;
        }
    }
    // Means that the sectors were readable but hold no such volume; GetRecordedSize relies on
    // telling this from a read error.
    return ErrBadRequest;
}

int GetRecordedSize(MMDevice& device, uint32_t& blocks)
{
    blocks = 0;
    const int iso = ReadISOVolumeSize(device, blocks);
    // Success and read errors both end here; only "no ISO volume" goes on to look for UDF.
    if (iso != ErrBadRequest)
        return iso;
    const MediumType type = device.GetMediumType();
    // Other media without an ISO volume report 0 blocks and success.
    if (type != MediumType::DVDRAM && type != MediumType::DVDPlusRW && type != MediumType::BDRE)
        return 0;
    // A UDF-only disc: the anchor at 256 leads to the partition descriptor.
    ScsiBuffer sector(DiscFormat::kDataSectorSize);
    if (!device.Read10(256, 1, sector))
        return ErrorCodeFromDeviceSense(device);
    // Tag 2 is the anchor descriptor, and offset 20 holds the block where the descriptor sequence
    // begins.
    if (Bytes::GetLE16(sector.Data()) != 2)
        return 0;
    const uint32_t sequence = Bytes::GetLE32(sector.Data() + 20);
    // Looks at the third descriptor of the sequence and uses it only if its tag is 5, a partition.
    // Start plus length gives the end: 272 + 1000 = 1272 blocks. A different tag leaves 0 with
    // success.
    if (!device.Read10(sequence + 2, 1, sector))
        return ErrorCodeFromDeviceSense(device);
    if (Bytes::GetLE16(sector.Data()) == 5)
        blocks = Bytes::GetLE32(sector.Data() + 188) + Bytes::GetLE32(sector.Data() + 192);
    return 0;
}

// Tries the sources in an order that depends on the medium. A CD asks its ATIP first, then format
// capacity and track information; what is left is decided by the last track's block. Returns 0
// when no source answers.
uint32_t GetMediumCapacity(MMDevice& device)
{
    const uint16_t sessions = GetSessionCount(device);
    const MediumType type = device.GetMediumType();
    uint8_t block[kTrackInformationBytes] = {};
    uint32_t fallback = 0; // what a CD's ATIP or format capacity suggested

    if (type.IsCD()) {
        ScsiBuffer atip(kCapacityAtipBytes);
        uint32_t v = 0;
        if (ReadAtip(device, atip, true)) {
            // Bytes 12 to 14 hold the last possible start of the lead-out, which is the capacity
            // of a blank.
            v = uint32_t(MSFToFrames(atip.Data()[12], atip.Data()[13], atip.Data()[14]));
            if (v > 19999)
                return v;
            uint32_t lastLba = 0;
            // A small ATIP value is raised to at least the blocks READ CAPACITY reports, and is
            // kept as a fallback only.
            if (device.ReadCapacity(&lastLba, nullptr))
                v = uint32_t(std::max<int64_t>(int32_t(v), int64_t(lastLba) + 1));
        } else if (uint32_t blocks = 0; FormatCapacity(device, blocks)) {
            v = blocks;
            // This answer is not taken as a size; the last track's start plus its free blocks
            // replaces it, or 0 if no track answers.
            if (blocks == 0xFFFD0001u) {
                if (device.ReadTrackInformation(sessions + 1u, block, 1) ||
                    device.ReadTrackInformation(sessions, block, 1))
                    v = TrackFreeBlocks(block) + uint32_t(TrackStart(block));
                else
                    v = 0;
            }
        } else if (device.ReadTrackInformation(sessions, block, 1)) {
            return TrackFreeBlocks(block) + uint32_t(TrackStart(block));
        } else if (FormatCapacity(device, blocks)) {
            return blocks;
        }
        // All ones is no usable size, so the blocks in use are reported.
        if (v == 0xFFFFFFFFu)
            return GetUsedBlocks(device);
        fallback = v;
    }

    if (!LastTrackInfo(device, block)) {
        uint32_t blocks = 0;
        if (type.IsOverwritable() && FormatCapacity(device, blocks))
            return blocks;
        if (type.IsCD() && fallback != 0)
            return fallback;
        // A pressed disc, or a drive that refuses the recorder's queries.
        return RecordedBlocks(device);
    }
    uint32_t blocks = 0;
    if (type.IsDVD() && type.IsRewritable() && FormatCapacity(device, blocks))
        return blocks;
    if (type == MediumType::BDRE) {
        const uint32_t size = TrackSize(block);
        // Neither 0 nor 20000000 is accepted as the size of the track; format capacity is asked
        // for then.
        if (size != 0 && size != 20000000)
            return size;
        return FormatCapacity(device, blocks) ? blocks : 0;
    }
    uint8_t disc[kDiscInformationBytes] = {};
    const bool complete = device.ReadDiscInformation(disc) && DiscStatus(disc) == kDiscComplete;
    // On a disc that can still be appended to, the capacity is what lies before the next writable
    // block plus what is free: 100000 + 250000 = 350000.
    if (!complete && NextWritableValid(block))
        return TrackFreeBlocks(block) + TrackNextWritable(block);
    // The field is the address of the last recorded block, so the count is one more.
    if (LastRecordedValid(block))
        return TrackLastRecorded(block) + 1;
    return uint32_t(TrackStart(block)) + TrackSize(block);
}

uint32_t GetUsedBlocks(MMDevice& device)
{
    const uint16_t tracks = GetTrackCount(device);
    if (tracks == 0)
        return 0;
    const uint16_t sessions = GetSessionCount(device);
    const MediumType type = device.GetMediumType();
    uint8_t block[kTrackInformationBytes] = {};
    // The next writable address counts the blocks before it, including earlier tracks; without it
    // the track's own size is used.
    auto usedOf = [](const uint8_t* b) { return NextWritableValid(b) ? TrackNextWritable(b) : TrackSize(b); };

    if (device.ReadTrackInformation(tracks, block, 1)) {
        uint32_t used = usedOf(block);
        // A single track with nothing used may be followed by one that knows more, so only that
        // case goes on to track 2.
        if (tracks != 1 || used != 0)
            return used;
        if (device.ReadTrackInformation(tracks + 1u, block, 1))
            return usedOf(block);
    }
    if (type.IsOverwritable() && device.ReadTrackInformation(sessions, block, 1)) {
        uint32_t blocks = 0;
        // An overwritable disc has no end of recording of its own, so the file system's size is
        // used.
        return GetRecordedSize(device, blocks) == 0 ? blocks : 0;
    }
    uint32_t lastLba = 0;
    if (device.ReadCapacity(&lastLba, nullptr)) {
        // Larger values are not taken as a real last block, and format capacity is asked for
        // instead.
        if (lastLba < 0x7F000001u)
            return lastLba + 1;
        uint32_t blocks = 0;
        return FormatCapacity(device, blocks) ? blocks : 0;
    }
    return device.ReadTrackInformation(sessions + 1u, block, 1) ? TrackFreeBlocks(block) : 0;
}

uint32_t GetFreeBlocks(MMDevice& device)
{
    const MediumType type = device.GetMediumType();
    uint8_t block[kTrackInformationBytes] = {};
    uint32_t recorded = 0, capacity = 0;
    if (!LastTrackInfo(device, block)) {
        if (!type.IsOverwritable())
            return 0;
        // Without the track's own figures: what is formatted less what is recorded.
        if (!FormatCapacity(device, capacity))
            return 0;
        // The result can be ignored: a failure leaves recorded at 0, and the whole capacity then
        // counts as free.
        GetRecordedSize(device, recorded);
        // The comparison guards the unsigned subtraction, which would wrap if more is recorded
        // than formatted.
        return capacity > recorded ? capacity - recorded : 0;
    }
    const uint32_t size = TrackSize(block);
    // All ones is treated as "size not known".
    if (size == 0xFFFFFFFFu)
        return 0;
    if (type == MediumType::DVDRWRestrictedOverwrite)
        return FormatCapacity(device, capacity) && capacity > size ? capacity - size : 0;
    if (type.IsOverwritable()) {
        GetRecordedSize(device, recorded);
        return size > recorded ? size - recorded : 0;
    }
    return std::max(TrackFreeBlocks(block), size);
}

// ---- where the next write starts

namespace {

int NextWritableAddressOfOneDrive(MMDevice& device, int32_t& address, ILogger* logger)
{
    // Gives a busy drive up to 10 seconds of pauses; the result is not used, as the queries below
    // report their own failures.
    device.WaitForReady(10000, 500);
    const MediumType type = device.GetMediumType();
    uint8_t block[kTrackInformationBytes] = {};
    if (type == MediumType::DVDRWRestrictedOverwrite) {
        if (!device.ReadTrackInformation(1, block, 1))
            return ErrorCodeFromDeviceSense(device);
        // Writing goes on behind track 1, so its size is the address.
        address = int32_t(TrackSize(block));
        return 0;
    }
    if (type.IsOverwritable()) {
        uint8_t disc[kDiscInformationBytes] = {};
        if (!device.ReadDiscInformation(disc))
            return ErrorCodeFromDeviceSense(device);
        // A blank disc is handled first, since reading its sectors for a file system could fail.
        if (DiscStatus(disc) == kDiscEmpty) {
            address = 0;
            return 0;
        }
        uint32_t blocks = 0;
        if (const int code = GetRecordedSize(device, blocks))
            return code;
        // New data follows the file system found on the disc; with none found this is 0.
        address = int32_t(blocks);
        return 0;
    }
    // The track after the last recorded one is where an appendable disc goes on.
    if (!device.ReadTrackInformation(GetTrackCount(device) + 1u, block, 1)) {
        if (logger)
            logger->LogLine(1, KString(u"Unable to read last track information.") +
                                   KString::Formatted(u" Device reported error: %ls",
                                                      SenseCode(device.GetSenseData()).ToString().WideStr()));
        return ErrNextWritableAddress;
    }
    // Without the valid flag the address field means nothing, so the call fails and does not hand
    // out a number.
    if (!NextWritableValid(block)) {
        if (logger)
            logger->LogLine(
                1, KString(u"Unable to get next writable address: NWA_V flag is not set in TDB for last track."));
        return ErrNextWritableAddress;
    }
    address = int32_t(TrackNextWritable(block));
    return 0;
}

} // namespace

// Handles a single drive or a device made of several members. Members are asked in turn and must
// agree on the address, because one write goes to all of them; the first failing code ends the
// loop.
int GetNextWritableAddress(MMDevice& device, int32_t& address, ILogger* logger)
{
    auto* members = dynamic_cast<IDeviceMembers*>(&device);
    if (!members)
        return NextWritableAddressOfOneDrive(device, address, logger);
    for (int i = 0; i < members->GetMemberCount(); ++i) {
        int32_t memberAddress = 0;
        if (const int code = NextWritableAddressOfOneDrive(members->GetMember(i), memberAddress, logger))
            return code;
        // The first member has nothing to be compared with; its address becomes the measure for
        // the others.
        if (i > 0 && memberAddress != address)
            return ErrDrivesDisagree;
        address = memberAddress;
    }
    return 0;
}

// ---- blank tests and disc-information addresses

bool IsMediumBlank(MMDevice& device)
{
    // Throws when the disc cannot be queried, as a bool leaves no room for an error code.
    // IsDiscNotBlank returns the code instead and looks at the disc status alone.
    const MediumType type = device.GetMediumType();
    if (!type.IsRecordable())
        return false;
    uint8_t disc[kDiscInformationBytes] = {};
    if (!device.ReadDiscInformation(disc))
        throw KException(ErrorCodeFromDeviceSense(device));
    if (DiscStatus(disc) == kDiscEmpty)
        return true;
    if (type.IsCD() || !type.IsOverwritable())
        return false;
    // An overwritable disc can report a status other than empty without holding data, so it counts
    // as blank when no recorded size is found.
    uint32_t blocks = 0;
    if (const int code = GetRecordedSize(device, blocks))
        throw KException(code);
    return blocks == 0;
}

int IsDiscNotBlank(MMDevice& device, bool* notBlank)
{
    if (!notBlank)
        return ErrGeneral;
    uint8_t disc[kDiscInformationBytes] = {};
    if (!device.ReadDiscInformation(disc))
        return ErrorCodeFromDeviceSense(device);
    *notBlank = DiscStatus(disc) != kDiscEmpty;
    return 0;
}

bool IsDeviceBusy(MMDevice& device)
{
    const StatusTriple status = device.GetLastStatus();
    // Target status 8 is SCSI BUSY. The host adapter must report no error of its own for the
    // status to count.
    return status.completion == kCompletionError && status.hostAdapter == 0 && status.target == 8;
}

namespace {

bool DiscInformationAddress(MMDevice& device, int offset, MSF& address)
{
    uint8_t disc[kDiscInformationBytes] = {};
    if (!device.ReadDiscInformation(disc))
        return false;
    // The low three bytes are minute, second and frame: 0x004F3B4A becomes 79:59:74. The values
    // are passed on without a range check.
    const uint32_t v = LoadHost32(disc + offset); // 00 MM SS FF as the drive sent it
    address = MSF(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
    return true;
}

} // namespace

bool GetLastSessionLeadIn(MMDevice& device, MSF& address)
{
    return DiscInformationAddress(device, 16, address);
}

bool GetLastPossibleLeadOut(MMDevice& device, MSF& address)
{
    return DiscInformationAddress(device, 20, address);
}

} // namespace DrvLib
