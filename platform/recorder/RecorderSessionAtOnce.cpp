// Whole CD sessions: SEND CUE SHEET with session-at-once writes, and raw
// disc-at-once writes whose layout is read from the written Q sub-channel.
// CD-Text packs sent in the lead-in's R-W data are kept for READ TOC.
#include "discformat/CdSectorCoder.h"
#include "platform/recorder/CdSector.h"
#include "platform/recorder/RecorderCore.h"
#include "platform/recorder/RecorderSense.h"
#include "discformat/ByteFields.h"
#include "platform/recorder/SubChannel.h"

#include <algorithm>
#include <cstring>

namespace Platform {

using namespace Sense;

namespace {

// Cannot be a real block size, so it can mark a main data form that the table in MainBytes does
// not list.
constexpr uint32_t kInvalidForm = 0xFFFFFFFFu;

bool IsDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

// Bytes the host sends per sector for a main data form (0: generated).
uint32_t MainBytes(uint8_t form)
{
    // The top two bits describe the sub-channel and are masked off: 0x50 looks up the same entry
    // as 0x10 and gives 2048.
    switch (form & 0x3F) {
    case 0x00:
    case 0x11:
    case 0x13:
    case 0x21:
    case 0x23:
    case 0x31:
    case 0x33: return 2352;
    case 0x10: return 2048;
    case 0x12:
    case 0x20:
    case 0x22:
    case 0x30:
    case 0x32: return 2336;
    case 0x01:
    case 0x14:
    case 0x24:
    case 0x34: return 0;
    default: return kInvalidForm;
    }
}
uint32_t SubBytes(uint8_t form)
{
    // Either of the top two bits adds 96 bytes, so form 0x50 takes 2048 + 96 = 2144 bytes per
    // sector from the host.
    return (form >> 6) ? 96 : 0;
}
uint32_t BlockBytes(uint8_t form)
{
    return MainBytes(form) + SubBytes(form);
}
// Both parts must be empty: form 0x41 has generated main data but still needs 96 sub-channel
// bytes, so the host has to send it.
bool Generated(uint8_t form)
{
    return MainBytes(form) == 0 && SubBytes(form) == 0;
}

uint8_t DataModeOf(uint8_t form)
{
    return (form & 0x3F) >= 0x12 ? 2 : 1;
}

// Builds the 2352-byte sector for one cue form. The input may be null only for the forms whose
// MainBytes is 0, because those cases build the sector from zeros and do not read it.
void Encode(uint8_t form, int32_t lba, const uint8_t* in, uint8_t* raw)
{
    static const uint8_t kZero[CdSector::kMode2Bytes] = {};
    switch (form & 0x3F) {
    case 0x01: std::memset(raw, 0, CdSector::kRawBytes); break;
    case 0x10: CdSector::BuildMode1(lba, in, raw); break;
    case 0x14: CdSector::BuildMode1(lba, kZero, raw); break;
    case 0x12:
    case 0x22:
    case 0x30:
    case 0x32: CdSector::BuildMode2Formless(lba, in, raw); break;
    case 0x20: CdSector::BuildMode2Xa(lba, in, raw); break;
    case 0x24:
    case 0x34: {
        // An empty form 2 sector: the four-byte sub-header is stored twice, and 0x20 in bytes 2
        // and 6 is the form 2 bit of its submode byte.
        uint8_t form2[CdSector::kMode2Bytes] = {0, 0, 0x20, 0, 0, 0, 0x20, 0};
        CdSector::BuildMode2Formless(lba, form2, raw);
        break;
    }
    default: std::memcpy(raw, in, CdSector::kRawBytes); break;
    }
}

// Returns the last segment starting at or before the address, or null when the address lies before
// the first one. It relies on segments being in ascending order and knows nothing of the lead-out,
// so callers bound the address themselves.
const CueSegment* SegmentAt(const CuePlan& plan, int32_t lba)
{
    const CueSegment* found = nullptr;
    for (const auto& s : plan.segments)
        if (s.start <= lba)
            found = &s;
    return found;
}

} // namespace

// Adds the packs found in one sector's sub-channel to the flat list of 18-byte packs. The lead-in
// repeats its packs over and over, so a pack already held is skipped and the first copy stays.
void RecorderCore::CollectCdText(const uint8_t* packedRw)
{
    for (auto& pack : SubChannel::CdTextPacks(packedRw)) {
        bool seen = false;
        // A pack is identified by its sequence number in byte 2 and its block number in bits 4 to
        // 6 of byte 3. Sequence numbers restart in each language block, so comparing byte 2 alone
        // would drop packs of later blocks.
        for (size_t i = 0; i + 18 <= m_cue.cdText.size(); i += 18)
            if (m_cue.cdText[i + 2] == pack[2] && (m_cue.cdText[i + 3] & 0x70) == (pack[3] & 0x70))
                seen = true;
        if (!seen)
            m_cue.cdText.insert(m_cue.cdText.end(), pack.begin(), pack.end());
    }
}

// Parses the sheet into a local plan and moves it into m_cue only after the last check, so a
// rejected sheet leaves an earlier plan as it was. WriteSessionAtOnce then follows that plan.
void RecorderCore::SendCueSheet(CommandContext& c)
{
    if (m_disc.Traits().family != MediumFamily::Cd || !DriveWrites(m_disc.kind)) {
        c.Fail(kIncompatibleWrite);
        return;
    }
    if (WriteParamsPage::WriteTypeOf(m_page05.data()) != WriteParamsPage::SessionAtOnce || !m_disc.InvisibleTrack() ||
        m_disc.InvisibleTrack()->recorded > 0) {
        c.Fail(kSequenceError);
        return;
    }
    const uint32_t length = Bytes::GetBE24(c.cdb + 6);
    if (length == 0 || length % 8 != 0) {
        c.Fail(kInvalidField);
        return;
    }
    if (c.direction != DataDirection::Out || c.dataLength < length) {
        c.Fail(kParameterLength);
        return;
    }
    CuePlan plan;
    bool leadOut = false;
    std::string mcn;
    // An entry is eight bytes: control and ADR, track, index, data form, one byte not read here,
    // then minute, second and frame. ADR 2 and 3 entries use the later bytes for text instead.
    for (uint32_t at = 0; at < length; at += 8) {
        const uint8_t* e = c.data + at;
        const uint8_t adr = e[0] & 0x0F;
        if (adr == 2) {
            // A catalogue number is digits; zero bytes pad its last entry.
            for (int i = 1; i <= 7; ++i) {
                if (e[i] && !IsDigit(e[i])) {
                    c.Fail(kInvalidParameter);
                    return;
                }
                if (e[i])
                    mcn += static_cast<char>(e[i]);
            }
        } else if (adr == 3) {
            for (int i = 2; i < 8; ++i)
                if (!IsDigit(e[i]) && !(e[i] >= 'A' && e[i] <= 'Z')) {
                    c.Fail(kInvalidParameter);
                    return;
                }
            // An ISRC has 12 characters and one entry carries six, so two entries make a code. A
            // new code starts when the track changes or the previous one is full.
            if (plan.isrc.empty() || plan.isrc.back().first != e[1] || plan.isrc.back().second.size() >= 12)
                plan.isrc.push_back({e[1], {}});
            plan.isrc.back().second.append(reinterpret_cast<const char*>(e + 2), 6);
        } else if (adr == 1) {
            const int32_t lba = MSF(e[5], e[6], e[7]).ToLba();
            if (BlockBytes(e[3]) >= kInvalidForm) {
                c.Fail(kInvalidParameter);
                return;
            }
            if (e[1] == 0) {
                plan.leadInForm = e[3];
            } else if (e[1] == DiscAddress::kLeadOutTrack) {
                plan.leadOut = lba;
                leadOut = true;
            } else if (e[1] >= 1 && e[1] <= 99) {
                // Starts must rise strictly and track numbers may not fall. SegmentAt and the
                // track sizes worked out in FinishCueSession depend on this order.
                if (!plan.segments.empty() &&
                    (lba <= plan.segments.back().start || e[1] < plan.segments.back().track)) {
                    c.Fail(kInvalidParameter);
                    return;
                }
                plan.segments.push_back({lba, e[1], e[2], static_cast<uint8_t>(e[0] >> 4), e[3]});
            } else {
                c.Fail(kInvalidParameter);
                return;
            }
        } else {
            c.Fail(kInvalidParameter);
            return;
        }
    }
    const int32_t sessionStart = static_cast<int32_t>(m_disc.NextTrackStart());
    auto firstData =
        std::find_if(plan.segments.begin(), plan.segments.end(), [](const CueSegment& s) { return s.index == 1; });
    // The first index 1 must fall exactly where the disc expects the next track. A pause may come
    // before it: with a session start of 0, the first segment can begin at -150 while its index 1
    // is at 0.
    if (!leadOut || plan.segments.empty() || firstData == plan.segments.end() || firstData->start != sessionStart ||
        plan.leadOut <= plan.segments.back().start || plan.leadOut > static_cast<int32_t>(m_disc.capacity)) {
        c.Fail(kInvalidParameter);
        return;
    }
    // Two entries supply up to 14 bytes, and the zero pad is dropped to leave 13 digits. Any other
    // length is ignored without failing the sheet.
    if (mcn.size() == 13)
        plan.mcn = mcn;
    // Writing is expected from the first segment, so a pause before index 1 counts as part of the
    // session.
    plan.next = plan.segments.front().start;
    plan.active = true;
    plan.simulated = (m_page05[WriteParamsPage::kWriteTypeByte] & WriteParamsPage::kTestWrite) != 0;
    m_cue = std::move(plan);
}

// Takes the next run of sectors of a cue sheet session. The host must write in order but may leave
// out sectors whose form is generated; these are filled in here. When nothing but generated
// sectors remains before the lead-out, the session is finished within this same command.
void RecorderCore::WriteSessionAtOnce(CommandContext& c, int32_t lba, uint32_t count)
{
    if (!m_cue.active || m_cue.raw) {
        c.Fail(kSequenceError);
        return;
    }
    const int32_t first = m_cue.segments.front().start;
    if (lba < first) { // lead-in data: only its CD-Text matters
        const uint32_t block = BlockBytes(m_cue.leadInForm);
        // A lead-in form without host data leaves nothing to send, and one write may not run from
        // the lead-in into the first segment.
        if (block == 0 || int64_t(lba) + count > first) {
            c.Fail(kInvalidWriteAddress);
            return;
        }
        if (c.direction != DataDirection::Out || c.dataLength < uint64_t(block) * count) {
            c.Fail(kInvalidField);
            return;
        }
        // The sub-channel follows the main data in each block, hence the MainBytes offset. Lead-in
        // writes leave m_cue.next alone, so they do not affect the order check for the program
        // area.
        if (SubBytes(m_cue.leadInForm))
            for (uint32_t i = 0; i < count; ++i)
                CollectCdText(c.data + uint64_t(i) * block + MainBytes(m_cue.leadInForm));
        return;
    }
    // Sectors the drive generates need no data from the host.
    int32_t at = m_cue.next;
    // Stops at the first sector the host must supply. If lba lies beyond it, or before m_cue.next,
    // the two addresses differ and the write is refused.
    while (at < lba && Generated(SegmentAt(m_cue, at)->dataForm))
        ++at;
    if (lba != at || int64_t(lba) + count > m_cue.leadOut) {
        c.Fail(int64_t(lba) + count > m_cue.leadOut ? kOutOfRange : kInvalidWriteAddress);
        return;
    }
    // Forms can change inside one write, so the size is summed sector by sector. The lead-out
    // check above bounds this loop and keeps the address arithmetic within 32 bits.
    uint64_t need = 0;
    for (uint32_t i = 0; i < count; ++i)
        need += BlockBytes(SegmentAt(m_cue, lba + int32_t(i))->dataForm);
    if (c.direction != DataDirection::Out || c.dataLength < need) {
        c.Fail(kInvalidField);
        return;
    }
    AcceptIntoBuffer(need);
    // Encodes and stores sectors one at a time. With null data the range must hold generated forms
    // only, which the scans with Generated ensure.
    auto fill = [&](int32_t from, int32_t to, const uint8_t* data) {
        std::vector<uint8_t> raw(CdSector::kRawBytes);
        uint64_t used = 0;
        for (int32_t s = from; s < to; ++s) {
            const uint8_t form = SegmentAt(m_cue, s)->dataForm;
            Encode(form, s, data ? data + used : nullptr, raw.data());
            // Steps over the sub-channel bytes as well, though Encode uses only the main data.
            if (data)
                used += BlockBytes(form);
            // Sectors before address 0 belong to the first pause and have no place in the store,
            // whose addresses are unsigned.
            if (s >= 0 && !m_cue.simulated && !m_store.Write(static_cast<uint32_t>(s), 1, raw.data()))
                return false;
        }
        return true;
    };
    // The skipped generated sectors go first, then the host's data. m_cue.next moves only after
    // both succeed, so a failed write can be repeated at the same address.
    if (!fill(m_cue.next, lba, nullptr) || !fill(lba, lba + int32_t(count), c.data)) {
        c.Fail(kWriteError);
        return;
    }
    ++m_writeCommands;
    m_blocksWritten += count;
    m_cue.next = lba + int32_t(count);
    // Looks ahead for a generated ending. Suppose the next sector is 1000 and the lead-out 1150:
    // if 1000 to 1149 are all generated, no further write is needed and the session ends now.
    int32_t tail = m_cue.next;
    while (tail < m_cue.leadOut && Generated(SegmentAt(m_cue, tail)->dataForm))
        ++tail;
    if (tail == m_cue.leadOut) {
        fill(m_cue.next, tail, nullptr);
        m_cue.next = tail;
        SenseTriple error;
        if (m_cue.simulated)
            m_cue = CuePlan(); // a simulated session leaves the disc blank
        else if (!FinishCueSession(error))
            c.Fail(error);
    }
}

// Handles raw writes that bring their own lead-in and sub-channel. The layout is not known
// beforehand: segments, lead-out and ISRCs are gathered sector by sector from Q, and
// FinishCueSession turns them into tracks when SynchronizeCache ends the write.
void RecorderCore::WriteRaw(CommandContext& c, int32_t lba, uint32_t count)
{
    const uint8_t blockType = m_page05[WriteParamsPage::kDataBlockTypeByte] & WriteParamsPage::kDataBlockTypeMask;
    const uint32_t block = CdBlockLength(blockType);
    // The first raw write opens the plan at whatever address the host chose, normally inside the
    // lead-in. INT32_MAX stands for a lead-out that Q has not shown yet.
    if (!m_cue.active) {
        if (!m_disc.InvisibleTrack() || m_disc.InvisibleTrack()->recorded > 0) {
            c.Fail(kInvalidWriteAddress);
            return;
        }
        m_cue = CuePlan();
        m_cue.active = true;
        m_cue.raw = true;
        m_cue.next = lba;
        m_cue.leadOut = INT32_MAX;
        m_cue.simulated = (m_page05[WriteParamsPage::kWriteTypeByte] & WriteParamsPage::kTestWrite) != 0;
    }
    if (!m_cue.raw || lba != m_cue.next) {
        c.Fail(m_cue.raw ? kInvalidWriteAddress : kSequenceError);
        return;
    }
    if (c.direction != DataDirection::Out || c.dataLength < uint64_t(block) * count) {
        c.Fail(kInvalidField);
        return;
    }
    const int32_t sessionStart = static_cast<int32_t>(m_disc.NextTrackStart());
    // Leaves 6750 blocks beyond the capacity so that the host can send lead-out sectors; once the
    // lead-out is known, the loop passes over them without storing.
    if (int64_t(lba) + count > int64_t(m_disc.capacity) + 6750) {
        c.Fail(kOutOfRange);
        return;
    }
    AcceptIntoBuffer(uint64_t(block) * count);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t at = lba + int32_t(i);
        uint8_t sector[2448];
        std::memcpy(sector, c.data + uint64_t(i) * block, std::min<uint32_t>(block, sizeof sector));
        uint8_t q[12] = {};
        bool haveQ = false;
        if (blockType == 1) {
            // Type 1 appends 16 bytes to the 2352 of main data, and the Q frame is the first 12 of
            // them.
            std::memcpy(q, sector + 2352, 12);
            haveQ = true;
        } else if (blockType >= 2) {
            // Here Q is spread over the 96 sub-channel bytes, one bit in each, which gives 96 bits
            // or 12 bytes.
            SubChannel::QFromPw(sector + 2352, q);
            haveQ = true;
        }
        if (haveQ)
            CollectRawQ(q, at < sessionStart, at);
        // Everything before the session start, including the first pause, is read for its
        // sub-channel only and becomes neither a segment nor a stored sector.
        if (at < sessionStart) {
            // R-W symbols sit in the low six bits of each sub-channel byte
            // in both the packed and the raw form.
            if (blockType == 2 || blockType == 3)
                CollectCdText(sector + 2352);
            continue;
        }
        if (at >= m_cue.leadOut)
            continue;
        const bool position = haveQ && (q[0] & 0x0F) == 1;
        // The lead-out may have begun a few sectors earlier, on frames without a position, so its
        // start is worked out rather than taken from this sector.
        if (position && q[1] == DiscAddress::kLeadOutTrack) {
            m_cue.leadOut = RawIndexStart(q, at);
            PlaceRawIsrcs(m_cue.leadOut, DiscAddress::kLeadOutTrack);
            continue;
        }
        const uint8_t control = haveQ ? q[0] >> 4
                                      : (m_page05[WriteParamsPage::kTrackModeByte] &
                                         WriteParamsPage::kTrackModeMask); // every Q frame carries it
        // Without a position, track 1 index 1 is assumed. This matters only for the sector that
        // opens the first segment, since later segments need a position frame.
        const uint8_t track = position ? DiscAddress::FromBcd(q[1]) : 1;
        const uint8_t index = position ? DiscAddress::FromBcd(q[2]) : 1;
        // Raw data sectors arrive scrambled, as the drive lays them down.
        if (control & 4)
            DiscFormat::ApplyScrambler(sector);
        // Byte 15 is the sector's mode and is readable only after descrambling. Form 0x13 makes
        // DataModeOf report mode 2 and 0x11 mode 1.
        const uint8_t form = (control & 4) ? (sector[15] == 2 ? 0x13 : 0x11) : 0x00;
        if (m_cue.segments.empty()) {
            m_cue.segments.push_back({at, track, index, control, form});
        } else if (position && (m_cue.segments.back().track != track || m_cue.segments.back().index != index)) {
            const int32_t start = RawIndexStart(q, at);
            // Must run before the segment list changes, because PlaceRawIsrcs takes the last
            // segment's track as the one now ending.
            PlaceRawIsrcs(start, track);
            // A run without positions that opened the write belongs wholly
            // to the first index shown.
            if (start == m_cue.segments.back().start)
                m_cue.segments.back() = {start, track, index, control, form};
            else
                m_cue.segments.push_back({start, track, index, control, form});
        } else if (position) {
            PlaceRawIsrcs(at, track);
        }
        // Remembers where the current run of frames without a position began. It is cleared only
        // after RawIndexStart has had the chance to use it.
        if (position)
            m_cue.unplacedFrom.reset();
        else if (haveQ && !m_cue.unplacedFrom)
            m_cue.unplacedFrom = at;
        if (m_cue.simulated)
            continue;
        if (!m_store.Write(static_cast<uint32_t>(at), 1, sector)) {
            c.Fail(kWriteError);
            return;
        }
        // Q is kept for the blocks the disc has, as its state file takes it.
        if (haveQ && at >= 0 && static_cast<uint32_t>(at) < std::min(m_disc.capacity, kMaxRawQBlocks)) {
            std::vector<std::array<uint8_t, 12>>& kept = m_disc.rawQ;
            // The list is indexed by block address; blocks passed over get all-zero frames.
            if (kept.size() <= static_cast<size_t>(at))
                kept.resize(static_cast<size_t>(at) + 1);
            std::memcpy(kept[static_cast<size_t>(at)].data(), q, 12);
        }
    }
    ++m_writeCommands;
    m_blocksWritten += count;
    m_cue.next = lba + int32_t(count);
}

// Sorts one Q frame by its ADR: catalogue number, ISRC or lead-in TOC point. Frames whose checksum
// does not match the last two bytes are dropped, so a damaged frame cannot alter the plan.
void RecorderCore::CollectRawQ(const uint8_t q[12], bool leadIn, int32_t lba)
{
    if (SubChannel::Crc(q, 10) != Bytes::GetBE16(q + 10))
        return;
    const uint8_t adr = q[0] & 0x0F;
    if (adr == 2) {
        std::string mcn;
        // Digits are packed two to a byte, high nibble first: digit 0 is the upper half of q[1]
        // and digit 12 the upper half of q[7].
        for (int i = 0; i < 13; ++i)
            mcn += static_cast<char>('0' + ((q[1 + i / 2] >> (i % 2 ? 0 : 4)) & 0x0F));
        m_cue.mcn = mcn;
    } else if (adr == 3 && !leadIn) {
        // Five 6-bit characters, then seven BCD digits.
        std::string isrc;
        const uint32_t packed = Bytes::GetBE32(q + 1);
        // The shifts run 26, 20, 14, 8, 2, leaving the two lowest bits unused. Adding '0' restores
        // the letter: 0x11 becomes 0x41, which is 'A'.
        for (int i = 0; i < 5; ++i)
            isrc += static_cast<char>('0' + ((packed >> (26 - 6 * i)) & 0x3F));
        for (int i = 0; i < 7; ++i)
            isrc += static_cast<char>('0' + ((q[5 + i / 2] >> (i % 2 ? 0 : 4)) & 0x0F));
        // The track is known once the next position frame is.
        if (lba >= 0)
            m_cue.unplacedIsrc.push_back({lba, isrc});
    } else if (leadIn && (adr == 1 || adr == 5) && q[1] == 0) {
        // The lead-in repeats its table, so a point is kept once for each pair of control/ADR byte
        // and point number. The limit below bounds the list whatever the host sends.
        for (const auto& point : m_cue.leadInToc)
            if (point[0] == q[0] && point[2] == q[2])
                return;
        if (m_cue.leadInToc.size() >= kMaxLeadInPoints)
            return;
        std::array<uint8_t, 10> point{};
        std::memcpy(point.data(), q, 10);
        point[3] = point[4] = point[5] = 0; // the running time changes from frame to frame
        // In ADR 5 frames these bytes are data, not running time, so they are put back.
        if (adr == 5)
            std::memcpy(point.data() + 3, q + 3, 4);
        m_cue.leadInToc.push_back(point);
    }
}

// Finds where the index shown by the position frame at this address really began. Example: frames
// without a position from 1000, then index 1 at 1003 with relative time 00:00:02, gives 1003 - 2 =
// 1001.
int32_t RecorderCore::RawIndexStart(const uint8_t q[12], int32_t at) const
{
    if (!m_cue.unplacedFrom)
        return at;
    const int32_t earliest = *m_cue.unplacedFrom;
    // Index 1 counts its relative time from 0 at its first sector; the
    // lead-out's start is the lead-in's A2 point. A pause, later indexes
    // and a lead-out without a TOC tell nothing: the first frame without
    // a position opens them.
    int32_t start = earliest;
    if (q[1] == DiscAddress::kLeadOutTrack) {
        for (const auto& point : m_cue.leadInToc)
            if ((point[0] & 0x0F) == 1 && point[2] == 0xA2)
                start =
                    MSF(DiscAddress::FromBcd(point[7]), DiscAddress::FromBcd(point[8]), DiscAddress::FromBcd(point[9]))
                        .ToLba();
    } else if (q[2] == 1) {
        start = at - (DiscAddress::FromBcd(q[3]) * DiscAddress::kFramesPerMinute +
                      DiscAddress::FromBcd(q[4]) * DiscAddress::kFramesPerSecond + DiscAddress::FromBcd(q[5]));
    }
    // Keeps the start within the run without positions, so a wrong time in Q cannot move it into
    // sectors that already belong to the previous segment.
    return std::clamp(start, earliest, at);
}

// ISRC frames name no track, so each waits with its address until the next boundary is known.
// Those before nextStart go to the current track, the rest to the next one.
void RecorderCore::PlaceRawIsrcs(int32_t nextStart, uint8_t nextTrack)
{
    const uint8_t current = m_cue.segments.empty() ? nextTrack : m_cue.segments.back().track;
    for (const auto& [lba, isrc] : m_cue.unplacedIsrc)
        KeepIsrc(lba >= nextStart ? nextTrack : current, isrc);
    m_cue.unplacedIsrc.clear();
}

void RecorderCore::KeepIsrc(uint8_t track, const std::string& isrc)
{
    // The code repeats throughout a track and the first one is kept. The range also drops codes
    // assigned to the lead-out.
    if (track >= 1 && track <= 99 && (m_cue.isrc.empty() || m_cue.isrc.back().first != track))
        m_cue.isrc.push_back({track, isrc});
}

// Turns the collected plan into track records and has the disc record them as one session. The
// plan is consumed even on failure, so the host has to start the session again.
bool RecorderCore::FinishCueSession(SenseTriple& error)
{
    // No further position will come, so the remaining codes belong to the last track. This must
    // happen before m_cue is moved away.
    if (m_cue.raw && !m_cue.segments.empty())
        PlaceRawIsrcs(INT32_MAX, m_cue.segments.back().track);
    CuePlan plan = std::move(m_cue);
    m_cue = CuePlan();
    // Q showed no lead-out, so the session ends after the last sector written.
    if (plan.raw && plan.leadOut == INT32_MAX)
        plan.leadOut = plan.next;
    struct Building {
        TrackRecord track;
        int32_t first; // pregap start, or index 1 when there is none
        bool indexOne;
    };
    std::vector<Building> building;
    for (const CueSegment& s : plan.segments) {
        if (building.empty() || building.back().track.number != s.track) {
            Building b{};
            b.track.number = s.track;
            b.track.control = s.control;
            b.track.dataMode = DataModeOf(s.dataForm);
            b.first = s.start;
            building.push_back(b);
        }
        Building& b = building.back();
        // Index 1 sets the track's start, control and data mode, replacing what a pause segment
        // gave. Later indexes change nothing.
        if (s.index == 1 && !b.indexOne) {
            b.indexOne = true;
            b.track.start = static_cast<uint32_t>(std::max(s.start, 0));
            b.track.control = s.control;
            b.track.dataMode = DataModeOf(s.dataForm);
        }
    }
    std::vector<TrackRecord> tracks;
    for (size_t i = 0; i < building.size(); ++i) {
        const Building& b = building[i];
        const int32_t start = static_cast<int32_t>(b.track.start);
        // A track ends where the next one's pause begins. With track 2 at index 0 = 1000 and index
        // 1 = 1150 and the lead-out at 2000, track 1 ends at 1000, and track 2 gets pregap 150 and
        // size 850.
        const int32_t end = i + 1 < building.size() ? building[i + 1].first : plan.leadOut;
        if (!b.indexOne || end <= start) {
            error = kInvalidParameter;
            return false;
        }
        TrackRecord t = b.track;
        t.pregap = static_cast<uint32_t>(start - b.first);
        t.size = static_cast<uint32_t>(end - start);
        // Codes of fewer than 12 characters, such as one from a single cue entry, are left out.
        for (const auto& [number, isrc] : plan.isrc)
            if (number == b.track.number && isrc.size() == 12)
                t.isrc = isrc;
        tracks.push_back(t);
    }
    if (tracks.empty()) {
        error = kSequenceError;
        return false;
    }
    const bool allowNext = (m_page05[WriteParamsPage::kTrackModeByte] & WriteParamsPage::kMultiSessionMask) ==
                           WriteParamsPage::kMultiSessionOpen;
    // Catalogue number, CD-Text and TOC points are copied only after the disc accepts the session,
    // so a refusal leaves them unchanged.
    if (!m_disc.RecordSession(std::move(tracks), allowNext, error))
        return false;
    if (!plan.mcn.empty())
        m_disc.mcn = plan.mcn;
    if (!plan.cdText.empty())
        m_disc.cdText = plan.cdText;
    if (!plan.leadInToc.empty()) {
        const uint16_t session = m_disc.SessionCount();
        // Keeps one set of points for a session number, replacing any set left under the same
        // number.
        std::erase_if(m_disc.leadInToc, [&](const auto& toc) { return toc.first == session; });
        m_disc.leadInToc.push_back({session, std::move(plan.leadInToc)});
    }
    PersistQuietly();
    return true;
}

} // namespace Platform
