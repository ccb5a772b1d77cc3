/*
 * Turns the word for the compilation kind into concrete choices: rules, captions, engine set-up,
 * disc box entries, speeds and file filters. Much of it goes through RulesFor, whose disc size
 * list also fixes the order of the disc box, so a box index means something only together with its
 * kind. Engine defaults are applied first and the project set-up on top of them. The remaining
 * functions judge whether a medium counts as blank and whether a file name is a video to convert.
 */
#include "tools/multimedia/velmora/MediaTypes.h"

#include <algorithm>
#include <cctype>

#include "tools/framework/ProductInfo.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/forms/DiscSizes.h"
#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/MediumKinds.h"

namespace Velmora {

using namespace Quorvex;

namespace {

// The order of the size list is the order of the disc box. Index 1 is bdDVDDL here but bdDVD in
// the MP3 rules, so inserting a size shifts the meaning of later indexes.
const MediaTypeRules kVideoDvdRules{"v17.0", "VideoDVD", "DVD-Video", {bdDVD, bdDVDDL}, 127, "DVDDiscLabel",
                                    4330,    false,      true};
const MediaTypeRules kMp3Rules{
    "v3.0", "MP3Disc", "MP3 Disc", {bdCD, bdDVD, bdDVDDL, bdBD25, bdBD50, bdBD100, bdBD128}, 64, "MP3DiscLabel",
    4330,   true,      false};
const MediaTypeRules kAvchdRules{
    "", "", "BDMV/AVCHD", {bdDVD, bdDVDDL, bdBD25, bdBD50, bdBD100, bdBD128}, 127, "DVDDiscLabel", 3247, false, false};

// The shared table's index of a disc box entry; DVD 4.7 outside the list.
int SizeOfEntry(const std::string& type, int discBoxIndex)
{
    const std::vector<int>& sizes = RulesFor(type).discSizes;
    if (discBoxIndex < 0 || discBoxIndex >= static_cast<int>(sizes.size()))
        return bdDVD;
    return sizes[static_cast<std::size_t>(discBoxIndex)];
}

} // namespace

// The references point to constants that live as long as the program, so callers may keep them. An
// unknown word ends at the AVCHD rules instead of failing.
const MediaTypeRules& RulesFor(const std::string& type)
{
    if (type == kVideoDvd)
        return kVideoDvdRules;
    if (type == kMp3Disc)
        return kMp3Rules;
    return kAvchdRules;
}

std::string CaptionFor(const std::string& type, const FormServices& services)
{
    const MediaTypeRules& rules = RulesFor(type);
    const std::string text = *rules.captionSection == '\0'
                                 ? std::string(rules.captionText)
                                 : services.Translate(rules.captionSection, rules.captionKey, rules.captionText);
    return text + " - " + kProductTitle;
}

// The fallback differs from RulesFor: a word that is none of the three gets the MP3 data project
// here, though its sizes and name limit are those of AVCHD.
ProjectSetup SetupFor(const std::string& type)
{
    if (type == kAvchdDisc)
        return ProjectSetup::AvchdUdf;
    if (type == kVideoDvd)
        return ProjectSetup::VideoDvdDialog;
    return ProjectSetup::Mp3Data;
}

// The switches start from an empty set, so whatever was switched on before is dropped and underrun
// protection alone remains. ApplyProjectSetup has to come later, since it raises the UDF version
// and adds switches to this base.
void ApplyEngineDefaults(TQuorvexSDK& sdk)
{
    TBurningOptionSwitches switches;
    switches.Include(osUnderrunProtection);
    sdk.Options().SetSwitches(switches);
    TISOInfo& iso = sdk.ISOInfo();
    iso.SetLevel(ilLevel1);
    // Clears the whole run of flags by their enum values, both ends included. A flag added between
    // these two names is cleared too; one added outside them is not.
    for (int flag = TISOInfo::AddSuffix; flag <= TISOInfo::UseEffectiveDateTime; ++flag)
        iso.SetFlag(static_cast<TISOInfo::Flag>(flag), false);
    sdk.UDFOptions().SetVersion(uv102);
    sdk.UDFOptions().SetPartitionType(upPhysical);
    sdk.DVDVideoOptions().SetPadding(false);
    sdk.DVDVideoOptions().SetForceUppercase(true);
    TReadErrorCorrectionParams& reading = sdk.ReadErrorCorrectionParams();
    reading.ErrorCorrection = false;
    reading.BlankBadSectors = false;
    reading.HardwareRetryCount = 1;
    reading.SoftwareRetryCount = 1;
}

void ApplyProjectSetup(TQuorvexSDK& sdk, ProjectSetup setup)
{
    switch (setup) {
    case ProjectSetup::AvchdUdf:
        sdk.SetProjectType(ptUDFDVD);
        // Replaces the uv102 that ApplyEngineDefaults set.
        sdk.UDFOptions().SetVersion(uv250);
        sdk.UDFOptions().SetIsAvchdDisc(true);
        break;
    case ProjectSetup::Mp3Data: {
        sdk.SetProjectType(ptData);
        TISOInfo& iso = sdk.ISOInfo();
        iso.SetFlag(TISOInfo::AllowManyDirectories, true);
        iso.SetFlag(TISOInfo::AllowLongISO9660Names, false);
        iso.SetLevel(ilLevel1);
        // Reads the current switches and adds Joliet to them; starting from an empty set, as the
        // defaults do, would lose the underrun protection.
        TBurningOptionSwitches switches = sdk.Options().Switches();
        switches.Include(osJolietFileSystem);
        sdk.Options().SetSwitches(switches);
        break;
    }
    // Nothing to do here, because the mode dialog or the command-line branch of NewCompilation
    // sets the project for this kind.
    case ProjectSetup::VideoDvdDialog: break;
    }
}

// Finds the medium's shared size first and then its place in the kind's own list. A bdBD25 medium
// gives entry 2 for AVCHD and entry 3 for MP3.
int DiscBoxIndexFor(const std::string& type, int code, double mediumSize, int current)
{
    // The fallback of -1 marks a medium the size table does not know, and the box then keeps its
    // entry.
    const int size = DiscSizeFor(code, mediumSize, -1);
    if (size < 0)
        return current;
    const std::vector<int>& sizes = RulesFor(type).discSizes;
    const auto found = std::find(sizes.begin(), sizes.end(), size);
    if (found != sizes.end())
        return static_cast<int>(found - sizes.begin());
    // A Blu-ray in a video DVD compilation, or a CD where no CD is offered.
    return current;
}

// The disc box matters for MP3 alone. Video DVD lists the speeds of a DVD and AVCHD those of a 25
// GB Blu-ray, whichever entry is chosen.
SpeedList MediaSpeedsWithoutDisc(const std::string& type, int discBoxIndex)
{
    if (type == kVideoDvd)
        return FixedSpeedList(bdDVD);
    if (type == kMp3Disc)
        return FixedSpeedList(SizeOfEntry(type, discBoxIndex));
    return FixedSpeedList(bdBD25);
}

std::string RequiredDiscName(const std::string& type, int discBoxIndex)
{
    const std::vector<int>& sizes = RulesFor(type).discSizes;
    // An index outside the list gives no name, unlike SizeOfEntry, which falls back to a DVD.
    if (discBoxIndex < 0 || discBoxIndex >= static_cast<int>(sizes.size()))
        return {};
    const int size = sizes[static_cast<std::size_t>(discBoxIndex)];
    // The largest Blu-ray has no name of its own in the line.
    return size == bdBD128 ? std::string() : RequiredMediumName(size);
}

// The texts come in the order of discSizes, so the position picked in the box can index that list
// directly.
std::vector<std::string> DiscBoxItems(const std::string& type, const std::string& mb, const std::string& gb)
{
    std::vector<std::string> items;
    for (int size : RulesFor(type).discSizes) {
        const DiscSize& disc = DiscSizeAt(size);
        items.push_back(disc.label + (disc.gigabytes ? gb : mb));
    }
    return items;
}

bool BlankTestedByFileSystem(int code)
{
    return IsOverwriteMedium(code);
}

// Overwritable media are judged by their file systems and never by status or used size. For the
// others either sign is enough: status 1 with a used size of 0 still counts as blank.
bool IsBlankForBurn(const MediumState& medium)
{
    if (BlankTestedByFileSystem(medium.code))
        return !medium.iso9660 && !medium.joliet && !medium.udf;
    return medium.status == 0 || medium.usedSize == 0;
}

// Item 0 gathers the masks of the items after it. Video gives 8 items, the first with 7 masks;
// audio gives 10, the first with 9.
std::vector<MediaFilterItem> MediaFilterItems(const std::string& type, const FormServices& services)
{
    struct Single {
        const char* text;
        const char* mask;
    };
    const bool video = type == kVideoDvd;
    if (!video && type != kMp3Disc)
        return {};
    static const Single kVideo[] = {{" - AVI", "*.avi"}, {" - MPG", "*.mpg"}, {" - MOV", "*.mov"}, {" - MP4", "*.mp4"},
                                    {" - WMV", "*.wmv"}, {" - MKV", "*.mkv"}, {" - VOB", "*.vob"}};
    static const Single kAudio[] = {{" - WAV", "*.wav"}, {" - MP3", "*.mp3"},   {" - OGG", "*.ogg"},
                                    {" - WMA", "*.wma"}, {" - FLAC", "*.flac"}, {" - M4A", "*.m4a"},
                                    {" - AAC", "*.aac"}, {" - AC3", "*.ac3"},   {" - APE", "*.ape"}};
    std::vector<MediaFilterItem> items;
    items.push_back({video ? services.Translate("v16.0", "VideoFormats", "All video formats")
                           : services.Translate("v16.0", "AudioFormats", "All audio formats"),
                     {}});
    // Generic because the two arrays differ in length. The front item is fetched anew on each
    // turn, since push_back can move the vector's items and a kept reference would then dangle.
    auto add = [&items](const auto& singles) {
        for (const Single& single : singles) {
            items.push_back({single.text, {single.mask}});
            items.front().masks.emplace_back(single.mask);
        }
    };
    if (video)
        add(kVideo);
    else
        add(kAudio);
    return items;
}

const char* AddDialogSection(const std::string& type)
{
    if (type == kVideoDvd)
        return "Korvane - DVDVideo";
    if (type == kMp3Disc)
        return "Korvane - MP3";
    return "Korvane - BDMV";
}

// The last point decides and case does not matter: "clip.Mp4" becomes ".MP4" and passes, while
// "clip.avi.txt" is tested as ".TXT" and fails. A name without a point is refused.
bool IsConvertibleVideo(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot);
    // The unsigned char parameter matters, because toupper is undefined for the negative values a
    // plain char can hold for bytes above 127.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const char* known : {".VOB", ".MPG", ".AVI", ".MOV", ".MP4", ".WMV", ".MKV"})
        if (extension == known)
            return true;
    return false;
}

} // namespace Velmora
