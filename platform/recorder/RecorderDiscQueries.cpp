// Disc queries: READ DISC INFORMATION, READ TRACK INFORMATION, READ
// TOC/PMA/ATIP, READ CAPACITY, READ FORMAT CAPACITIES, READ DISC STRUCTURE
// and READ SUB-CHANNEL.
#include "discformat/DiscAddress.h"
#include "platform/recorder/CdSector.h"
#include "platform/recorder/RecorderCore.h"
#include "platform/recorder/RecorderSense.h"
#include "discformat/ByteFields.h"

#include <algorithm>
#include <cstring>

namespace Platform {

using namespace Sense;

namespace {

constexpr uint8_t kAtipLeadIn[3] = {97, 26, 66}; // identifies the maker in the ATIP

// Writes four bytes at `at`: a big-endian block address, or a zero byte followed by minute, second
// and frame. In the second form block 0 reads 00:02:00.
void PutAddress(uint8_t* at, int32_t lba, bool msf)
{
    if (!msf) {
        Bytes::PutBE32(at, static_cast<uint32_t>(lba));
        return;
    }
    at[0] = 0;
    MSF::FromLba(lba).Store(at + 1);
}

// `tracks` is never empty in a result of TocOf, because an entry is created only when a track is
// about to go in. The TOC formats rely on this when they take front() and back() unchecked.
struct TocSession {
    uint16_t number;
    std::vector<TrackRecord> tracks;
    uint32_t leadOut;
};

// Tracks a reader sees in the table of contents, grouped by session.
std::vector<TocSession> TocOf(const Disc& disc)
{
    std::vector<TocSession> out;
    if (disc.Overwritable()) {
        // An overwritable disc shows one track: its whole capacity once formatted, otherwise just
        // the written extent. With nothing written the list stays empty, and the TOC formats that
        // need a session fail.
        const uint32_t size = disc.formatted ? disc.capacity : disc.extent;
        if (size == 0)
            return out;
        TrackRecord t;
        t.number = 1;
        t.session = 1;
        t.size = size;
        out.push_back({1, {t}, size});
        return out;
    }
    const bool cd = disc.Traits().family == MediumFamily::Cd;
    for (const auto& t : disc.tracks) {
        // A closed track in a session still open is visible on DVD and BD but not on CD, where the
        // table of contents appears only when the session is closed.
        const bool visible = cd ? t.session <= disc.closedSessions : (t.closed || t.session <= disc.closedSessions);
        if (!visible)
            continue;
        // Relies on tracks being stored in session order; a change of session number starts a new
        // group. The lead-out moves along with each track added and ends up after the last one.
        if (out.empty() || out.back().number != t.session)
            out.push_back({t.session, {}, 0});
        out.back().tracks.push_back(t);
        out.back().leadOut = t.End();
    }
    return out;
}

} // namespace

void RecorderCore::ReadDiscInformation(CommandContext& c)
{
    // Only data type 0, the standard disc information, is answered.
    if (c.cdb[1] & 7) {
        c.Fail(kInvalidField);
        return;
    }
    const bool cd = m_disc.Traits().family == MediumFamily::Cd;
    uint8_t d[34] = {};
    // The length field does not count its own two bytes: 34 - 2 = 32.
    Bytes::PutBE16(d, sizeof d - 2);
    // Erasable flag in bit 4, state of the last session in bits 3..2, disc status in bits 1..0. An
    // erasable disc with session state 0 and status 1 gives 0x11.
    d[2] = static_cast<uint8_t>((m_disc.Traits().erasable ? 0x10 : 0) | (m_disc.LastSessionState() << 2) |
                                m_disc.DiscStatus());
    d[3] = 1;
    const uint16_t sessions = m_disc.SessionCount();
    const uint16_t first = m_disc.FirstTrackOfLastSession();
    const uint16_t last = m_disc.LastTrackOfLastSession();
    // Counts and track numbers are split, with the high byte in a field of its own further on: 260
    // sessions would put 4 in byte 4 and 1 in byte 9.
    d[4] = static_cast<uint8_t>(sessions);
    d[9] = static_cast<uint8_t>(sessions >> 8);
    d[5] = static_cast<uint8_t>(first);
    d[10] = static_cast<uint8_t>(first >> 8);
    d[6] = static_cast<uint8_t>(last);
    d[11] = static_cast<uint8_t>(last >> 8);
    d[7] = 0x20; // unrestricted use
    if (m_disc.kind == MediumKind::DvdPlusRw)
        d[7] |= m_disc.formatted ? 0x03 : 0x00;
    // A single Mode 2 data track is enough to change the type reported for the whole disc. ReadToc
    // derives its disc type by the same rule.
    bool modeTwo = false;
    for (const auto& t : m_disc.tracks)
        modeTwo = modeTwo || (t.IsData() && t.dataMode == 2);
    d[8] = cd && modeTwo ? 0x20 : 0x00;
    const auto next = m_disc.InvisibleTrack();
    // The next lead-in and last lead-out addresses make sense only while something can still be
    // appended; otherwise both fields are filled with 0xFF.
    if (m_disc.Sequential() && next) {
        if (cd) {
            // A blank CD has no earlier session to count from, so it gives the lead-in address
            // from its ATIP. Byte 16 stays 0, as it does in an MSF address.
            if (m_disc.DiscStatus() == 0) {
                d[17] = kAtipLeadIn[0];
                d[18] = kAtipLeadIn[1];
                d[19] = kAtipLeadIn[2];
            } else {
                // The lead-in of the next session takes a minute before its pregap.
                PutAddress(d + 16,
                           static_cast<int32_t>(next->start) - DiscAddress::kFramesPerMinute -
                               DiscAddress::kLbaZeroFrames,
                           true);
            }
            PutAddress(d + 20, static_cast<int32_t>(m_disc.capacity), true);
        } else {
            Bytes::PutBE32(d + 16, next->start);
            Bytes::PutBE32(d + 20, m_disc.capacity);
        }
    } else {
        std::memset(d + 16, 0xFF, 8);
    }
    c.Reply(d, sizeof d, Bytes::GetBE16(c.cdb + 7));
}

// The address type selects how `value` is read: 0 is a block address, 1 a track number and 2 a
// session number. The track found, or made up for an overwritable disc, is then described in 48
// bytes. If nothing matches, the command fails with an invalid field.
void RecorderCore::ReadTrackInformation(CommandContext& c)
{
    const uint8_t type = c.cdb[1] & 3;
    const uint32_t value = Bytes::GetBE32(c.cdb + 2);
    std::optional<TrackRecord> track;
    const bool overwritable = m_disc.Overwritable();
    if (overwritable) {
        // An overwritable disc has no track list, so a single track is made up when the request
        // names track 1, session 1, the number 0xFF or a block inside the capacity.
        const bool hit = (type == 1 && (value == 1 || value == 0xFF)) || (type == 2 && value == 1) ||
                         (type == 0 && value < m_disc.capacity);
        if (hit) {
            TrackRecord t;
            t.number = 1;
            t.session = 1;
            t.size = m_disc.capacity;
            if (m_disc.kind == MediumKind::DvdMinusRwRestricted)
                t.size = (m_disc.extent + 15) / 16 * 16;
            t.recorded = m_disc.extent;
            t.closed = m_disc.formatted;
            track = t;
        }
    } else if (type == 0) {
        track = m_disc.TrackAt(value);
    } else if (type == 1) {
        // 0xFF stands for the track that is still to be written, not for a track of that number.
        track = value == 0xFF ? m_disc.InvisibleTrack() : m_disc.Track(value);
    } else if (type == 2) {
        // Answers with the first track of the session. A session that has no track yet can still
        // match through the track still to be written, which is tried next.
        for (const auto& t : m_disc.tracks)
            if (t.session == value) {
                track = m_disc.Track(t.number);
                break;
            }
        if (!track) {
            auto inv = m_disc.InvisibleTrack();
            if (inv && inv->session == value)
                track = inv;
        }
    }
    if (!track) {
        c.Fail(kInvalidField);
        return;
    }
    const TrackRecord& t = *track;
    // A reserved track has a fixed size; an open one that is not reserved runs to the end of the
    // disc, as computed below.
    const bool open = !t.closed && !t.reserved;
    uint8_t d[48] = {};
    Bytes::PutBE16(d, sizeof d - 2);
    d[2] = static_cast<uint8_t>(t.number);
    d[32] = static_cast<uint8_t>(t.number >> 8);
    d[3] = static_cast<uint8_t>(t.session);
    d[33] = static_cast<uint8_t>(t.session >> 8);
    d[5] = static_cast<uint8_t>((t.damaged ? 0x20 : 0) | (t.control & 0x0F));
    const bool blank = t.recorded == 0 && !t.closed;
    uint8_t dataMode = t.IsData() ? t.dataMode : 0x01;
    // Reserved flag in bit 7, blank flag in bit 6, data mode in the low four bits; an audio track
    // reports mode 1. An unreserved blank Mode 1 track gives 0x41, and on DVD-R the next step
    // makes it 0x61.
    d[6] = static_cast<uint8_t>((t.reserved && !t.closed ? 0x80 : 0) | (blank ? 0x40 : 0) | (dataMode & 0x0F));
    if (!t.closed && (m_disc.kind == MediumKind::DvdMinusR || m_disc.kind == MediumKind::DvdMinusRwSequential))
        d[6] |= 0x20; // incremental recording
    Bytes::PutBE32(d + 8, t.start);
    uint32_t size = t.size;
    if (open)
        size = m_disc.capacity - t.start;
    Bytes::PutBE32(d + 24, size);
    const uint32_t end = t.start + size;
    // Bit 0 of byte 7 says that the next writable address is valid. An overwritable disc can be
    // written from block 0 at any time, and its free space is what lies beyond the written extent,
    // never below zero.
    if (overwritable) {
        d[7] = 0x01;
        Bytes::PutBE32(d + 12, 0);
        Bytes::PutBE32(d + 16, m_disc.capacity > m_disc.extent ? m_disc.capacity - m_disc.extent : 0);
    } else if (!t.closed && t.NextWritable() < end) {
        d[7] = 0x01;
        Bytes::PutBE32(d + 12, t.NextWritable());
        Bytes::PutBE32(d + 16, end - t.NextWritable());
    }
    // Bit 1 of byte 7 marks the last recorded address as valid. A closed track counts its full
    // size, an open one just what was recorded: 200 blocks from block 1000 give 1199.
    if (t.recorded > 0 || (t.closed && t.size > 0)) {
        d[7] |= 0x02;
        Bytes::PutBE32(d + 28, t.start + (t.closed ? t.size : t.recorded) - 1);
    }
    c.Reply(d, sizeof d, Bytes::GetBE16(c.cdb + 7));
}

// Each format builds its answer behind a four-byte header and ends with finish(). Leaving the
// switch by break means that the disc or the request does not fit the format, and leads to the
// failure at the end.
void RecorderCore::ReadToc(CommandContext& c)
{
    const bool msf = (c.cdb[1] & 0x02) != 0;
    uint8_t format = c.cdb[2] & 0x0F;
    // Some hosts put the format into the top two bits of the last byte; these are used when the
    // regular field is 0.
    if (format == 0 && (c.cdb[9] >> 6) != 0)
        format = c.cdb[9] >> 6;
    const uint8_t number = c.cdb[6];
    const uint32_t allocation = Bytes::GetBE16(c.cdb + 7);
    const bool cd = m_disc.Traits().family == MediumFamily::Cd;
    const auto sessions = TocOf(m_disc);
    std::vector<uint8_t> out(4, 0);
    // Call after the last entry has been added, since the length is taken from the size of the
    // answer, less its own two bytes.
    auto finish = [&] {
        Bytes::PutBE16(out.data(), static_cast<uint32_t>(out.size() - 2));
        c.Reply(out, allocation);
    };
    switch (format) {
    case 0: {
        if (sessions.empty())
            break;
        const uint8_t firstTrack = static_cast<uint8_t>(sessions.front().tracks.front().number);
        const TrackRecord& lastTrack = sessions.back().tracks.back();
        out[2] = firstTrack;
        out[3] = static_cast<uint8_t>(lastTrack.number);
        // A track past the last one is an error. The lead-out's own number is allowed and skips
        // the lower track numbers in the loop, so the answer is then the lead-out entry alone.
        if (number != DiscAddress::kLeadOutTrack && number > lastTrack.number)
            break;
        for (const auto& s : sessions)
            for (const auto& t : s.tracks) {
                if (t.number < number)
                    continue;
                // The high nibble 1 is the Q address mode, the low one the track's control bits: a
                // data track with control 4 gives 0x14.
                uint8_t e[8] = {0, static_cast<uint8_t>(0x10 | (t.control & 0x0F)), static_cast<uint8_t>(t.number)};
                PutAddress(e + 4, static_cast<int32_t>(t.start), msf);
                out.insert(out.end(), e, e + 8);
            }
        uint8_t e[8] = {0, static_cast<uint8_t>(0x10 | (lastTrack.control & 0x0F)), DiscAddress::kLeadOutTrack};
        PutAddress(e + 4, static_cast<int32_t>(sessions.back().leadOut), msf);
        out.insert(out.end(), e, e + 8);
        finish();
        return;
    }
    case 1: {
        if (sessions.empty())
            break;
        out[2] = 1;
        out[3] = static_cast<uint8_t>(sessions.back().number);
        // Points the host to the first track of the last visible session, the place to start
        // looking for the newest file system.
        const TrackRecord& t = sessions.back().tracks.front();
        uint8_t e[8] = {0, static_cast<uint8_t>(0x10 | (t.control & 0x0F)), static_cast<uint8_t>(t.number)};
        PutAddress(e + 4, static_cast<int32_t>(t.start), msf);
        out.insert(out.end(), e, e + 8);
        finish();
        return;
    }
    case 2: {
        if (!cd || sessions.empty())
            break;
        out[2] = 1;
        out[3] = static_cast<uint8_t>(sessions.back().number);
        bool modeTwo = false;
        for (const auto& t : m_disc.tracks)
            modeTwo = modeTwo || (t.IsData() && t.dataMode == 2);
        const uint8_t discType = modeTwo ? 0x20 : 0x00;
        // Appends one 11-byte entry. A null `msfAt` leaves the three address bytes before the zero
        // byte at 0.
        auto add = [&](uint8_t session, uint8_t control, uint8_t point, const uint8_t* msfAt, const uint8_t* pmsf) {
            uint8_t e[11] = {session, static_cast<uint8_t>(0x10 | control), 0, point};
            if (msfAt)
                std::memcpy(e + 4, msfAt, 3);
            std::memcpy(e + 8, pmsf, 3);
            out.insert(out.end(), e, e + 11);
        };
        for (size_t i = 0; i < sessions.size(); ++i) {
            const auto& s = sessions[i];
            const uint8_t sn = static_cast<uint8_t>(s.number);
            // A session written raw answers with the TOC its lead-in carries.
            const auto written = std::find_if(m_disc.leadInToc.begin(), m_disc.leadInToc.end(),
                                              [&](const auto& toc) { return toc.first == s.number; });
            if (written != m_disc.leadInToc.end()) {
                for (const auto& q : written->second) {
                    // Track numbers are BCD in the Q frame, so 0x12 becomes 12; points from 0xA0
                    // up are codes and stay as they are.
                    const uint8_t point = q[2] < 0xA0 ? DiscAddress::FromBcd(q[2]) : q[2];
                    // The Q frame holds control in the high nibble and the address mode in the low
                    // one, while the TOC entry wants them the other way round: 0x41 becomes 0x14.
                    uint8_t e[11] = {sn, static_cast<uint8_t>(q[0] << 4 | q[0] >> 4), 0, point};
                    // In a mode 5 frame bytes 3 to 5 are part of the entry. In the others they are
                    // the running time of the lead-in, which differs from frame to frame, so the
                    // entry gets zeros.
                    const bool mode5 = (q[0] & 0x0F) == 5;
                    for (int k = 0; k < 3; ++k) {
                        e[4 + k] = mode5 ? DiscAddress::FromBcd(q[3 + k]) : 0;
                        e[8 + k] = DiscAddress::FromBcd(q[7 + k]);
                    }
                    e[7] = mode5 ? q[6] : 0;
                    // Undoes the BCD conversion for this byte: a disc type of 0x20 has to stay
                    // 0x20 and not become 20.
                    if (q[2] == 0xA0)
                        e[9] = q[8]; // the disc type, not a time
                    out.insert(out.end(), e, e + 11);
                }
                continue;
            }
            const uint8_t ctl = s.tracks.front().control & 0x0F;
            // Without a recorded lead-in the points are built from the track list: 0xA0 for the
            // first track and disc type, 0xA1 for the last track, 0xA2 for the lead-out, then one
            // per track.
            const uint8_t a0[3] = {static_cast<uint8_t>(s.tracks.front().number), discType, 0};
            add(sn, ctl, 0xA0, nullptr, a0);
            const uint8_t a1[3] = {static_cast<uint8_t>(s.tracks.back().number), 0, 0};
            add(sn, s.tracks.back().control & 0x0F, 0xA1, nullptr, a1);
            uint8_t a2[3];
            MSF::FromLba(static_cast<int32_t>(s.leadOut)).Store(a2);
            add(sn, ctl, 0xA2, nullptr, a2);
            for (const auto& t : s.tracks) {
                uint8_t p[3];
                MSF::FromLba(static_cast<int32_t>(t.start)).Store(p);
                add(sn, t.control & 0x0F, static_cast<uint8_t>(t.number), nullptr, p);
            }
            const bool lastSession = i + 1 == sessions.size();
            auto next = m_disc.InvisibleTrack();
            // Point 0xB0 says where the next session may begin, so a finalized disc has none. For
            // the last session there must be a track still to be written, which is what makes
            // reading `next` below valid.
            if (!m_disc.finalized && (!lastSession || next)) {
                uint8_t nextMsf[3], maxMsf[3];
                const uint32_t nextStart = lastSession ? next->start : sessions[i + 1].tracks.front().start;
                // Steps back over the pregap that lies before the next session's first track.
                MSF::FromLba(static_cast<int32_t>(nextStart) - DiscAddress::kLbaZeroFrames).Store(nextMsf);
                MSF::FromLba(static_cast<int32_t>(m_disc.capacity)).Store(maxMsf);
                uint8_t e[11] = {sn,         0x50, 0,         0xB0,      nextMsf[0], nextMsf[1],
                                 nextMsf[2], 2,    maxMsf[0], maxMsf[1], maxMsf[2]};
                out.insert(out.end(), e, e + 11);
            }
            // Point 0xC0 repeats the ATIP lead-in address, so it goes into the first session alone
            // and not onto a pressed CD, which has no ATIP.
            if (i == 0 && m_disc.kind != MediumKind::CdRom) {
                uint8_t e[11] = {sn, 0x50, 0, 0xC0, 0x50, 0, 0, 0, kAtipLeadIn[0], kAtipLeadIn[1], kAtipLeadIn[2]};
                out.insert(out.end(), e, e + 11);
            }
        }
        finish();
        return;
    }
    case 4: {
        if (m_disc.kind != MediumKind::CdR && m_disc.kind != MediumKind::CdRw)
            break;
        out.resize(28, 0);
        out[4] = 0xD2; // fixed 1, writing power 5, reference speed 2
        // Bit 6 tells a rewritable disc from a write-once one.
        out[6] = static_cast<uint8_t>(0x84 | (m_disc.kind == MediumKind::CdRw ? 0x40 : 0));
        out[8] = kAtipLeadIn[0];
        out[9] = kAtipLeadIn[1];
        out[10] = kAtipLeadIn[2];
        MSF::FromLba(static_cast<int32_t>(m_disc.capacity)).Store(&out[12]);
        out[16] = 0x0B; // highest recording speed: 48x
        finish();
        return;
    }
    case 5: {
        if (!cd)
            break;
        // A CD without CD-Text still succeeds and returns just the four-byte header.
        out.resize(4 + m_disc.cdText.size());
        std::copy(m_disc.cdText.begin(), m_disc.cdText.end(), out.begin() + 4);
        finish();
        return;
    }
    default: break;
    }
    c.Fail(kInvalidField);
}

// Reports the address of the last block, not the number of blocks, so a disc with nothing readable
// gives 0, the same as a disc of one block. A formatted overwritable disc reports its full
// capacity even where nothing has been written. The block length is 2048 even for a CD stored as
// raw sectors.
void RecorderCore::ReadCapacity(CommandContext& c)
{
    uint32_t blocks = m_disc.ReadableEnd();
    if (m_disc.Overwritable() && m_disc.formatted)
        blocks = m_disc.capacity;
    uint8_t d[8] = {};
    Bytes::PutBE32(d, blocks ? blocks - 1 : 0);
    Bytes::PutBE32(d + 4, 2048);
    c.Reply(d, sizeof d, 8);
}

void RecorderCore::ReadFormatCapacities(CommandContext& c)
{
    std::vector<uint8_t> out(4, 0);
    // An entry is a block count, a type byte and a 24-bit parameter. The first entry describes the
    // present state with a code in the low bits of the type byte; the later ones offer formats and
    // carry the format type shifted left by 2, so 0x26 is sent as 0x98.
    auto add = [&](uint32_t blocks, uint8_t typeByte, uint32_t parameter) {
        uint8_t e[8] = {};
        Bytes::PutBE32(e, blocks);
        e[4] = typeByte;
        Bytes::PutBE24(e + 5, parameter);
        out.insert(out.end(), e, e + 8);
    };
    // Checked here because Execute lets this command through without a disc. The answer is then a
    // single entry of type 3, no medium, and not an error.
    const bool present = m_disc.Present() && !m_trayOpen;
    if (!present) {
        add(0, 3, 2048);
    } else {
        const uint32_t cap = m_disc.capacity;
        // Type 2 is a formatted or recorded disc; type 1 is one not formatted yet or, for
        // sequential media, still blank.
        uint8_t type = 2;
        if (m_disc.Overwritable() && !m_disc.formatted)
            type = 1;
        if (m_disc.Sequential() && m_disc.DiscStatus() == 0)
            type = 1;
        add(cap, type, 2048);
        switch (m_disc.kind) {
        case MediumKind::DvdPlusRw: add(cap, 0x26 << 2, 0); break;
        case MediumKind::DvdRam: add(cap, 0x00, 2048); break;
        case MediumKind::BdRe:
            add(cap, 0x00, 2048);
            add(cap, 0x30 << 2, 0);
            // This format offers one thirty-second more than the nominal capacity: 3200 blocks
            // would become 3300.
            add(cap + cap / 32, 0x31 << 2, 0);
            break;
        case MediumKind::BdR:
            // A BD-R can be formatted only while it is blank, so a recorded one offers no formats.
            if (m_disc.DiscStatus() == 0) {
                add(cap, 0x00, 2048);
                add(cap, 0x32 << 2, 0);
            }
            break;
        case MediumKind::DvdMinusRwSequential:
        case MediumKind::DvdMinusRwRestricted:
            add(cap, 0x10 << 2, 16);
            add(cap, 0x15 << 2, 16);
            if (m_disc.kind == MediumKind::DvdMinusRwRestricted)
                add(cap, 0x13 << 2, 16);
            break;
        default: break;
        }
    }
    // Counts just the entries after the header, at 8 bytes each. It is a single byte, so the list
    // must stay below 32 entries.
    out[3] = static_cast<uint8_t>(out.size() - 4);
    c.Reply(out, Bytes::GetBE16(c.cdb + 7));
}

void RecorderCore::ReadDiscStructure(CommandContext& c)
{
    const uint8_t mediaType = c.cdb[1] & 0x0F;
    const uint8_t format = c.cdb[7];
    const uint32_t allocation = Bytes::GetBE16(c.cdb + 8);
    const MediumFamily family = m_disc.Traits().family;
    // Formats below 0xC0 belong to the media type in the command, so asking a BD for a DVD
    // structure is refused as an incompatible read. The list of formats, 0xFF, is open to both
    // types.
    const bool dvdFormats = mediaType == 0 && format < 0xC0;
    const bool bdFormats = mediaType == 1 && format < 0xC0;
    if ((dvdFormats && family != MediumFamily::Dvd) || (bdFormats && family != MediumFamily::Bd)) {
        c.Fail(kIncompatibleRead);
        return;
    }
    std::vector<uint8_t> out;
    // Sets the header and clears the body, so it must run before a branch fills in its fields. A
    // body of 2048 bytes gives 2052 in all and a length field of 2050. Offsets into `out` count
    // the four header bytes.
    auto sized = [&](size_t body) {
        out.assign(4 + body, 0);
        Bytes::PutBE16(out.data(), static_cast<uint32_t>(out.size() - 2));
    };
    // Copies without the terminating zero; the caller must have sized the answer to hold the text.
    auto text = [&](size_t at, const char* s) { std::memcpy(&out[at], s, std::strlen(s)); };
    const auto& traits = m_disc.Traits();
    const bool plus = m_disc.kind == MediumKind::DvdPlusR || m_disc.kind == MediumKind::DvdPlusRw ||
                      m_disc.kind == MediumKind::DvdPlusRDualLayer;
    const bool minus = m_disc.kind == MediumKind::DvdMinusR || m_disc.kind == MediumKind::DvdMinusRwSequential ||
                       m_disc.kind == MediumKind::DvdMinusRwRestricted;
    if (mediaType == 0 && format == 0x00) {
        sized(2048);
        out[4] = static_cast<uint8_t>((traits.bookType << 4) | 0x01);
        out[5] = 0x0F;
        uint8_t layerType = 0x01;
        if (traits.mode == RecordingMode::Sequential)
            layerType = 0x02;
        if (traits.mode == RecordingMode::Overwritable)
            layerType = 0x04;
        // Layer count less one in bits 6..5, layer type in the low bits: a two-layer sequential
        // disc gives 0x22.
        out[6] = static_cast<uint8_t>(((traits.layers - 1) << 5) | layerType);
        out[7] = 0x10;
        // The data area of a DVD starts at physical sector 0x30000, so a disc of N blocks ends at
        // 0x30000 + N - 1.
        Bytes::PutBE32(&out[8], 0x030000);
        Bytes::PutBE32(&out[12], 0x030000 + (m_disc.capacity ? m_disc.capacity - 1 : 0));
        // With two layers the first one ends halfway through the capacity.
        if (traits.layers > 1)
            Bytes::PutBE32(&out[16], 0x030000 + m_disc.capacity / 2 - 1);
    } else if (mediaType == 0 && format == 0x04) {
        sized(2048);
    } else if (mediaType == 0 && format == 0x0E && minus) {
        sized(32);
        text(21, "KORVAN");
        text(29, "EDISC1");
    } else if (mediaType == 0 && format == 0x11 && plus) {
        sized(256);
        text(23, "KORVANE ");
        text(31, "R01");
        out[22] = 0x04;
        out[34] = 1;
    } else if (mediaType == 1 && format == 0x00) {
        sized(4096);
        out[4] = 'D';
        out[5] = 'I';
        text(104, "KORVAN");
        text(110, "BR1");
        out[115] = 1;
    } else if (format == 0xFF) {
        std::vector<uint8_t> list;
        // Lengths include the four-byte header, so a body of 32 bytes is listed as 36. They must
        // be kept in step with the sizes used in the branches above, and a format added there
        // needs its entry here.
        auto entry = [&](uint8_t code, uint16_t length) {
            list.insert(list.end(), {code, 0x40, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
        };
        if (family == MediumFamily::Dvd) {
            entry(0x00, 2052);
            entry(0x04, 2052);
            if (minus)
                entry(0x0E, 36);
            if (plus)
                entry(0x11, 260);
        } else if (family == MediumFamily::Bd) {
            entry(0x00, 4100);
        }
        entry(0xFF, 0);
        sized(list.size());
        std::copy(list.begin(), list.end(), out.begin() + 4);
    } else {
        c.Fail(kInvalidField);
        return;
    }
    c.Reply(out, allocation);
}

// Without the SubQ bit the answer is just the four-byte header with a data length of 0, whatever
// format was asked for. With it, format 1 gives the position, 2 the catalogue number and 3 the
// ISRC of one track.
void RecorderCore::ReadSubChannel(CommandContext& c)
{
    const bool subQ = (c.cdb[2] & 0x40) != 0;
    const uint8_t format = c.cdb[3];
    const uint8_t trackNumber = c.cdb[6];
    const uint32_t allocation = Bytes::GetBE16(c.cdb + 7);
    std::vector<uint8_t> out(4, 0);
    out[1] = 0x15; // no audio status
    if (subQ) {
        switch (format) {
        case 1: {
            out.resize(16, 0);
            out[4] = 1;
            const auto first = m_disc.Track(1);
            // Nothing is ever playing, so the position is fixed at track 1, index 1, with zero
            // addresses. If there is no track 1, the control bits are those of a data track.
            out[5] = static_cast<uint8_t>(0x10 | (first ? first->control & 0x0F : 4));
            out[6] = 1;
            out[7] = 1;
            break;
        }
        case 2:
            out.resize(24, 0);
            out[4] = 2;
            // The valid bit in byte 8 is set only for a catalogue number of exactly 13 characters;
            // otherwise the answer succeeds with the bit clear and the digits zero.
            if (m_disc.mcn.size() == 13) {
                out[8] = 0x80;
                std::memcpy(&out[9], m_disc.mcn.data(), 13);
            }
            break;
        case 3: {
            auto t = m_disc.Track(trackNumber);
            // A number beyond the tracks in the disc's list is refused as well, even if the lookup
            // returned a track for it.
            if (!t || t->number > m_disc.tracks.size()) {
                c.Fail(kInvalidField);
                return;
            }
            out.resize(24, 0);
            out[4] = 3;
            out[5] = static_cast<uint8_t>(0x30 | (t->control & 0x0F));
            out[6] = trackNumber;
            if (t->isrc.size() == 12) {
                out[8] = 0x80;
                std::memcpy(&out[9], t->isrc.data(), 12);
            }
            break;
        }
        default: c.Fail(kInvalidField); return;
        }
    }
    // Here the length leaves out the whole four-byte header, unlike in ReadToc: 24 bytes in all
    // give 20.
    Bytes::PutBE16(&out[2], static_cast<uint32_t>(out.size() - 4));
    c.Reply(out, allocation);
}

} // namespace Platform
