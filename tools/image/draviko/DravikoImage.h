// Draviko's rules about an image file: which road it takes to the engine,
// which file is measured, the disc it asks for, whether the disc in the
// drive can hold it, the raw-track plan of a raw image, and the capacity
// display against a chosen disc size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/framework/QuorvexAudioTypes.h"
#include "tools/framework/forms/PathParts.h"

namespace Quorvex {

enum class ImageRoad : unsigned char {
    Iso, // handed to the engine whole
    Cue, // a CUE sheet becomes a CUE project
    Raw, // tracks described to the engine, read from the image itself
};

// By the image's extension, case ignored: ".iso", ".cue" and ".bin", any other.
ImageRoad RoadOf(const std::string& imagePath);
// The CUE sheet a ".cue" or ".bin" image is burned from.
std::string CueSheetOf(const std::string& imagePath);

// The data files a CUE sheet's FILE lines name, found as the engine finds
// them, or what keeps the sheet from being burned: the line and what is
// wrong there, or the missing file with its path.
struct CueImageFiles {
    std::vector<std::string> paths;
    std::string problem;
};
CueImageFiles ReadCueImageFiles(const std::string& cuePath);

// The medium name a size needs, with its leading blank (" CD-R/RW", ...).
std::string RequiredMediumOf(std::int64_t imageBytes);

// What the check before a burn says of a disc too small for the image.
enum class SizeVerdict : unsigned char { Fits, CdTooSmall, DvdTooSmall };
SizeVerdict CheckImageSize(int mediumCode, std::int64_t imageBytes);
// "802" or "4,488": the megabytes a too-small disc offers.
const char* AvailableMegabytes(SizeVerdict verdict);

// A track as the engine describes the image, and where the file keeps it.
struct ImageTrack {
    std::int32_t start = 0; // LBA
    std::int32_t size = 0;  // sectors
    int format = 0;         // TRawwriteTrackFormat
    std::int64_t fileOffset = 0;
    std::int32_t sectorBytes = 0;
    int dataMask = 0; // TRawwriteDataTypeFlags of a kept sector; 0: none the raw tracks take
    std::int32_t pregapSectors = 0;
};

struct RawTrackEntry {
    std::int32_t number = 0, index = 0;
    int format = 0;
    std::int32_t start = 0, length = 0;
    std::int64_t offset = 0;
    // The sector parts the file holds (TRawwriteDataTypeFlag bits), 0 for a
    // pause the engine makes, and the bytes the file keeps per sector.
    int dataMask = rdtData;
    std::int32_t sectorBytes = 0;
    bool operator==(const RawTrackEntry&) const = default;
};

// The raw-track list for an image's tracks in disc order, numbered from 1
// across sessions: a gap entry (index 0) before each track that does not
// start where the one before it ended (for the first one: at -150), read
// from the file when it keeps those sectors, else made by the engine; then
// the track entry (index 1). Each entry reads its sectors as the file keeps
// them. Empty when a track's sectors are kept in a way the raw tracks
// cannot take.
std::vector<RawTrackEntry> PlanRawTracks(const std::vector<ImageTrack>& tracks);
// The bytes of the image file a plan reads, up to the end of its furthest entry.
std::int64_t PlannedBytes(const std::vector<RawTrackEntry>& plan);

// The capacity display of the image against a disc size.
struct CapacityView {
    bool fits = false; // false: red, full wheel
    int percent = 0;
    std::int64_t freeMegabytes = 0; // the megabytes missing when it does not fit
    // The total as a number and whether it is in gigabytes ("#.#0") or
    // megabytes ("#,0").
    bool totalInGigabytes = false;
    std::string totalNumber;
};
// An index outside the box counts as the single-layer DVD size.
CapacityView MeasureAgainst(std::int64_t imageBytes, int discIndex);

// The size of a regular file, 0 when there is none.
std::int64_t FindFileSize(const std::string& path);
bool RegularFileExists(const std::string& path);

} // namespace Quorvex
