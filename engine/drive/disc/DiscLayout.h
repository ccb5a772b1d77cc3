// The engine's picture of where the sessions and tracks of a CD lie, built
// by the image recorders and readers and read from real discs.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/support/text/KString.h"

namespace DrvLib {

class MMDevice;

struct SessionRange {
    uint16_t firstTrack = 0;
    uint16_t lastTrack = 0;
};

struct LayoutTrack {
    int32_t start = 0;    // LBA of index 1
    int32_t length = 0;   // sectors
    int32_t session = 0;  // 1-based
    int32_t gapBytes = 0; // image bytes before this track's first sector
    uint16_t storedSectorSize = 0;
    uint16_t tailBytes = 0;        // stored after the user data
    uint16_t headBytes = 0;        // stored before the user data
    uint64_t fileOffset = 0;       // in the track's data file
    uint16_t dataFile = 0;         // index into DiscLayout::dataFiles
    uint8_t dataForm = 0;          // 0 audio, 1 Mode 1, 2 Mode 2
    uint8_t unknownMode = 0;       // the reader could not tell the sector layout
    uint8_t scrambled = 0;         // raw sectors stored as the disc carries them, scrambled
    std::vector<uint32_t> indexes; // entry n is index n
};

class DiscLayout {
public:
    DiscLayout() = default;

    // Appends a track to the last session, opening session 1 on an empty layout.
    void AddTrack(int32_t start, int32_t length);

    // Track and session ranges count tracks by place from 1; the disc
    // numbers them from firstTrackNumber on (a CUE sheet may start at 4).
    std::vector<LayoutTrack> tracks;
    std::vector<SessionRange> sessions;
    uint8_t firstTrackNumber = 1;
    uint64_t imageSize = 0; // 0 for a real disc
    // The files the tracks lie in when not the image file alone: the data
    // files of a CUE sheet's FILE lines.
    std::vector<KString> dataFiles;
    uint8_t mediumType = 0; // 0 for a real disc
};

// Fills `layout` (expected empty) from the disc in `device`; 0, or the
// code of the first query that fails, with what was read so far kept.
int ReadDiscLayout(MMDevice& device, DiscLayout& layout);

} // namespace DrvLib
