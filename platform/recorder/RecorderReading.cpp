// Reading: READ(10), READ(12) and READ CD with its sector parts and
// generated Q sub-channel.
#include "discformat/MmcOpcodes.h"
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

// About a megabyte of raw sectors per read-ahead, in slices large enough to
// outweigh handing them over.
constexpr uint32_t kReadAheadSectors = 448;
constexpr uint32_t kSectorsPerBuildSlice = 16;
// READ CD's byte 9 for sync, headers, user data and EDC/ECC, without C2.
constexpr uint8_t kWholeRawSector = 0xF8;

} // namespace

// Returns a copy of the track whose readable sectors include the address, or nothing. On a
// sequential disc a track also answers for its pregap, which ReadCd and BuildQ rely on. On other
// discs the readable end is the only limit: an address below it that no listed track covers gets a
// made-up track 1.
std::optional<TrackRecord> RecorderCore::ReadableTrack(uint32_t lba) const
{
    if (!m_disc.Sequential()) {
        if (lba >= m_disc.ReadableEnd())
            return std::nullopt;
        if (!m_disc.tracks.empty())
            for (const auto& t : m_disc.tracks)
                if (lba >= t.start && lba < t.start + t.size)
                    return t;
        TrackRecord t;
        t.number = 1;
        t.session = 1;
        t.size = m_disc.ReadableEnd();
        return t;
    }
    for (const auto& t : m_disc.tracks) {
        // An open track can be read only as far as it has been recorded, whatever size it
        // reserves.
        const uint32_t length = t.closed ? t.size : t.recorded;
        // The pregap is added to the address, not taken from the start, so a pregap longer than
        // the start can't wrap below zero. With start 1000 and pregap 150, addresses from 850
        // match.
        if (uint64_t(lba) + t.pregap >= t.start && lba < uint64_t(t.start) + length)
            return t;
    }
    return std::nullopt;
}

// The end is exclusive and 64 bits wide, as start plus length may pass 32 bits. It must agree with
// ReadableTrack, whose callers subtract an address from it unsigned.
uint64_t RecorderCore::ReadableTrackEnd(const TrackRecord& t) const
{
    if (!m_disc.Sequential())
        return std::min<uint64_t>(uint64_t(t.start) + t.size, m_disc.ReadableEnd());
    return uint64_t(t.start) + (t.closed ? t.size : t.recorded);
}

void RecorderCore::ForgetRawRuns()
{
    // Helpers may still be writing into the next run's buffer, so they have to finish before the
    // runs are dropped.
    m_sectorBuilders.Wait();
    m_rawRun.count = 0;
    m_nextRun.count = 0;
}

// The store is read before this returns, so false means the read failed. With BuildOn::Helpers the
// sectors around the user data are still being built on return: the buffer must be neither read,
// resized nor freed until m_sectorBuilders.Wait().
bool RecorderCore::BuildRawSectors(uint8_t* raw, uint32_t lba, uint32_t count, BuildOn where)
{
    // User data straight into its place in each raw sector.
    if (!m_store.ReadSpaced(lba, count, raw + CdSector::UserDataOffset(1), CdSector::kRawBytes))
        return false;
    // Captures by value, since slices given to the helpers may run after this function's locals
    // are gone.
    auto build = [raw, lba](uint32_t first, uint32_t last) {
        for (uint32_t i = first; i < last; ++i)
            CdSector::BuildMode1InPlace(static_cast<int32_t>(lba + i), raw + uint64_t(i) * CdSector::kRawBytes);
    };
    switch (where) {
    case BuildOn::ThisThread: build(0, count); break;
    case BuildOn::Shared: m_sectorBuilders.Run(count, kSectorsPerBuildSlice, build); break;
    case BuildOn::Helpers: m_sectorBuilders.Start(count, kSectorsPerBuildSlice, build); break;
    }
    return true;
}

bool RecorderCore::FillRawRun(RawRun& run, uint32_t lba, uint32_t count, bool ahead)
{
    // Marked empty before the buffer is touched, so a failed fill can't leave the old range
    // describing overwritten bytes.
    run.count = 0;
    const bool built = m_store.Stride() != CdSector::kRawBytes;
    run.raw.resize(uint64_t(count) * CdSector::kRawBytes);
    if (!built) {
        if (!m_store.Read(lba, count, run.raw.data()))
            return false;
    } else if (!BuildRawSectors(run.raw.data(), lba, count, ahead ? BuildOn::Helpers : BuildOn::Shared)) {
        return false;
    }
    // With `ahead` the range is set while helpers may still be building it, so RawSectors waits
    // before it looks at such a run.
    run.start = lba;
    run.count = count;
    return true;
}

// The return value says whether the command was dealt with, not whether it succeeded. False leaves
// the command untouched for ReadCd's sector loop; true means it is finished, possibly with a read
// error set.
bool RecorderCore::ReadWholeBuiltSectors(CommandContext& c, uint32_t lba, uint32_t count, uint8_t expected)
{
    // Built sectors are Mode 1: sector type 2.
    if (m_store.Stride() == CdSector::kRawBytes || count == 0 || (expected != 0 && expected != 2) ||
        c.direction != DataDirection::In || c.dataLength < uint64_t(count) * CdSector::kRawBytes)
        return false;
    // The whole request has to lie in one data track; anything that crosses a track end goes to
    // the general path, which looks at the track again for each run.
    const auto t = ReadableTrack(lba);
    if (!t || !t->IsData() || uint64_t(lba) + count > ReadableTrackEnd(*t))
        return false;
    // One command's sectors are few: handing part of them to a helper costs
    // more in waking it than it saves.
    if (!BuildRawSectors(c.data, lba, count, BuildOn::ThisThread)) {
        c.Fail(kUnrecovered);
        return true;
    }
    c.result.transferred = count * CdSector::kRawBytes;
    return true;
}

// Returns a pointer into m_rawRun, good only until the next call or ForgetRawRuns, and sets `got`
// to the sectors available there, perhaps fewer than asked. The address must lie below the track's
// end. Null means a failed read, or an audio track on a store without raw sectors, since only Mode
// 1 can be built.
const uint8_t* RecorderCore::RawSectors(uint32_t lba, uint32_t count, const TrackRecord& track, uint32_t& got)
{
    const bool built = m_store.Stride() != CdSector::kRawBytes;
    if (built && !track.IsData())
        return nullptr;
    const uint64_t trackEnd = ReadableTrackEnd(track);
    if (!m_rawRun.Holds(lba)) {
        m_sectorBuilders.Wait();
        if (m_nextRun.Holds(lba)) {
            // The swap makes the finished read-ahead current and leaves the used-up buffer to be
            // filled as the next run.
            std::swap(m_rawRun, m_nextRun);
            m_nextRun.count = 0;
        } else {
            m_nextRun.count = 0;
            // Built sectors are read ahead like a drive's cache: a run of a
            // megabyte or so serves many commands.
            uint32_t n = count;
            // The run stops at the track's end: with 200 sectors left and 64 asked for, n is 200;
            // with plenty left it is 448.
            if (built)
                n = static_cast<uint32_t>(std::min<uint64_t>(trackEnd - lba, std::max(count, kReadAheadSectors)));
            // What was asked for decides the answer, not the read-ahead.
            if (!FillRawRun(m_rawRun, lba, n, false) && (n == count || !FillRawRun(m_rawRun, lba, count, false)))
                return nullptr;
        }
        // The run after this one is built while the host reads this one.
        const uint64_t next = uint64_t(m_rawRun.start) + m_rawRun.count;
        // The result is ignored on purpose: a failed read-ahead leaves the next run empty, and its
        // sectors are read again if the host asks for them.
        if (built && next < trackEnd)
            FillRawRun(m_nextRun, static_cast<uint32_t>(next),
                       static_cast<uint32_t>(std::min<uint64_t>(trackEnd - next, kReadAheadSectors)), true);
    }
    // A request may start near the end of the run. With a run of 448 from 1000, asking for 64 at
    // 1400 gives 48, and the caller comes back for the rest.
    got = std::min(count, m_rawRun.start + m_rawRun.count - lba);
    return m_rawRun.raw.data() + uint64_t(lba - m_rawRun.start) * CdSector::kRawBytes;
}

// Checks the whole range before reading, so a range or mode error moves no data. A count of zero
// succeeds with nothing transferred.
void RecorderCore::Read(CommandContext& c)
{
    const bool twelve = c.Op() == Mmc::Read12;
    const uint32_t lba = Bytes::GetBE32(c.cdb + 2);
    const uint32_t count = twelve ? Bytes::GetBE32(c.cdb + 6) : Bytes::GetBE16(c.cdb + 7);
    if (count == 0)
        return;
    const uint64_t end = uint64_t(lba) + count;
    const uint64_t bytes = uint64_t(count) * 2048;
    if (c.direction != DataDirection::In || c.dataLength < bytes) {
        c.Fail(kInvalidField);
        return;
    }
    const bool cd = m_disc.Traits().family == MediumFamily::Cd;
    // Steps from track to track, not sector to sector. The 64-bit position keeps a range that runs
    // past the last 32-bit address from wrapping round to zero.
    for (uint64_t at = lba; at < end;) {
        auto t = at <= UINT32_MAX ? ReadableTrack(static_cast<uint32_t>(at)) : std::nullopt;
        if (!t) {
            c.Fail(kOutOfRange);
            return;
        }
        if (cd && !t->IsData()) {
            c.Fail(kIllegalMode);
            return;
        }
        const uint64_t trackEnd = m_disc.Sequential() ? ReadableTrackEnd(*t) : m_disc.ReadableEnd();
        at = std::min(end, trackEnd);
    }
    if (m_store.Stride() == 2048) {
        if (!m_store.Read(lba, count, c.data)) {
            c.Fail(kUnrecovered);
            return;
        }
    } else {
        // A raw store has no plain 2048-byte blocks, so each sector is read whole and its mode
        // byte, raw[15], decides where the user data starts.
        uint8_t raw[CdSector::kRawBytes];
        for (uint32_t i = 0; i < count; ++i) {
            if (!m_store.Read(lba + i, 1, raw)) {
                c.Fail(kUnrecovered);
                return;
            }
            std::memcpy(c.data + uint64_t(i) * 2048, raw + CdSector::UserDataOffset(raw[15]), 2048);
        }
    }
    c.result.transferred = static_cast<uint32_t>(bytes);
}

// Makes the 12 Q bytes for one sector: control and mode in the first byte, nine bytes of content,
// then the CRC. Mostly that is the position; one sector in a hundred carries the ISRC and another
// the catalogue number, if the disc has them.
void RecorderCore::BuildQ(uint32_t lba, const TrackRecord& t, uint8_t q[12]) const
{
    std::memset(q, 0, 12);
    // Pregap sectors get offset 0, which matches neither 50 nor 25, so they carry the position.
    const uint32_t offset = lba >= t.start ? lba - t.start : 0;
    const MSF absolute = MSF::FromLba(static_cast<int32_t>(lba));
    if (t.isrc.size() == 12 && offset % 100 == 50) {
        q[0] = static_cast<uint8_t>((t.control << 4) | 3);
        uint32_t a = 0;
        // Five characters of 6 bits make 30 bits, and the shift by 2 moves them to the top of the
        // 32-bit word. A letter is its distance from '0', so 'A' becomes 17.
        for (int i = 0; i < 5; ++i)
            a = (a << 6) | ((t.isrc[i] - '0') & 0x3F);
        a <<= 2;
        // The last seven characters are digits of 4 bits each: 28 bits, moved up by 4.
        uint32_t b = 0;
        for (int i = 5; i < 12; ++i)
            b = (b << 4) | ((t.isrc[i] - '0') & 0x0F);
        b <<= 4;
        Bytes::PutBE32(q + 1, a);
        Bytes::PutBE32(q + 5, b);
        q[9] = DiscAddress::ToBcd(absolute.frame);
    } else if (m_disc.mcn.size() == 13 && offset % 100 == 25) {
        q[0] = static_cast<uint8_t>((t.control << 4) | 2);
        // Even positions fill the high half of a byte and odd ones the low half, so the thirteenth
        // digit lands in the high half of q[7].
        for (int i = 0; i < 13; ++i) {
            const uint8_t digit = static_cast<uint8_t>((m_disc.mcn[i] - '0') & 0x0F);
            q[1 + i / 2] |= static_cast<uint8_t>(i % 2 ? digit : digit << 4);
        }
        q[9] = DiscAddress::ToBcd(absolute.frame);
    } else {
        q[0] = static_cast<uint8_t>((t.control << 4) | 1);
        q[1] = DiscAddress::ToBcd(static_cast<uint8_t>(t.number));
        const bool pregap = lba < t.start;
        q[2] = pregap ? 0 : 1;
        // Relative time counts down through the pregap and up from the track's start. With start
        // 1000, address 850 gives 150 frames, or two seconds, and address 1000 gives zero.
        MSF relative = MSF::FromFrames(pregap ? t.start - lba : offset, 0);
        relative.ToBCD();
        relative.Store(q + 3);
        MSF bcd = absolute;
        bcd.ToBCD();
        bcd.Store(q + 7);
    }
    // Covers the ten bytes before it, so it has to come last.
    const uint16_t crc = SubChannel::Crc(q, 10);
    Bytes::PutBE16(q + 10, crc);
}

void RecorderCore::ReadCd(CommandContext& c)
{
    const uint8_t expected = (c.cdb[1] >> 2) & 7;
    const uint32_t lba = Bytes::GetBE32(c.cdb + 2);
    const uint32_t count = Bytes::GetBE24(c.cdb + 6);
    const uint8_t flags = c.cdb[9];
    const uint8_t sub = c.cdb[10] & 7;
    if (m_disc.Traits().family != MediumFamily::Cd) {
        c.Fail(kIncompatibleRead);
        return;
    }
    if (expected > 5 || sub == 3 || sub > 4 || (lba & 0x80000000u)) {
        c.Fail(lba & 0x80000000u ? kOutOfRange : kInvalidField);
        return;
    }
    // Whole sectors of one track (how images and copies read) are built in
    // the host's buffer itself: no run to copy them from.
    if (flags == kWholeRawSector && sub == 0 && ReadWholeBuiltSectors(c, lba, count, expected))
        return;
    uint64_t written = 0;
    // Sectors come a run at a time: the run stays inside one track.
    constexpr uint32_t kRunSectors = 64;
    std::optional<TrackRecord> t;
    const uint8_t* run = nullptr;
    uint32_t runStart = 0;
    uint32_t runLength = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = lba + i;
        // runLength starts at 0, so the first sector always loads a run. Track and run are renewed
        // together, which keeps `t` right for each sector in the run.
        if (at - runStart >= runLength) {
            t = ReadableTrack(at);
            if (!t) {
                c.Fail(kOutOfRange);
                return;
            }
            const uint64_t left = std::min<uint64_t>(count - i, ReadableTrackEnd(*t) - at);
            runStart = at;
            run = RawSectors(at, static_cast<uint32_t>(std::clamp<uint64_t>(left, 1, kRunSectors)), *t, runLength);
            if (!run) {
                c.Fail(kUnrecovered);
                return;
            }
        }
        const uint8_t* raw = run + uint64_t(at - runStart) * CdSector::kRawBytes;
        // Sector type: 1 audio, 2 Mode 1, 3 Mode 2 formless, 4 form 1, 5 form 2.
        uint8_t type = 1;
        if (t->IsData()) {
            // Mode 2 sectors with a form hold their four subheader bytes twice; if the copies
            // differ the sector is formless. Bit 0x20 of the third byte then tells form 2 from
            // form 1.
            if (raw[15] == 1)
                type = 2;
            else if (std::memcmp(raw + 16, raw + 20, 4) != 0)
                type = 3;
            else
                type = (raw[18] & 0x20) ? 5 : 4;
        }
        if (expected != 0 && expected != type) {
            c.Fail(kIllegalMode);
            return;
        }
        // The parts go straight to the host buffer when the largest answer
        // fits there, else through `part` and the length check below.
        uint8_t part[CdSector::kRawBytes + 296 + 96];
        // `part` is 2744 bytes, the most one sector can yield. For ten sectors of 2048 into a
        // buffer of 20480, the last starts at 18432, where 2744 no longer fit, so it goes through
        // `part`.
        const bool direct = c.direction == DataDirection::In && written + sizeof part <= c.dataLength;
        uint8_t* out = direct ? c.data + written : part;
        size_t n = 0;
        // Parts that follow each other in the sector (all of them, for a
        // whole raw sector) go out in one copy.
        size_t pendingFrom = 0;
        size_t pendingTo = 0;
        auto flush = [&] {
            std::memcpy(out + n, raw + pendingFrom, pendingTo - pendingFrom);
            n += pendingTo - pendingFrom;
            pendingFrom = pendingTo = 0;
        };
        // Ranges must come in rising order. For flags 0xF8 on Mode 1, 0-12, 12-16, 16-2064 and
        // 2064 to the end merge into one copy; for 0x90 the gap between 12 and 16 sends the sync
        // out first.
        auto take = [&](size_t from, size_t to) {
            if (from != pendingTo)
                flush();
            if (pendingFrom == pendingTo)
                pendingFrom = from;
            pendingTo = to;
        };
        if (type == 1) {
            if (flags & 0x10)
                take(0, CdSector::kRawBytes); // audio has only user data
        } else {
            if (flags & 0x80)
                take(0, 12);
            const uint8_t headers = (flags >> 5) & 3;
            if (headers & 1)
                take(12, 16);
            if ((headers & 2) && type >= 3)
                take(16, 24);
            // For a formless sector the user data includes the subheader bytes, so they are
            // skipped here if the header part has already taken them.
            if (flags & 0x10) {
                if (type == 2)
                    take(16, 2064);
                else if (type == 3)
                    take(16 + (headers & 2 ? 8 : 0), CdSector::kRawBytes);
                else if (type == 4)
                    take(24, 2072);
                else
                    take(24, 2348);
            }
            if (flags & 0x08) {
                if (type == 2)
                    take(2064, CdSector::kRawBytes);
                else if (type == 4)
                    take(2072, CdSector::kRawBytes);
                else if (type == 5)
                    take(2348, CdSector::kRawBytes);
            }
        }
        // The last range is still pending, and `n` must count it before C2 and sub-channel bytes
        // are appended.
        flush();
        const uint8_t c2 = (flags >> 1) & 3;
        if (c2 == 1 || c2 == 2) {
            const size_t z = c2 == 1 ? 294 : 296;
            std::memset(out + n, 0, z);
            n += z;
        }
        if (sub == 1 || sub == 2 || sub == 4) {
            uint8_t q[12];
            if (at < m_disc.rawQ.size() && m_disc.rawQ[at][0] != 0)
                std::memcpy(q, m_disc.rawQ[at].data(), 12); // the Q the host wrote raw
            else
                BuildQ(at, *t, q);
            if (sub == 2) {
                std::memcpy(out + n, q, 12);
                std::memset(out + n + 12, 0, 4);
                n += 16;
            } else {
                if (sub == 1)
                    SubChannel::QToPw(q, out + n);
                else
                    std::memset(out + n, 0, 96);
                n += 96;
            }
        }
        // Can fail only for a sector held in `part`, so nothing is written past the host's buffer.
        if (written + n > c.dataLength || c.direction != DataDirection::In) {
            c.Fail(kInvalidField);
            return;
        }
        if (!direct)
            std::memcpy(c.data + written, part, n);
        written += n;
    }
    c.result.transferred = static_cast<uint32_t>(written);
}

} // namespace Platform
