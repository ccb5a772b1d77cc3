/*
 * Asks the drive about itself and its disc and turns the answers into a medium type, capability
 * flags, speeds and block counts; it also prepares the write parameters, streaming range and
 * timestamp for a burn. Results are kept in the TSCSIDevice: many queries use tmpBuffer as scratch
 * space, and DiscInformation, TrackInformation and ModePage2A hold the latest answers, so one
 * query can replace what another left. ReadCapabilities has to run before SetWriteParameters can
 * turn on underrun protection, which it takes from ModePage2A. The free and total block counts
 * build on the medium type, disc state and track queries.
 */
#include "tools/multidrive/MediumQueries.h"

#include "discformat/ByteFields.h"
#include "discformat/MmcProfiles.h"
#include "discformat/WriteParametersPage.h"
#include "tools/multidrive/DriveCommands.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <cstring>
#include <ctime>
#include <vector>

namespace Multidrive {

namespace WP = WriteParamsPage;

namespace {

constexpr uint8_t kCapabilitiesPage = 0x2A;
constexpr uint8_t kUnderrunFreePage = 0x30;
// A track size the drive gives as all ones stands for no usable size; the block counts then answer
// 0.
constexpr uint32_t kNoTrackSize = 0xFFFFFFFF;
constexpr uint8_t kDiscStatusMask = 0x03;
constexpr uint8_t kErasableBit = 0x10;
constexpr uint8_t kFixedPacketBit = 0x10;

// A mode page begins after an 8-byte header, or after 16 bytes when the
// drive put a block descriptor first; 0 when neither holds the page.
size_t PageOffset(const uint8_t* reply, uint8_t page)
{
    // The mask removes the two flag bits above the page number. Since offset 0 lies in the header,
    // it can serve as "not found".
    if ((reply[8] & 0x3F) == page)
        return 8;
    if ((reply[16] & 0x3F) == page)
        return 16;
    return 0;
}

// A word copied from the drive's answer as it lay there, in host order.
uint16_t HostWord(uint16_t bigEndianField)
{
    // Going through bytes gives the same result on any host: 02h C0h is 704. Convert a field only
    // once, as a second pass would swap it back on a little-endian machine.
    uint8_t bytes[2];
    std::memcpy(bytes, &bigEndianField, sizeof bytes);
    return Bytes::GetBE16(bytes);
}

// Copies 64 bytes whatever length the page states, with words still in the drive's byte order.
// When the page is not found, ModePage2A stays as it was.
bool CopyCapabilitiesPage(TSCSIDevice& d)
{
    const size_t at = PageOffset(d.tmpBuffer.data(), kCapabilitiesPage);
    if (at == 0)
        return false;
    std::memcpy(&d.ModePage2A, d.tmpBuffer.data() + at, 64);
    return true;
}

struct FeatureAnswer {
    bool ok = false;
    uint16_t profile = 0;
    uint16_t code = 0;
    uint8_t firstByte = 0;
};

FeatureAnswer AskFeature(TSCSIDevice& d, uint16_t feature)
{
    FeatureAnswer answer;
    uint8_t* reply = d.tmpBuffer.data();
    // Cleared first, so a failed or short answer reads as zeros and not as what an earlier command
    // left in the shared buffer.
    std::memset(reply, 0, 112);
    answer.ok = GetConfiguration(d, reply, 112, feature);
    // The 8-byte header has the current profile at 6. The first feature descriptor follows: its
    // code at 8, and its own data from 12, after four bytes of descriptor header.
    answer.profile = Bytes::GetBE16(reply + 6);
    answer.code = Bytes::GetBE16(reply + 8);
    answer.firstByte = reply[12];
    return answer;
}

// The feature is there: the command succeeded and either no medium
// restricts the answer or the drive returned the feature asked for.
bool Matches(const FeatureAnswer& a, uint16_t feature)
{
    return a.ok && (a.profile == 0 || a.code == feature);
}

// Only ever sets flags, so the caller has to clear dc beforehand. For the DVD+R features, presence
// means reading and bit 0 of the first data byte adds writing; for Blu-ray and HD DVD, reading and
// writing are separate features.
void ReadFeatures(TSCSIDevice& d)
{
    TDC& dc = d.dc;
    FeatureAnswer a = AskFeature(d, 0x002A);
    if (Matches(a, 0x002A)) {
        dc.Read_DVDPLUSR = dc.Read_DVDPLUSRW = true;
        if (a.firstByte & 1)
            dc.Write_DVDPLUSR = dc.Write_DVDPLUSRW = true;
    }
    a = AskFeature(d, 0x003B);
    // Stricter than Matches: without the exact feature code, dual-layer support is not assumed
    // even when no profile is current.
    if (a.ok && a.code == 0x003B) {
        dc.Read_DVDPLUSRDL = true;
        if (a.firstByte & 1)
            dc.Write_DVDPLUSRDL = true;
    }
    a = AskFeature(d, 0x002F);
    // Bit 1 grants reading and writing of DVD-RW together.
    if (Matches(a, 0x002F) && (a.firstByte & 2))
        dc.Read_DVDRW = dc.Write_DVDRW = true;
    a = AskFeature(d, 0x0040);
    if (Matches(a, 0x0040))
        dc.Read_BDROM = dc.Read_BDR = dc.Read_BDRE = true;
    a = AskFeature(d, 0x0041);
    if (Matches(a, 0x0041))
        dc.Write_BDR = dc.Write_BDRE = true;
    a = AskFeature(d, 0x0050);
    if (Matches(a, 0x0050))
        dc.Read_HDDVDROM = dc.Read_HDDVDR = dc.Read_HDDVDRAM = true;
    a = AskFeature(d, 0x0051);
    if (Matches(a, 0x0051))
        dc.Write_HDDVDR = dc.Write_HDDVDRAM = true;
}

// Keeps the unsigned difference from wrapping: 100 less 250 gives 0, not a count in the billions.
uint32_t ClampedDifference(uint32_t a, uint32_t b)
{
    return a > b ? a - b : 0;
}

} // namespace

// DVD-RW discs come out as restricted overwrite or sequential; no profile gives the plain mtDVDRW.
// A number not listed, such as 0 when no profile is current, gives mtUNKNOWN.
TMedium MediumOfProfile(uint16_t profile)
{
    switch (profile) {
    case MmcProfile::CdRom: return mtCDROM;
    case MmcProfile::CdR: return mtCDR;
    case MmcProfile::CdRw: return mtCDRW;
    case MmcProfile::DvdRom: return mtDVDROM;
    case MmcProfile::DvdMinusR: return mtDVDR;
    case MmcProfile::DvdRam: return mtDVDRAM;
    case MmcProfile::DvdMinusRwRestricted: return mtDVDRWRO;
    case MmcProfile::DvdMinusRwSequential: return mtDVDRWSR;
    case MmcProfile::DvdPlusRw: return mtDVDPLUSRW;
    case MmcProfile::DvdPlusR: return mtDVDPLUSR;
    case MmcProfile::DvdPlusRDualLayer: return mtDVDPLUSRDL;
    case MmcProfile::DdCdRom: return mtDDCDROM;
    case MmcProfile::DdCdR: return mtDDCDR;
    case MmcProfile::DdCdRw: return mtDDCDRW;
    case MmcProfile::BdRom: return mtBDROM;
    case MmcProfile::BdRSequential: return mtBDRSR;
    case MmcProfile::BdRRandom: return mtBDRRR;
    case MmcProfile::BdRe: return mtBDRE;
    case MmcProfile::HdDvdRom: return mtHDDVDROM;
    case MmcProfile::HdDvdR: return mtHDDVDR;
    case MmcProfile::HdDvdRam: return mtHDDVDRAM;
    default: return mtUNKNOWN;
    }
}

// Tries four questions in turn, each only when the one before failed. A drive that answers with a
// profile is believed even if that profile is unknown here.
TMedium GetMediumType(TSCSIDevice& d)
{
    auto* config = reinterpret_cast<uint8_t*>(&d.ConfigHeader);
    if (GetConfiguration(d, config, sizeof d.ConfigHeader, 0)) {
        const uint16_t profile = Bytes::GetBE16(config + 6);
        // Puts the profile back in host order, so the header kept in d can be read as a plain
        // number.
        std::memcpy(config + 6, &profile, sizeof profile);
        return MediumOfProfile(profile);
    }
    // Drives without profiles: the ATIP tells CD-ROM, CD-R and CD-RW apart.
    if (ReadTOC(d, 4, 0, 30, d.tmpBuffer.data(), true)) {
        // Bit 7 marks a recordable disc and bit 6 a rewritable one: 80h gives CD-R, C0h gives
        // CD-RW.
        const uint8_t atip = d.tmpBuffer[6];
        if (!(atip & 0x80))
            return mtCDROM;
        return (atip & 0x40) ? mtCDRW : mtCDR;
    }
    if (ReadDiscState(d, d.tmpBuffer.data(), 64))
        return (d.tmpBuffer[2] & kErasableBit) ? mtCDRW : mtCDR;
    // With nothing else to go by, a drive that is ready is taken to hold a pressed CD.
    return TestUnitReady(d) ? mtCDROM : mtUNKNOWN;
}

// Reads the page twice with different settings of the same request: the first answer supplies the
// DeviceMax speeds, the second the other speeds and the buffer size. If the first request fails,
// the page and all flags stay zero and the result is false.
bool ReadCapabilities(TSCSIDevice& d)
{
    std::memset(&d.ModePage2A, 0, sizeof d.ModePage2A);
    d.dc = TDC{};
    if (!ModeSense10(d, d.tmpBuffer.data(), 128, true, kCapabilitiesPage))
        return false;
    CopyCapabilitiesPage(d);
    d.ModePage2A.DeviceMaxReadSpeed = HostWord(d.ModePage2A.MaxReadSpeed);
    d.ModePage2A.DeviceMaxWriteSpeed = HostWord(d.ModePage2A.MaxWriteSpeed);

    // This copy replaces the first 64 bytes of ModePage2A, so the DeviceMax fields set above must
    // lie beyond them.
    if (ModeSense10(d, d.tmpBuffer.data(), 128, false, kCapabilitiesPage) && CopyCapabilitiesPage(d)) {
        TModePage2A& p = d.ModePage2A;
        d.MaxReadSpeed = p.MaxReadSpeed = HostWord(p.MaxReadSpeed);
        d.CurReadSpeed = p.CurReadSpeed = HostWord(p.CurReadSpeed);
        d.MaxWriteSpeed = p.MaxWriteSpeed = HostWord(p.MaxWriteSpeed);
        d.CurWriteSpeed = p.CurWriteSpeed = HostWord(p.CurWriteSpeed);
        p.BufferSize = HostWord(p.BufferSize);
    }
    const uint8_t readInfo = d.ModePage2A.ReadInfo;
    const uint8_t writeInfo = d.ModePage2A.WriteInfo;
    TDC& dc = d.dc;
    dc.Read_CDR = readInfo & 0x01;
    dc.Read_CDRW = readInfo & 0x02;
    dc.Read_Method2 = readInfo & 0x04;
    dc.Read_DVDROM = readInfo & 0x08;
    dc.Read_DVDR = readInfo & 0x10;
    dc.Read_DVDRAM = readInfo & 0x20;
    dc.Write_CDR = writeInfo & 0x01;
    dc.Write_CDRW = writeInfo & 0x02;
    dc.TestWrite = writeInfo & 0x04;
    dc.Write_DVDR = writeInfo & 0x10;
    dc.Write_DVDRAM = writeInfo & 0x20;
    const bool underrunFree = d.ModePage2A.OtherInfo & 0x80;
    // Either sign is enough: the drive has the underrun page, or bit 7 is set in the capabilities
    // page.
    dc.UnderRunProtection = ModeSense10(d, d.tmpBuffer.data(), 128, true, kUnderrunFreePage) || underrunFree;
    ReadFeatures(d);
    return true;
}

// Reads the drive's current write parameters page, builds a new one in ModePage05 from a template
// and the medium's needs, and sends it back behind the header the drive returned. When the page
// cannot be read, nothing is sent and ModePage05 is left zeroed.
bool SetWriteParameters(TSCSIDevice& d, bool testWrite, bool burnProof, TMedium medium, bool keepOpen)
{
    std::array<uint8_t, 72>& page = d.ModePage05;
    page.fill(0);
    uint8_t* reply = d.tmpBuffer.data();
    std::memset(reply, 0, 512);
    if (!ModeSense10(d, reply, 512, false, WP::kPageCode))
        return false;
    const size_t h = (reply[8] & 0x3F) == WP::kPageCode ? 8 : 16;

    // Template: underrun-free, multi-session open, track mode 4, Mode 1
    // blocks, a pause of 150 sectors.
    constexpr uint8_t kTemplate[] = {0x05, 0x32, 0x42, 0xC4, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x96};
    std::copy(std::begin(kTemplate), std::end(kTemplate), page.begin());
    page[0] = WP::kPageCode;
    // The drive's own page length is kept, because it also decides how many bytes are sent back
    // below.
    page[1] = reply[h + 1];

    uint8_t writeType = WP::TrackAtOnce;
    uint8_t trackMode = 4;
    page[WP::kDataBlockTypeByte] = WP::kDataBlockMode1;
    page[WP::kSessionFormatByte] = 0;

    // ByKeepOpen leaves the choice to the caller's keepOpen; the other two are fixed by the medium
    // whatever the caller asks.
    enum class Session { ByKeepOpen, Open, Closed };
    Session session = Session::ByKeepOpen;
    struct Packet {
        bool fixed;
        uint32_t size;
        uint8_t link;
    };
    std::optional<Packet> packet; // none: as the template
    switch (medium) {
    case mtDDCDR:
    case mtDDCDRW:
        writeType = WP::SessionAtOnce;
        trackMode = 5;
        break;
    case mtDVDR:
        writeType = WP::Incremental;
        trackMode = 5;
        session = Session::Open;
        packet = Packet{true, 16, 16};
        break;
    case mtDVDRW:
        writeType = WP::Incremental;
        trackMode = 5;
        break;
    case mtDVDRWRO:
    case mtDVDRWSR:
        writeType = WP::Incremental;
        trackMode = 5;
        session = Session::Open;
        packet = Packet{false, 16, 16};
        break;
    case mtDVDPLUSRW:
        writeType = WP::SessionAtOnce;
        packet = Packet{false, 0, 16};
        break;
    case mtDVDPLUSR:
        // A DVD+R that stays open gets fixed packets of 16 blocks; one to be finalized gets
        // variable packets with size and link 0.
        writeType = WP::SessionAtOnce;
        packet = keepOpen ? Packet{true, 16, 16} : Packet{false, 0, 0};
        break;
    case mtDVDPLUSRDL:
        writeType = WP::SessionAtOnce;
        session = keepOpen ? Session::Open : Session::Closed;
        packet = Packet{false, 0, 0};
        break;
    default: break;
    }
    WP::SetWriteType(page.data(), writeType);
    uint8_t& modeByte = page[WP::kTrackModeByte];
    modeByte = static_cast<uint8_t>((modeByte & ~WP::kTrackModeMask) | trackMode);
    // In a test write the template's open session stays unless the medium has fixed the choice
    // itself.
    if (session == Session::ByKeepOpen && !testWrite)
        session = keepOpen ? Session::Open : Session::Closed;
    if (session != Session::ByKeepOpen)
        modeByte = static_cast<uint8_t>((modeByte & ~WP::kMultiSessionMask) |
                                        (session == Session::Open ? WP::kMultiSessionOpen : 0));
    // Comes after the write type has been set, since it adds the link-size flag to the same byte.
    if (packet) {
        modeByte = static_cast<uint8_t>(packet->fixed ? modeByte | WP::kFixedPacket : modeByte & ~WP::kFixedPacket);
        Bytes::PutBE32(page.data() + WP::kPacketSize, packet->size);
        page[WP::kLinkSizeByte] = packet->link;
        page[WP::kWriteTypeByte] |= WP::kLinkSizeValid;
    }
    if (medium == mtDVDPLUSRW || medium == mtDVDPLUSR || medium == mtDVDPLUSRDL)
        page[6] = 0;

    // The drive's bit counts as well as the caller's wish, so before ReadCapabilities has filled
    // the page this stays off. DVD+R DL never gets it.
    const bool underrunFree = burnProof && (d.ModePage2A.OtherInfo & 0x80) && medium != mtDVDPLUSRDL;
    if (underrunFree)
        page[WP::kWriteTypeByte] |= WP::kBufferUnderrunFree;
    else
        page[WP::kWriteTypeByte] &= ~WP::kBufferUnderrunFree;
    Bytes::PutBE16(page.data() + WP::kAudioPauseLength, 150);
    if (testWrite)
        page[WP::kWriteTypeByte] |= WP::kTestWrite;
    else
        page[WP::kWriteTypeByte] &= ~WP::kTestWrite;

    const uint8_t pageLength = page[1];
    // The copy is limited to the 72 bytes that ModePage05 holds, even if the drive states a longer
    // page.
    std::memcpy(reply + h, page.data(), std::min<size_t>(pageLength, page.size()));
    // The stated page length leaves out the page's own two leading bytes: with a header of 8 and a
    // length of 50, 60 bytes go out.
    return ModeSelect10(d, reply, static_cast<uint16_t>(h + pageLength + 2));
}

uint32_t SessionCount(TSCSIDevice& d)
{
    if (ReadDiscState(d, reinterpret_cast<uint8_t*>(&d.DiscInformation), sizeof d.DiscInformation)) {
        const uint32_t sessions = d.DiscInformation.Sessions;
        // Bits 2 and 3 give the state of the last session, 0 meaning empty. Such a session is not
        // counted: a blank disc reporting one session gives 0, and one finished session followed
        // by an empty one gives 1.
        const bool lastEmpty = ((d.DiscInformation.info >> 2) & 3) == 0;
        return lastEmpty && sessions > 0 ? sessions - 1 : sessions;
    }
    return GetMediumType(d) == mtDVDRAM ? 1 : 0;
}

// Returns 0 when the disc state cannot be read, so a caller that adds one then asks for track 1.
uint32_t LastTrackOfLastSession(TSCSIDevice& d)
{
    if (!ReadDiscState(d, reinterpret_cast<uint8_t*>(&d.DiscInformation), sizeof d.DiscInformation))
        return 0;
    return d.DiscInformation.LastTrackOfLastSession;
}

uint32_t FormattedCapacity(TSCSIDevice& d)
{
    if (!ReadFormatCapacities(d))
        return 0;
    const uint8_t* list = d.tmpBuffer.data() + 4; // after the list header
    // The first descriptor is the current or maximum capacity; the loop checks the next four for a
    // full format (type 0) with 2048-byte blocks and takes the first that fits.
    for (size_t at = 8; at <= 32; at += 8) {
        const uint8_t* descriptor = list + at;
        if (descriptor[4] == 0 && Bytes::GetBE24(descriptor + 5) == 2048)
            return Bytes::GetBE32(descriptor);
    }
    return Bytes::GetBE32(list); // the current/maximum capacity
}

// Looks through sectors 16 to 31 for a volume descriptor and returns its volume size in blocks.
// Without one the result is 0, so callers that subtract it treat the whole disc as free.
uint32_t ISOVolumeSize(TSCSIDevice& d)
{
    SetWriteParameters(d, d.TestWrite, d.BurnProof, GetMediumType(d), false);
    std::vector<uint8_t> sector(2048);
    for (uint8_t wanted : {2, 1}) // a supplementary descriptor first, then the primary
        for (uint32_t lba = 16; lba <= 31; ++lba) {
            // Wipes the previous sector, so its contents cannot be mistaken for a descriptor at
            // this address.
            std::fill(sector.begin(), sector.end(), 0xFF);
            if (!Read10(d, lba, 1, sector.data()))
                continue;
            // The size is stored in both byte orders; the little-endian copy is at byte 80.
            if (sector[0] == wanted && std::memcmp(sector.data() + 1, "CD001", 5) == 0)
                return Bytes::GetLE32(sector.data() + 80);
        }
    return 0;
}

bool Writable(TSCSIDevice& d)
{
    const TMedium medium = GetMediumType(d);
    // These media can be overwritten in place, so their disc state does not matter.
    if (medium == mtDVDRAM || medium == mtDVDRWRO || medium == mtDVDPLUSRW || medium == mtBDRE)
        return true;
    if (ReadDiscState(d, reinterpret_cast<uint8_t*>(&d.DiscInformation), sizeof d.DiscInformation)) {
        const uint8_t status = d.DiscInformation.info & kDiscStatusMask;
        // 0 is an empty disc and 1 one that can be appended to; 2 is complete. For 3, or when the
        // state cannot be read, the track information below decides.
        if (status <= 1)
            return true;
        if (status == 2)
            return false;
    }
    SetWriteParameters(d, d.TestWrite, d.BurnProof, medium, false);
    const bool read =
        ReadTrackInformation(d, 255) || ReadTrackInformation(d, static_cast<uint8_t>(LastTrackOfLastSession(d) + 1));
    return read && d.TrackInformation.FreeBlocks != 0;
}

uint32_t FreeBlocksOnDisc(TSCSIDevice& d)
{
    if (!Writable(d))
        return 0;
    const TMedium medium = GetMediumType(d);
    SetWriteParameters(d, false, false, medium, false);
    const bool read = ReadDiscState(d, reinterpret_cast<uint8_t*>(&d.DiscInformation), sizeof d.DiscInformation) &&
                      ReadTrackInformation(d, d.DiscInformation.LastTrackOfLastSession);
    if (!read) {
        // Both media can still be measured by capacity less the volume on them: 2295104 formatted
        // blocks with a volume of 300000 leave 1995104.
        if (medium == mtDVDRAM || medium == mtDVDPLUSRW)
            return ClampedDifference(FormattedCapacity(d), ISOVolumeSize(d));
        return 0;
    }
    const uint32_t trackSize = d.TrackInformation.TrackSize;
    if (trackSize == kNoTrackSize)
        return 0;
    switch (medium) {
    case mtDVDRAM:
    case mtDVDPLUSRW:
    // On these media the track spans the whole writable area, used or not, so the existing volume
    // is taken off its size.
    case mtBDRE: return ClampedDifference(trackSize, ISOVolumeSize(d));
    case mtDVDRWRO: return ClampedDifference(FormattedCapacity(d), trackSize);
    default: return std::max(d.TrackInformation.FreeBlocks, trackSize);
    }
}

uint32_t TotalBlocksOnDisc(TSCSIDevice& d)
{
    SetWriteParameters(d, false, false, GetMediumType(d), false);
    const bool read = ReadDiscState(d, reinterpret_cast<uint8_t*>(&d.DiscInformation), sizeof d.DiscInformation) &&
                      ReadTrackInformation(d, d.DiscInformation.LastTrackOfLastSession);
    if (!read)
        return FormattedCapacity(d);
    const TTrackInformation& t = d.TrackInformation;
    // Without fixed packets the total is where the last track ends: a start of 1000 and a size of
    // 5000 give 6000. With them the formatted capacity is used instead.
    if (!(t.info2 & kFixedPacketBit))
        return t.TrackSize + t.TrackStartAddress;
    return t.TrackSize == kNoTrackSize ? 0 : FormattedCapacity(d);
}

// Each speed is given as an amount per 1000 ms, so the kB/s figures of the capabilities page go in
// unchanged, for example 11080 for 8x DVD. The range runs from block 0 to endLba.
bool SetStreamingPerformance(TSCSIDevice& d, uint32_t endLba, uint32_t readSize, uint32_t writeSize)
{
    uint8_t* descriptor = d.tmpBuffer.data();
    std::memset(descriptor, 0, 28);
    Bytes::PutBE32(descriptor + 4, 0);
    Bytes::PutBE32(descriptor + 8, endLba);
    Bytes::PutBE32(descriptor + 12, readSize);
    Bytes::PutBE32(descriptor + 16, 1000);
    Bytes::PutBE32(descriptor + 20, writeSize);
    Bytes::PutBE32(descriptor + 24, 1000);
    return SetStreaming(d, descriptor, 28);
}

bool SendDVDRTimestamp(TSCSIDevice& d, std::chrono::system_clock::time_point when)
{
    uint8_t data[22] = {};
    // The length field does not count its own two bytes, hence 20 for a structure of 22.
    Bytes::PutBE16(data, 20);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char digits[64];
    // The remainder keeps the year to four digits, so the text is always 14 characters and fills
    // bytes 8 to 21 exactly.
    std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d", (utc.tm_year + 1900) % 10000, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    std::memcpy(data + 8, digits, 14);
    return SendDVDStructure(d, 0x0F, data, sizeof data);
}

namespace {

// A speed of the capabilities page, read afresh from the drive.
uint16_t FreshSpeed(TSCSIDevice& d, uint16_t TModePage2A::*speed)
{
    // The result is not needed: the page is cleared first, so a drive that does not answer gives a
    // speed of 0. Each call sends the full set of capability commands and overwrites tmpBuffer.
    ReadCapabilities(d);
    return d.ModePage2A.*speed;
}

} // namespace

uint16_t DeviceMaxReadSpeed(TSCSIDevice& d)
{
    return FreshSpeed(d, &TModePage2A::DeviceMaxReadSpeed);
}

uint16_t DeviceMaxWriteSpeed(TSCSIDevice& d)
{
    return FreshSpeed(d, &TModePage2A::DeviceMaxWriteSpeed);
}

uint16_t CurrentReadSpeed(TSCSIDevice& d)
{
    return FreshSpeed(d, &TModePage2A::CurReadSpeed);
}

uint16_t CurrentWriteSpeed(TSCSIDevice& d)
{
    return FreshSpeed(d, &TModePage2A::CurWriteSpeed);
}

// Comes from the second page ReadCapabilities fetches, so it can differ from DeviceMaxWriteSpeed,
// which comes from the first.
uint16_t MaximumWriteSpeed(TSCSIDevice& d)
{
    return FreshSpeed(d, &TModePage2A::MaxWriteSpeed);
}

// Works from the stored figures without asking the drive; once a burn has reset them to zero, the
// answer is 0.
uint32_t FreeBufferBytes(const TSCSIDevice& d)
{
    return ClampedDifference(d.DeviceBufferSize, d.DeviceBufferPosition);
}

} // namespace Multidrive
