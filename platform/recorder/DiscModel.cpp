/*
 * Models a disc as an ordered list of tracks with a few counters, and derives status, sessions,
 * the next address and free space from them on demand. On sequential media InvisibleTrack tells
 * where data goes next, BookWrite or Reserve makes that a stored track, and Close ends tracks and
 * moves `closedSessions` on. Overwritable media are followed through `formatted` and `extent`
 * instead. The traits depend on `kind`, so blanking or formatting that changes the kind changes
 * the rules at once. A refused public call returns false with the sense in `error`.
 */
#include "platform/recorder/DiscModel.h"

#include "platform/recorder/RecorderSense.h"

#include <algorithm>

namespace Platform {

using namespace Sense;

namespace {
// Run-out and pregap between two track-at-once tracks of one CD session.
constexpr uint32_t kCdTrackGap = 152;

} // namespace

Disc::Disc(MediumKind k, uint32_t cap) : kind(k), capacity(cap)
{
    // Traits() reads `kind`, so it may be called only once the initialiser list has set it.
    const auto& t = Traits();
    formatted = t.mode == RecordingMode::Overwritable && !t.needsFormat;
    // A restricted DVD-RW starts out formatted, whatever its traits say.
    if (kind == MediumKind::DvdMinusRwRestricted)
        formatted = true;
}

uint8_t Disc::DiscStatus() const
{
    switch (Traits().mode) {
    case RecordingMode::Pressed: return 2;
    case RecordingMode::Overwritable:
        if (!formatted)
            return 0;
        return (kind == MediumKind::DvdPlusRw || kind == MediumKind::DvdMinusRwRestricted) ? 2 : 3;
    case RecordingMode::Sequential:
        if (finalized)
            return 2;
        // A closed session keeps the disc from counting as empty even when blanking has left no
        // tracks.
        if (tracks.empty() && closedSessions == 0)
            return 0;
        return 1;
    }
    return 0;
}

uint8_t Disc::LastSessionState() const
{
    const uint8_t status = DiscStatus();
    if (status == 0)
        return 0;
    if (!Sequential() || finalized)
        return 3;
    for (const auto& t : tracks)
        if (t.session > closedSessions)
            return 1;
    // Sessions are closed but the next one has no track yet, so the last session is empty.
    return 0;
}

uint16_t Disc::SessionCount() const
{
    if (!Sequential())
        return 1;
    // The session still to be written counts too: one closed session gives 2 while the disc is
    // appendable, and 1 once it is finalized.
    return static_cast<uint16_t>(closedSessions + (finalized ? 0 : 1));
}

uint16_t Disc::RecordedSessions() const
{
    uint16_t n = 0;
    for (const auto& t : tracks)
        n = std::max(n, t.session);
    return n;
}

uint16_t Disc::FirstTrackOfLastSession() const
{
    if (!Sequential())
        return 1;
    const uint16_t last = SessionCount();
    for (const auto& t : tracks)
        if (t.session == last)
            return t.number;
    // No stored track is in the last session, so it begins with the invisible track. A finalized
    // or full disc has none and falls back to the last stored track.
    if (auto inv = InvisibleTrack())
        return inv->number;
    return tracks.empty() ? 1 : tracks.back().number;
}

uint16_t Disc::LastTrackOfLastSession() const
{
    if (!Sequential())
        return 1;
    if (auto inv = InvisibleTrack())
        return inv->number;
    return tracks.empty() ? 1 : tracks.back().number;
}

uint32_t Disc::Align(uint32_t lba) const
{
    const uint32_t a = Traits().trackAlignment;
    // Rounds up: with an alignment of 16, block 17 gives (17 + 15) / 16 * 16 = 32. The first case
    // also avoids dividing by zero.
    return a <= 1 ? lba : (lba + a - 1) / a * a;
}

uint32_t Disc::NextTrackStart() const
{
    if (tracks.empty()) {
        if (closedSessions == 0)
            return 0;
        return Traits().firstSessionGap; // sessions emptied by blanking
    }
    // The gap depends on whether the last track's session is closed: then a lead-out and lead-in
    // gap from the traits follows, otherwise the gap between tracks. Alignment comes last so that
    // it covers the gap as well.
    const TrackRecord& last = tracks.back();
    uint32_t next = last.End();
    if (last.session <= closedSessions)
        next += last.session == 1 ? Traits().firstSessionGap : Traits().nextSessionGap;
    else
        next += TrackGap();
    return Align(next);
}

uint32_t Disc::TrackGap() const
{
    if (tracks.empty() || tracks.back().session <= closedSessions || Traits().family != MediumFamily::Cd)
        return 0;
    return kCdTrackGap;
}

// Reserved tracks are passed over even while they take data. The pointer goes into `tracks`, so
// adding or removing a track makes it invalid.
TrackRecord* Disc::OpenTrack()
{
    for (auto& t : tracks)
        if (!t.closed && !t.reserved)
            return &t;
    return nullptr;
}

std::optional<TrackRecord> Disc::InvisibleTrack() const
{
    if (!Sequential() || finalized)
        return std::nullopt;
    for (const auto& t : tracks)
        if (!t.closed && !t.reserved) {
            // The stored size of a growing track is 0, so a copy is returned whose size reaches to
            // the end of the disc.
            TrackRecord open = t;
            open.size = capacity > t.start ? capacity - t.start : 0;
            return open;
        }
    const uint32_t start = NextTrackStart();
    if (start >= capacity)
        return std::nullopt;
    TrackRecord t;
    // A track's number is its position in the list plus one; Track() relies on this.
    t.number = static_cast<uint16_t>(tracks.size() + 1);
    t.session = static_cast<uint16_t>(closedSessions + 1);
    t.start = start;
    t.size = capacity - start;
    // A recorder writes the gap as the new track's pause: it reads back.
    t.pregap = TrackGap();
    return t;
}

std::optional<TrackRecord> Disc::Track(uint32_t number) const
{
    if (number == 0)
        return std::nullopt;
    if (number <= tracks.size()) {
        const TrackRecord& t = tracks[number - 1];
        // An open track is answered through InvisibleTrack so that the caller sees its size up to
        // the capacity, not the stored one.
        if (!t.closed && !t.reserved)
            return InvisibleTrack();
        return t;
    }
    auto inv = InvisibleTrack();
    if (inv && inv->number == number)
        return inv;
    return std::nullopt;
}

std::optional<TrackRecord> Disc::TrackAt(uint32_t lba) const
{
    // The count runs one past the stored tracks to include the invisible one. An address in the
    // gap between tracks belongs to none and gives nullopt.
    for (uint32_t n = 1; n <= tracks.size() + 1; ++n) {
        auto t = Track(n);
        if (!t)
            continue;
        if (lba >= t->start && lba < uint64_t(t->start) + t->size)
            return t;
    }
    return std::nullopt;
}

uint32_t Disc::RecordedEnd() const
{
    switch (Traits().mode) {
    case RecordingMode::Pressed: return capacity;
    case RecordingMode::Overwritable: return extent;
    case RecordingMode::Sequential: break;
    }
    uint32_t end = 0;
    // Reserved tracks without data don't move the end.
    for (const auto& t : tracks)
        if (t.recorded > 0)
            end = std::max(end, t.start + t.recorded);
    return end;
}

uint32_t Disc::ReadableEnd() const
{
    // A formatted disc can be read over its whole capacity, blocks never written included.
    if (Overwritable())
        return formatted ? capacity : extent;
    return RecordedEnd();
}

uint32_t Disc::FreeBlocks() const
{
    if (Overwritable())
        return capacity > extent ? capacity - extent : 0;
    auto inv = InvisibleTrack();
    if (!inv)
        return 0;
    // Counting starts at the next writable block: an open track at 0 with 100 blocks written on a
    // disc of 1000 leaves 900. Room left in reserved tracks is not included.
    return capacity > inv->NextWritable() ? capacity - inv->NextWritable() : 0;
}

bool Disc::BookWrite(uint32_t lba, uint32_t count, uint8_t control, uint8_t dataMode, SenseTriple& error)
{
    // The sum is 64 bits wide so that a large address can't wrap and pass the range checks.
    const uint64_t end = uint64_t(lba) + count;
    switch (Traits().mode) {
    case RecordingMode::Pressed: error = kIncompatibleWrite; return false;
    case RecordingMode::Overwritable:
        if (!formatted) {
            if (kind != MediumKind::DvdPlusRw) {
                error = kNotFormatted;
                return false;
            }
            formatted = true; // a blank DVD+RW formats itself in the background
        }
        if (end > capacity) {
            error = kOutOfRange;
            return false;
        }
        // Rewriting lower blocks never shrinks the extent.
        extent = std::max<uint32_t>(extent, static_cast<uint32_t>(end));
        return true;
    case RecordingMode::Sequential: break;
    }
    if (finalized) {
        error = kInvalidWriteAddress;
        return false;
    }
    // An empty write is accepted at any address and opens no track.
    if (count == 0)
        return true;
    for (auto& t : tracks) {
        // A full reserved track ends where the next one starts.
        if (t.closed || (t.reserved && t.recorded >= t.size))
            continue;
        // Several reserved tracks can take data at once, each only at its own next writable block.
        if (lba != t.NextWritable())
            continue;
        // A reserved track must not grow into the next one. With start 1000, size 500 and 400
        // recorded, 100 blocks at 1400 end at 1500 and fit; 101 are refused.
        const uint64_t limit = t.reserved ? uint64_t(t.start) + t.size : capacity;
        if (end > limit) {
            error = kOutOfRange;
            return false;
        }
        t.recorded += count;
        return true;
    }
    // Blocks already recorded may be written again, as long as the range stays within the recorded
    // part of one track; no counter changes.
    if (kind == MediumKind::BdRPseudoOverwrite) {
        for (const auto& t : tracks)
            if (lba >= t.start && end <= uint64_t(t.start) + t.recorded)
                return true;
    }
    // InvisibleTrack also returns a stored open track, so OpenTrack must be empty before a new
    // record is added for it.
    if (auto inv = InvisibleTrack(); inv && !OpenTrack() && lba == inv->start) {
        if (end > capacity) {
            error = kOutOfRange;
            return false;
        }
        TrackRecord t = *inv;
        // The size held the blank rest of the disc; a growing track stores 0 and counts in
        // `recorded`.
        t.size = 0;
        t.recorded = count;
        t.control = control;
        t.dataMode = dataMode;
        tracks.push_back(t);
        return true;
    }
    error = kInvalidWriteAddress;
    return false;
}

bool Disc::SplitTrack(uint32_t lba, SenseTriple& error)
{
    for (size_t i = 0; i < tracks.size(); ++i) {
        TrackRecord& t = tracks[i];
        if (t.closed)
            continue;
        const uint64_t end = t.reserved ? uint64_t(t.start) + t.size : capacity;
        // The start and the end are no split points, as one half would be empty.
        if (lba <= t.start || lba >= end)
            continue;
        // Only the unrecorded part splits.
        if (lba < t.NextWritable()) {
            error = kInvalidField;
            return false;
        }
        if (!t.reserved) {
            // The open track ends here; the blank rest is the next one.
            t.reserved = true;
            t.size = lba - t.start;
            return true;
        }
        // The copy keeps the session, control and data mode. `t` must be shortened before the
        // insert, which makes references into the vector invalid.
        TrackRecord rest = t;
        rest.start = lba;
        rest.size = static_cast<uint32_t>(end - lba);
        rest.recorded = 0;
        t.size = lba - t.start;
        tracks.insert(tracks.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
        // Inserting shifts the later tracks, and their numbers must match their positions again.
        for (size_t n = 0; n < tracks.size(); ++n)
            tracks[n].number = static_cast<uint16_t>(n + 1);
        return true;
    }
    return false;
}

bool Disc::Reserve(uint32_t blocks, std::optional<uint32_t> atLba, uint8_t control, uint8_t dataMode,
                   SenseTriple& error)
{
    if (!Sequential() || finalized) {
        error = kIncompatibleWrite;
        return false;
    }
    // A BD-R in pseudo-overwrite splits any open track at the address
    // given, so several tracks stay open for writing at once.
    if (kind == MediumKind::BdRPseudoOverwrite && atLba) {
        // Cleared first because the key tells two failures apart afterwards: set means the address
        // was refused, zero means no track holds it and the ordinary reservation below is tried.
        error = {};
        if (*atLba % Traits().trackAlignment != 0) {
            error = kInvalidField;
            return false;
        }
        if (SplitTrack(*atLba, error))
            return true;
        if (error.key != 0)
            return false;
    }
    // A new track can't be placed while another is still growing, as its start isn't settled.
    if (OpenTrack()) {
        error = kSequenceError;
        return false;
    }
    auto inv = InvisibleTrack();
    if (!inv) {
        error = kOutOfRange;
        return false;
    }
    uint64_t size = blocks;
    if (atLba) {
        if (*atLba <= inv->start) {
            error = kInvalidField;
            return false;
        }
        // An address is turned into a length: the reserved track ends where the caller wants the
        // next one to start.
        size = *atLba - inv->start;
    }
    // The cap leaves headroom for Align, which adds in 32 bits; a size that large then fails the
    // capacity check.
    size = Align(static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX - 64)));
    if (size == 0 || inv->start + size > capacity) {
        error = size == 0 ? kInvalidField : kOutOfRange;
        return false;
    }
    TrackRecord t = *inv;
    t.size = static_cast<uint32_t>(size);
    t.reserved = true;
    t.control = control;
    t.dataMode = dataMode;
    tracks.push_back(t);
    return true;
}

bool Disc::RecordSession(std::vector<TrackRecord> session, bool allowNext, SenseTriple& error)
{
    if (!Sequential() || finalized || OpenTrack() || session.empty()) {
        error = kSequenceError;
        return false;
    }
    const uint16_t number = static_cast<uint16_t>(closedSessions + 1);
    uint16_t track = static_cast<uint16_t>(tracks.size() + 1);
    for (auto& t : session) {
        // The session is a private copy, so a track that doesn't fit leaves the disc unchanged,
        // even after earlier ones were numbered.
        if (uint64_t(t.start) + t.size > capacity) {
            error = kOutOfRange;
            return false;
        }
        t.number = track++;
        t.session = number;
        t.recorded = t.size;
        t.closed = true;
        t.reserved = false;
    }
    tracks.insert(tracks.end(), session.begin(), session.end());
    // This must precede NextTrackStart, which then adds the session gap. A disc with no room
    // beyond that gap is finalized even if another session was wanted.
    closedSessions = number;
    finalized = !allowNext || NextTrackStart() >= capacity;
    return true;
}

bool Disc::Close(CloseKind what, uint16_t track, bool allowNext, SenseTriple& error)
{
    if (Traits().mode == RecordingMode::Pressed) {
        error = kIncompatibleWrite;
        return false;
    }
    if (!Sequential())
        return true; // overwritable: nothing to close
    // Either way `recorded` and `size` are equal afterwards: a reserved track keeps its length, an
    // open one shrinks to what was written.
    auto closeOne = [](TrackRecord& t) {
        if (t.reserved)
            t.recorded = t.size; // the unwritten rest is padded
        else
            t.size = t.recorded;
        t.closed = true;
    };
    if (what == CloseKind::Track) {
        TrackRecord* target = nullptr;
        // A number that is out of range or names a closed track falls back to the last track still
        // open. With none open the call succeeds and does nothing.
        if (track >= 1 && track <= tracks.size() && !tracks[track - 1].closed)
            target = &tracks[track - 1];
        for (auto it = tracks.rbegin(); !target && it != tracks.rend(); ++it)
            if (!it->closed)
                target = &*it;
        if (target)
            closeOne(*target);
        return true;
    }
    const uint16_t open = static_cast<uint16_t>(closedSessions + 1);
    bool any = false;
    for (auto& t : tracks)
        if (t.session == open) {
            if (!t.closed)
                closeOne(t);
            any = true;
        }
    // A session without tracks isn't counted, so closing twice in a row doesn't create an empty
    // session.
    if (any)
        closedSessions = open;
    if (what == CloseKind::Finalize || !allowNext) {
        // A disc without a closed session stays open, though the call still succeeds.
        if (closedSessions > 0)
            finalized = true;
    }
    if (closedSessions > 0 && NextTrackStart() >= capacity)
        finalized = true;
    return true;
}

bool Disc::Blank(uint8_t type, bool& cleared, SenseTriple& error)
{
    cleared = false;
    const bool erasableSequential = kind == MediumKind::CdRw || kind == MediumKind::DvdMinusRwSequential ||
                                    kind == MediumKind::DvdMinusRwRestricted;
    if (!erasableSequential) {
        // The sense tells media that can be erased, but not by this command, from media that can't
        // be erased at all.
        error = Traits().erasable ? kInvalidField : kIncompatibleWrite;
        return false;
    }
    switch (type) {
    case 0:
    case 1:
        // The kind is switched before the disc is rebuilt, so a full blank turns restricted
        // overwrite back into sequential recording. Rebuilding drops tracks, texts and raw Q along
        // with it.
        if (kind == MediumKind::DvdMinusRwRestricted)
            kind = MediumKind::DvdMinusRwSequential;
        *this = Disc(kind, capacity);
        cleared = true;
        return true;
    case 5: // unclose the last session
        if (kind == MediumKind::DvdMinusRwRestricted || closedSessions == 0)
            break;
        // A finalized disc is only made appendable again; the next call steps back a session. With
        // two closed sessions the first call keeps the count at 2 and the second makes it 1. The
        // tracks stay as they are.
        if (finalized)
            finalized = false;
        else
            --closedSessions;
        return true;
    case 6: { // blank the last session
        if (kind == MediumKind::DvdMinusRwRestricted || tracks.empty())
            break;
        const uint16_t last = tracks.back().session;
        uint32_t sessionStart = 0;
        // Tracks are removed from the back, so `sessionStart` ends up at the session's first track
        // less its pregap. The smaller value is subtracted to keep a track at block 0 from
        // wrapping below zero.
        while (!tracks.empty() && tracks.back().session == last) {
            // The first session's pregap begins before block 0.
            sessionStart = tracks.back().start - std::min(tracks.back().pregap, tracks.back().start);
            tracks.pop_back();
        }
        // What a raw write of the blanked session left goes with it.
        std::erase_if(leadInToc, [&](const auto& toc) { return toc.first >= last; });
        // Raw Q is indexed by block, so cutting it here keeps the frames of the earlier sessions.
        if (rawQ.size() > sessionStart)
            rawQ.resize(sessionStart);
        // The blanked session may have been closed or still open: blanking session 2 gives 1 from
        // a count of 2 and leaves a count of 1 alone.
        closedSessions = static_cast<uint16_t>(std::min<int>(closedSessions, last - 1));
        finalized = false;
        return true;
    }
    default: break;
    }
    error = kInvalidField;
    return false;
}

bool Disc::Format(uint8_t type, bool& cleared, SenseTriple& error)
{
    cleared = false;
    // `to` is taken by value because the assignment overwrites the whole disc, its kind included.
    // A pseudo-overwrite BD-R stays unformatted here, as it is still recorded sequentially.
    auto reset = [&](MediumKind to) {
        *this = Disc(to, capacity);
        formatted = to != MediumKind::BdRPseudoOverwrite;
        cleared = true;
        return true;
    };
    switch (kind) {
    case MediumKind::DvdPlusRw:
        if (type == 0x26)
            return reset(kind);
        break;
    case MediumKind::BdRe:
        if (type == 0x00 || type == 0x30 || type == 0x31)
            return reset(kind);
        break;
    case MediumKind::DvdMinusRwSequential:
    case MediumKind::DvdMinusRwRestricted:
        // Type 0x00 needs a disc already in restricted overwrite; 0x10 and 0x15 also convert a
        // sequential one.
        if (type == 0x10 || type == 0x15 || (type == 0x00 && kind == MediumKind::DvdMinusRwRestricted))
            return reset(MediumKind::DvdMinusRwRestricted);
        if (type == 0x13 && kind == MediumKind::DvdMinusRwRestricted)
            return true; // grow: nothing to add
        break;
    case MediumKind::DvdRam:
        if (type == 0x00)
            return reset(kind);
        break;
    case MediumKind::BdR:
        // The reset discards all tracks, so a write-once disc is accepted only while it is empty.
        if ((type == 0x00 || type == 0x32) && DiscStatus() == 0)
            return reset(MediumKind::BdRPseudoOverwrite);
        break;
    case MediumKind::BdRPseudoOverwrite:
        if ((type == 0x00 || type == 0x32) && DiscStatus() == 0)
            return true; // formatted already, nothing written yet
        break;
    // A medium that can't be formatted at all gets its own sense; a wrong type on one that can
    // ends in the invalid parameter below.
    default: error = kCannotFormat; return false;
    }
    error = kInvalidParameter;
    return false;
}

} // namespace Platform
