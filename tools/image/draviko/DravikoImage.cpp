/*
 * Decides from an image's path, size and track list how it is burned and what disc it needs,
 * without touching a drive. Cue images go from CueSheetOf to ReadCueImageFiles, which yields
 * either data files or a problem text. Raw images go through PlanRawTracks, whose entries
 * PlannedBytes then measures. The size checks and the capacity display work on a plain byte count,
 * so they serve every kind of image.
 */
#include "tools/image/draviko/DravikoImage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tools/framework/CueSheetFiles.h"
#include "tools/framework/QuorvexAudioTypes.h"
#include "tools/framework/QuorvexDevices.h"
#include "tools/framework/forms/DiscInfoForms.h"
#include "tools/framework/forms/DiscSizes.h"

namespace Quorvex {

namespace {

constexpr std::int64_t kMB = 1048576;
constexpr std::int64_t kGB = 1073741824;
// Largest images that ask for a CD, a DVD and a double-layer DVD.
constexpr std::int64_t kCdImageLimit = 838860800;
// What a CD and a single-layer DVD take before the insert form asks for another.
constexpr std::int64_t kCdMediumLimit = 840957664;
constexpr std::int64_t kDvdMediumLimit = 4706074624;
// Track 1's pause, which begins the program area at LBA -150.
constexpr std::int32_t kPregapSectors = 150;

} // namespace

ImageRoad RoadOf(const std::string& imagePath)
{
    const std::string extension = UpperExtension(imagePath);
    if (extension == ".ISO")
        return ImageRoad::Iso;
    if (extension == ".CUE" || extension == ".BIN")
        return ImageRoad::Cue;
    return ImageRoad::Raw;
}

std::string CueSheetOf(const std::string& imagePath)
{
    // A path that already ends in ".cue" keeps its own spelling, which matters where file names
    // are case-sensitive. Whether the sheet exists shows only in ReadCueImageFiles.
    return UpperExtension(imagePath) == ".CUE" ? imagePath : WithExtension(imagePath, ".cue");
}

CueImageFiles ReadCueImageFiles(const std::string& cuePath)
{
    CueImageFiles found;
    std::ifstream in(cuePath, std::ios::binary);
    if (!in) {
        found.problem = "The CUE sheet cannot be read: " + cuePath;
        return found;
    }
    const CueDataFiles sheet = ReadCueDataFiles({std::istreambuf_iterator<char>(in), {}});
    if (!sheet.error.empty()) {
        found.problem = sheet.errorLine > 0 ? "Line " + std::to_string(sheet.errorLine) + ": " + sheet.error + "."
                                            : "The CUE sheet is not valid: " + sheet.error + ".";
        return found;
    }
    for (const CueDataFiles::File& file : sheet.files) {
        std::string path = CueDataFilePath(cuePath, file.name);
        if (path.empty()) {
            found.problem = "Line " + std::to_string(file.line) + ": the file \"" + file.name + "\" is missing.";
            // Drops the files found so far, so a result with a problem never carries a partial
            // list.
            found.paths.clear();
            return found;
        }
        found.paths.push_back(std::move(path));
    }
    return found;
}

std::string RequiredMediumOf(std::int64_t imageBytes)
{
    // Each limit is inclusive: 838860800 bytes still ask for a CD, one byte more moves on to the
    // DVD test. Anything above the double-layer DVD gets bdBD50, however large it is.
    const int disc = imageBytes <= kCdImageLimit                  ? bdCD
                     : imageBytes <= DiscSizeAt(bdDVD).capacity   ? bdDVD
                     : imageBytes <= DiscSizeAt(bdDVDDL).capacity ? bdDVDDL
                                                                  : bdBD50;
    return " " + RequiredMediumName(disc);
}

// Only codes 1 to 3, 5 and 7 to 11 are measured. For any other code Fits means that no limit was
// applied. An image exactly as large as the limit fits.
SizeVerdict CheckImageSize(int mediumCode, std::int64_t imageBytes)
{
    if (mediumCode >= 1 && mediumCode <= 3 && imageBytes > kCdMediumLimit)
        return SizeVerdict::CdTooSmall;
    const bool singleLayerDvd = mediumCode == 5 || (mediumCode >= 7 && mediumCode <= 11);
    if (singleLayerDvd && imageBytes > kDvdMediumLimit)
        return SizeVerdict::DvdTooSmall;
    return SizeVerdict::Fits;
}

const char* AvailableMegabytes(SizeVerdict verdict)
{
    // These are the two medium limits in units of 1048576 bytes, rounded, so they must change
    // together with the constants. Fits would also give "4,488"; ask only after a too-small
    // verdict.
    return verdict == SizeVerdict::CdTooSmall ? "802" : "4,488";
}

std::vector<RawTrackEntry> PlanRawTracks(const std::vector<ImageTrack>& tracks)
{
    std::vector<RawTrackEntry> plan;
    std::int32_t gapStart = -kPregapSectors;
    std::int32_t number = 1;
    for (const ImageTrack& track : tracks) {
        // One unusable track voids the whole plan. An empty track list gives the same empty
        // result.
        if (track.dataMask == 0 || track.sectorBytes <= 0)
            return {};
        // If track 1 covers sectors 0 to 999 and track 2 starts at 1150, gapStart is 1000 and the
        // gap 150.
        const std::int32_t gap = track.start - gapStart;
        // The file must hold the whole gap: with only 100 of 150 sectors kept, the engine makes
        // all 150.
        const bool kept = gap > 0 && track.pregapSectors >= gap;
        // Track 1's usual pause the engine adds itself when the file lacks it.
        if (gap > 0 && (kept || number > 1 || track.start != 0)) {
            // A kept pause lies directly before the track's data. With 2352-byte sectors and track
            // 2 at offset 2704800, a gap of 150 begins at 2704800 - 352800 = 2352000.
            const std::int64_t offset = kept ? track.fileOffset - std::int64_t{gap} * track.sectorBytes : 0;
            plan.push_back(
                {number, 0, track.format, gapStart, gap, offset, kept ? track.dataMask : 0, track.sectorBytes});
        }
        plan.push_back(
            {number, 1, track.format, track.start, track.size, track.fileOffset, track.dataMask, track.sectorBytes});
        gapStart = track.start + track.size;
        ++number;
    }
    return plan;
}

std::int64_t PlannedBytes(const std::vector<RawTrackEntry>& plan)
{
    std::int64_t end = 0;
    // Takes the furthest end and not a sum, so unread stretches between entries count too. Pauses
    // made by the engine read nothing. The product is widened first, since 1000000 sectors of 2352
    // bytes exceed 32 bits.
    for (const RawTrackEntry& entry : plan)
        if (entry.dataMask != 0)
            end = std::max(end, entry.offset + std::int64_t{entry.length} * entry.sectorBytes);
    return end;
}

CapacityView MeasureAgainst(std::int64_t imageBytes, int discIndex)
{
    const std::int64_t capacity = DiscSizeAt(discIndex < 0 || discIndex >= kDiscSizeCount ? bdDVD : discIndex).capacity;
    const std::int64_t free = capacity - imageBytes;
    CapacityView view;
    // An image that fills the disc exactly does not fit and shows 0 megabytes missing.
    view.fits = free > 0;
    if (view.fits) {
        // Truncated and not rounded, so an image that fits stays below 100.
        view.percent = static_cast<int>(static_cast<double>(imageBytes) / static_cast<double>(capacity) * 100);
        view.freeMegabytes = static_cast<std::int64_t>(std::llround(static_cast<double>(free) / kMB));
    } else {
        view.percent = 100;
        view.freeMegabytes = static_cast<std::int64_t>(std::llround(static_cast<double>(-free) / kMB));
    }
    // Exactly 1073741824 bytes still read as 1024 megabytes, while 1610612736 become "1.50"
    // gigabytes.
    view.totalInGigabytes = imageBytes > kGB;
    if (view.totalInGigabytes) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(imageBytes) / kGB);
        view.totalNumber = text;
    } else {
        view.totalNumber = GroupThousands(std::llround(static_cast<double>(imageBytes) / kMB));
    }
    return view;
}

// An empty file also gives 0; RegularFileExists tells the two cases apart. Symbolic links are
// followed in both.
std::int64_t FindFileSize(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return info.st_size;
}

bool RegularFileExists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace Quorvex
