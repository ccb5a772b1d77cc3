#include "tools/image/draviko/DravikoImage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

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
// Sectors of the pregap a raw image may hold before its first track.
constexpr std::int32_t kPregapSectors = 150;
constexpr int kUserDataPart = rdtData;
constexpr int kRawMode1Parts = rdtSyncHeader | rdtData | rdtEDCECC;
// A whole CD sector, and the user data of a mode 1 one.
constexpr int kRawSectorBytes = 2352;
constexpr int kUserDataBytes = 2048;

std::string UpperExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension;
}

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

std::string WithExtension(const std::string& path, const char* extension)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + extension;
    return path.substr(0, dot) + extension;
}

std::string CueSheetOf(const std::string& imagePath)
{
    return UpperExtension(imagePath) == ".CUE" ? imagePath : WithExtension(imagePath, ".cue");
}

std::string RequiredMediumOf(std::int64_t imageBytes)
{
    const int disc = imageBytes <= kCdImageLimit                  ? bdCD
                     : imageBytes <= DiscSizeAt(bdDVD).capacity   ? bdDVD
                     : imageBytes <= DiscSizeAt(bdDVDDL).capacity ? bdDVDDL
                                                                  : bdBD50;
    return " " + RequiredMediumName(disc);
}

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
    return verdict == SizeVerdict::CdTooSmall ? "802" : "4,488";
}

int SectorBytesOf(int format)
{
    return format == rtfMode1 ? kUserDataBytes : kRawSectorBytes;
}

std::vector<RawTrackEntry> PlanRawTracks(const std::vector<ImageTrack>& tracks, std::int64_t fileBytes)
{
    std::int64_t total = 0, whole = 0;
    bool mode1 = false;
    for (const ImageTrack& track : tracks) {
        total += std::int64_t{SectorBytesOf(track.format)} * track.size;
        whole += std::int64_t{kRawSectorBytes} * track.size;
        mode1 = mode1 || track.format == rtfMode1;
    }
    // Only a file of exactly that many whole sectors, with or without the
    // pregap before them: user data with a pregap can come close in size.
    const bool rawSectors =
        mode1 && (fileBytes == whole || fileBytes == whole + std::int64_t{kPregapSectors} * kRawSectorBytes);
    if (rawSectors)
        total = whole;
    auto sectorBytes = [rawSectors](int format) -> std::int64_t {
        return rawSectors ? kRawSectorBytes : SectorBytesOf(format);
    };
    auto dataMask = [rawSectors](int format) {
        return rawSectors && format == rtfMode1 ? kRawMode1Parts : kUserDataPart;
    };
    std::int32_t gapStart = fileBytes > total ? -kPregapSectors : 0;
    std::vector<RawTrackEntry> plan;
    std::int64_t offset = 0;
    std::int32_t number = 1;
    for (const ImageTrack& track : tracks) {
        const std::int64_t bytes = sectorBytes(track.format);
        if (track.start != gapStart) {
            const std::int32_t gap = track.start - gapStart;
            plan.push_back({number, 0, track.format, gapStart, gap, offset, dataMask(track.format)});
            offset += std::int64_t{gap} * bytes;
        }
        plan.push_back({number, 1, track.format, track.start, track.size, offset, dataMask(track.format)});
        offset += std::int64_t{track.size} * bytes;
        gapStart = track.start + track.size;
        ++number;
    }
    return plan;
}

std::int64_t PlannedBytes(const std::vector<RawTrackEntry>& plan)
{
    if (plan.empty())
        return 0;
    const RawTrackEntry& last = plan.back();
    const int bytes = last.dataMask == kRawMode1Parts ? kRawSectorBytes : SectorBytesOf(last.format);
    return last.offset + std::int64_t{last.length} * bytes;
}

CapacityView MeasureAgainst(std::int64_t imageBytes, int discIndex)
{
    const std::int64_t capacity = DiscSizeAt(discIndex < 0 || discIndex >= kDiscSizeCount ? bdDVD : discIndex).capacity;
    const std::int64_t free = capacity - imageBytes;
    CapacityView view;
    view.fits = free > 0;
    if (view.fits) {
        view.percent = static_cast<int>(static_cast<double>(imageBytes) / static_cast<double>(capacity) * 100);
        view.freeMegabytes = static_cast<std::int64_t>(std::llround(static_cast<double>(free) / kMB));
    } else {
        view.percent = 100;
        view.freeMegabytes = static_cast<std::int64_t>(std::llround(static_cast<double>(-free) / kMB));
    }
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
