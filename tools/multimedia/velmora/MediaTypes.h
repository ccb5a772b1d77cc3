// What differs between the media disc tool's three compilation kinds: the
// word that names the kind, its caption, disc sizes, name limit, label key,
// per-entry cost on the disc, speeds without a disc and the adding filter.
// Every rule compares the word with "DVD" and "MP3"; any other word follows
// "AVCHD", except the project set-up, which tests "AVCHD" first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/framework/forms/WriteSpeedList.h"

namespace Quorvex {
class TQuorvexSDK;
struct FormServices;
} // namespace Quorvex

namespace Velmora {

inline constexpr const char* kVideoDvd = "DVD";
inline constexpr const char* kMp3Disc = "MP3";
inline constexpr const char* kAvchdDisc = "AVCHD";

struct MediaTypeRules {
    // The caption's text before " - Korvane"; an empty section means fixed.
    const char* captionSection;
    const char* captionKey;
    const char* captionText;
    // The disc box's entries as indexes of the shared disc size table.
    std::vector<int> discSizes;
    int maxChars;
    const char* labelKey;
    std::int64_t entryCost;
    bool playlistDrop;
    bool dvdVideoTab;
};

const MediaTypeRules& RulesFor(const std::string& type);

// The window's caption for the type.
std::string CaptionFor(const std::string& type, const Quorvex::FormServices& services);

// How a new compilation sets up the engine's project.
enum class ProjectSetup : unsigned char { VideoDvdDialog, Mp3Data, AvchdUdf };
ProjectSetup SetupFor(const std::string& type);
// The data or UDF set-up (the video DVD's comes from its mode dialog).
void ApplyProjectSetup(Quorvex::TQuorvexSDK& sdk, ProjectSetup setup);
// What every compilation kind starts from, once when the window is made.
void ApplyEngineDefaults(Quorvex::TQuorvexSDK& sdk);

// The disc box entry for the medium in the drive; current when the code
// names no medium of the type's list.
int DiscBoxIndexFor(const std::string& type, int code, double mediumSize, int current);

// The speed list without a disc, by type and disc box entry.
Quorvex::SpeedList MediaSpeedsWithoutDisc(const std::string& type, int discBoxIndex);

// The medium the required-disc line names; empty for the largest Blu-ray.
std::string RequiredDiscName(const std::string& type, int discBoxIndex);

// The disc box's texts: each label followed by its unit.
std::vector<std::string> DiscBoxItems(const std::string& type, const std::string& mb, const std::string& gb);

// Medium classes of the disc check before a burn.
// Blank when track 1 shows no file system (the rewritable kinds that
// are formatted rather than appended).
bool BlankTestedByFileSystem(int code);
struct MediumState {
    int code = 0;
    int status = 0;
    double usedSize = 0;
    bool iso9660 = false, joliet = false, udf = false;
};
bool IsBlankForBurn(const MediumState& medium);

// The adding dialog's media filter: texts with their masks, item 0 first.
struct MediaFilterItem {
    std::string text;
    std::vector<std::string> masks;
};
// Empty for a type without a filter.
std::vector<MediaFilterItem> MediaFilterItems(const std::string& type, const Quorvex::FormServices& services);
// Section of the adding dialog's folder (and filter) for the type.
const char* AddDialogSection(const std::string& type);

// File name extensions the conversion takes (upper case, with the point).
bool IsConvertibleVideo(const std::string& name);

} // namespace Velmora
