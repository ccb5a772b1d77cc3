// The recorded structure of one emulated disc: tracks, sessions, next
// writable addresses and what closing, blanking and formatting do to them.
// No SCSI here: the command handlers translate to and from these calls.
#pragma once

#include "discformat/DiscAddress.h"
#include "platform/recorder/FaultScript.h"
#include "platform/recorder/MediumModel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

// Blocks a Q frame can address: 100 minutes of CD frames. Raw Q is kept
// below this only.
constexpr uint32_t kMaxRawQBlocks = DiscAddress::kWrapFrames;
// Lead-in TOC points kept per session: 99 tracks and the few others.
constexpr size_t kMaxLeadInPoints = 128;

struct TrackRecord {
    uint16_t number = 0;
    uint16_t session = 0;
    uint32_t start = 0;
    uint32_t size = 0;     // reserved size; 0 while an open track grows
    uint32_t recorded = 0; // blocks written from the start
    bool closed = false;
    bool reserved = false;
    bool damaged = false;
    uint8_t control = 4;  // Q control nibble: bit 2 data track
    uint8_t dataMode = 1; // 1 Mode 1, 2 Mode 2 (CD); 1 elsewhere
    uint32_t pregap = 0;  // CD index 0 length before `start`
    std::string isrc;

    bool IsData() const { return (control & 4) != 0; }
    uint32_t End() const { return start + (reserved || closed ? size : recorded); }
    uint32_t NextWritable() const { return start + recorded; }
};

// Close functions of CLOSE TRACK/SESSION as the disc model sees them.
enum class CloseKind : uint8_t { Track, Session, Finalize };

class Disc {
public:
    Disc() = default;
    Disc(MediumKind kind, uint32_t capacity);

    MediumKind kind = MediumKind::None;
    uint32_t capacity = 0; // user blocks
    std::vector<TrackRecord> tracks;
    uint16_t closedSessions = 0;
    bool finalized = false;
    bool formatted = false; // overwritable media
    uint32_t extent = 0;    // overwritable: highest written block + 1
    bool ejected = false;   // taken out by its last drive's eject; cleared when loaded again
    std::string mcn;
    std::vector<uint8_t> cdText; // 18-byte packs of the lead-in
    // A CD written raw: the Q frame the host wrote for each block (all
    // zeroes where it wrote none), and the lead-in TOC points of each
    // raw-written session as their Q frames (10 bytes, BCD).
    std::vector<std::array<uint8_t, 12>> rawQ;
    std::vector<std::pair<uint16_t, std::vector<std::array<uint8_t, 10>>>> leadInToc;

    const MediumTraits& Traits() const { return TraitsOf(kind); }
    bool Present() const { return kind != MediumKind::None; }
    bool Sequential() const { return Traits().mode == RecordingMode::Sequential; }
    bool Overwritable() const { return Traits().mode == RecordingMode::Overwritable; }

    // READ DISC INFORMATION view.
    uint8_t DiscStatus() const;       // 0 empty, 1 incomplete, 2 complete, 3 other
    uint8_t LastSessionState() const; // 0 empty, 1 incomplete, 3 complete
    uint16_t SessionCount() const;    // with an empty or incomplete last session
    uint16_t FirstTrackOfLastSession() const;
    uint16_t LastTrackOfLastSession() const;
    uint16_t RecordedSessions() const; // sessions holding tracks

    // The track that takes data next: the open track, or a synthesised
    // blank one after the last; none on a closed or full disc.
    std::optional<TrackRecord> InvisibleTrack() const;
    uint32_t NextTrackStart() const;
    // Track number n (1-based), the invisible track included.
    std::optional<TrackRecord> Track(uint32_t number) const;
    std::optional<TrackRecord> TrackAt(uint32_t lba) const;
    uint32_t RecordedEnd() const; // one past the last recorded block
    uint32_t ReadableEnd() const; // blocks a reader may address
    uint32_t FreeBlocks() const;

    // Checks a write of `count` blocks at `lba` and books it; `error` holds
    // the sense when it is refused. `control`/`dataMode` describe a track
    // the write opens.
    bool BookWrite(uint32_t lba, uint32_t count, uint8_t control, uint8_t dataMode, SenseTriple& error);
    bool Reserve(uint32_t blocks, std::optional<uint32_t> atLba, uint8_t control, uint8_t dataMode, SenseTriple& error);
    // `allowNext`: the multisession field asked for another session.
    // A whole session written at once (cue sheet or raw): the tracks are
    // numbered and placed by the caller and start at NextTrackStart().
    bool RecordSession(std::vector<TrackRecord> session, bool allowNext, SenseTriple& error);
    // `track` names the track to close (0: the last one still open).
    bool Close(CloseKind kind, uint16_t track, bool allowNext, SenseTriple& error);
    // `cleared`: the recorded data is gone and the sectors must read as zeroes.
    bool Blank(uint8_t type, bool& cleared, SenseTriple& error);
    bool Format(uint8_t formatType, bool& cleared, SenseTriple& error);

private:
    // Pseudo-overwrite: splits the open track holding lba there. False
    // with `error` set when the address may not split it, with `error`
    // untouched when no open track holds it.
    bool SplitTrack(uint32_t lba, SenseTriple& error);
    TrackRecord* OpenTrack();
    uint32_t Align(uint32_t lba) const;
    // Blocks between the last track and the next one of the same open
    // session: a CD's run-out and pause; none elsewhere.
    uint32_t TrackGap() const;
};

} // namespace Platform
