/*
 * Splits the disc report into a part that talks to the SDK and a part that does not.
 * GatherDiscFacts walks the sessions and their tracks and stores the answers in a DiscFacts;
 * BuildDiscTab later turns that value into tree, rows, percentage and summary lines without
 * touching the SDK. The two may run on different threads as long as the first has ended before the
 * second starts. Tree and summary are filled side by side, so a change to one usually needs its
 * counterpart in the other.
 */
#include "tools/disc/lorvico/LorvicoDiscTab.h"

#include <cmath>

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/FormServices.h"

namespace Quorvex {

namespace {

constexpr double kMebibyte = 1048576.0;
// Session and track sizes are counts of blocks of this size, whereas the medium's sizes are
// already in bytes; mixing the two up would be off by a factor of 2048.
constexpr double kBlockBytes = 2048.0;
// The smallest Blu-ray media of two and of three recording layers.
constexpr double kTwoLayerBytes = 50050629632.0;
constexpr double kThreeLayerBytes = 100103356416.0;

std::string Trimmed(const std::string& text)
{
    // Strips spaces, not tabs or line ends. For " ab " first is 1 and the last non-space is 2, so
    // two characters are kept; a text of spaces alone gives an empty string.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string RoundedMegabytes(double blocks)
{
    // Rounds to the nearest megabyte, halves upwards: 1000 blocks are 1.95 MB and show as 2, and
    // 256 blocks, exactly half a megabyte, show as 1.
    return std::to_string(std::llround(blocks * kBlockBytes / kMebibyte));
}

// The tree's text of a session or track: "<word> <n>: <MB> MB, LBA: <lba>".
std::string EntryText(const std::string& word, std::int64_t number, double blocks, std::int64_t startLba,
                      const std::string& mb)
{
    return word + " " + std::to_string(number) + ": " + RoundedMegabytes(blocks) + " " + mb +
           ", LBA: " + std::to_string(startLba);
}

} // namespace

std::string LayeredDiscType(std::string name, TMediumTypeCode code, double mediumSize)
{
    // The range test relies on the Blu-ray codes lying next to each other in the enum.
    if (code >= mtcBluray_R && code <= mtcBluray_R_RRM) {
        if (mediumSize >= kTwoLayerBytes)
            name += " DL";
        // Not an alternative to the test above: a medium of three-layer size passes both, so
        // "BD-R" becomes "BD-R DL XL".
        if (mediumSize >= kThreeLayerBytes)
            name += " XL";
    }
    return name;
}

DiscFacts GatherDiscFacts(TQuorvexSDK& sdk, bool noDisc, const std::string& discType)
{
    DiscFacts facts;
    facts.noDisc = noDisc;
    if (noDisc)
        return facts;
    // Each SDK query is followed by the getter for its result, and the result is stored in facts
    // before the next query is made. Keep these pairs together when adding queries.
    facts.medium = sdk.MediumInformation();
    facts.discType = discType;
    // The medium type is tested first, so other media are not asked for track 1 here. If the query
    // fails, the set of file systems stays as constructed.
    if (IsOverwritableMedium(facts.medium.MediumTypeCode) && sdk.GetTrackInformation(0, 1))
        facts.firstTrackSystems = sdk.TrackInformation().FileSystem;
    if (facts.medium.LastSession <= 0)
        return facts;
    // Session and track numbers are 16-bit on the wire.
    const auto first = static_cast<std::uint16_t>(facts.medium.FirstSession);
    const auto last = static_cast<std::uint16_t>(facts.medium.LastSession);
    // The counter is wider than its 16-bit bounds: with last at 65535 a 16-bit counter would wrap
    // to 0 and the loop would not end.
    for (std::uint32_t number = first; number <= last; ++number) {
        GatheredSession session;
        session.number = static_cast<std::int32_t>(number);
        // A session whose query fails is still listed, with its number and a default-constructed
        // info.
        if (sdk.GetSessionInformation(0, session.number))
            session.info = sdk.SessionInformation();
        const auto firstTrack = static_cast<std::uint16_t>(session.info.FirstTrack);
        const auto lastTrack = static_cast<std::uint16_t>(session.info.LastTrack);
        // A first track of 0 stops the loop at once, so a session without track numbers gets no
        // tracks.
        for (std::uint32_t t = firstTrack; t <= lastTrack && t != 0; ++t) {
            GatheredTrack track;
            sdk.GetTrackInformation(0, static_cast<std::int32_t>(t));
            track.info = sdk.TrackInformation();
            // The number asked for is kept whatever the answer holds, since the tree's text is
            // made from it.
            track.info.TrackNumber = static_cast<std::int32_t>(t);
            // The CD-Text is read anew for each audio track.
            if (track.info.Format == tftAudio && sdk.GetCDTextTags(0) &&
                static_cast<std::int32_t>(t) < sdk.CDTextTagsCount()) {
                // The tags are indexed by the track number itself, not by the number less one:
                // track 3 needs a count of at least 4, which the condition above ensures.
                const TCDTextTags& tags = sdk.CDTextTags(static_cast<std::int32_t>(t));
                track.performer = Utf16ToUtf8(tags.Performer);
                track.title = Utf16ToUtf8(tags.Title);
            }
            session.tracks.push_back(std::move(track));
        }
        facts.sessions.push_back(std::move(session));
    }
    return facts;
}

std::string SpaceText(double bytes, const FormServices& services)
{
    // Both figures come from the same byte count, so 734003200 bytes give 700 MB; the megabytes
    // are rounded, not cut off.
    return GroupThousands(std::llround(bytes / kMebibyte)) + " " + services.Translate("Strings2", "MB", "MB") + " (" +
           GroupThousands(std::llround(bytes)) + " " + services.Translate("Strings2", "Bytes", "bytes") + ")";
}

DiscTab BuildDiscTab(const DiscFacts& facts, const FormServices& services)
{
    DiscTab tab;
    tab.hint = "0%";
    // Without a disc there is one row and one summary line. hasTree stays false and percent 0,
    // which makes the window empty its tree and its wheel.
    if (facts.noDisc) {
        const std::string noDisc = services.Translate("Captions3", "NoDisc", "No disc");
        tab.rows.emplace_back(noDisc, "");
        tab.summary.push_back(noDisc);
        return tab;
    }
    const TMediumInfo& medium = facts.medium;
    const std::string mb = services.Translate("Strings2", "MB", "MB");
    tab.hasTree = true;
    tab.root = {facts.discType, diDataDisc, {}};
    // Replaces the root and thereby the first summary line; the "Disc type" row further down still
    // shows discType.
    if (medium.ExtendedMediumType == emtCD_Audio)
        tab.root = {"Audio CD", diAudioDisc, {}};
    tab.summary.push_back(tab.root.text);

    // One pass builds the tree and the summary and adds up the used bytes. The dashes in the
    // summary stand for the depth in the tree: one for a session, two for a track, three for what
    // lies below a track.
    double totalSessionBytes = 0;
    for (const GatheredSession& session : facts.sessions) {
        totalSessionBytes += session.info.SessionSize * kBlockBytes;
        DiscTreeNode node{EntryText(services.Translate("v2.3.0", "Session", "Session"), session.number,
                                    session.info.SessionSize, session.info.StartLBA, mb),
                          diSession,
                          {}};
        tab.summary.push_back(" -" + node.text);
        for (const GatheredTrack& track : session.tracks) {
            const TTrackInfo& info = track.info;
            const std::string text = EntryText(services.Translate("v2.3.0", "Track", "Track"), info.TrackNumber,
                                               info.Size, info.StartLBA, mb);
            if (info.Format != tftAudio) {
                // Each data format other than tftDataMode1 is shown as MODE2.
                DiscTreeNode data{text + (info.Format == tftDataMode1 ? ", MODE1" : ", MODE2"), diDataTrack, {}};
                tab.summary.push_back(" --" + data.text);
                // Adds a child and its summary line together. It holds data by reference, so it
                // must not be called after data has been moved into the session's node below.
                auto system = [&](const std::string& name, int image) {
                    data.children.push_back({name, image, {}});
                    tab.summary.push_back(" ---" + name);
                };
                if (info.FileSystem.Contains(fstBootable))
                    system(services.Translate("v3.0", "Bootable", "Bootable"), diBootable);
                if (info.FileSystem.Contains(fstUDF))
                    system("UDF", diUDF);
                // Joliet is named only as an addition to ISO9660, so the two share one entry.
                if (info.FileSystem.Contains(fstISO9660))
                    system(info.FileSystem.Contains(fstJoliet) ? "ISO9660 + Joliet" : "ISO9660", diISO9660);
                node.children.push_back(std::move(data));
                continue;
            }
            DiscTreeNode audio{text, diAudioTrack, {}};
            tab.summary.push_back(" --" + audio.text);
            const std::string name =
                Trimmed(track.performer).empty() ? track.title : track.performer + " - " + track.title;
            // A performer of spaces counts as none and leaves the title alone; if that is blank
            // too, the track gets neither a child nor a summary line.
            if (!Trimmed(name).empty()) {
                audio.children.push_back({name, diCDTextName, {}});
                tab.summary.push_back(" ---" + name);
            }
            node.children.push_back(std::move(audio));
        }
        tab.root.children.push_back(std::move(node));
    }

    bool complete = false;
    // The sessions' sum takes precedence; the medium's own figure steps in when no session
    // reported a size.
    const double used = totalSessionBytes > 0 ? totalSessionBytes : medium.MediumUsedSize;
    const std::string status = DiscStatusText(medium, facts.firstTrackSystems, services, complete);
    auto row = [&](const char* key, const char* text, const std::string& value, bool summarised) {
        const std::string caption = services.Translate("v3.0", key, text);
        tab.rows.emplace_back(caption, value);
        if (summarised)
            tab.summary.push_back(caption + ": " + value);
    };
    // The disc type stays out of the summary, which already opens with the root's text.
    row("DiscType", "Disc type", facts.discType, false);
    row("DiscStatus", "Disc status", status, true);
    row("DiscSpace", "Disc space", SpaceText(medium.MediumSize, services), true);
    row("UsedSpace", "Used space", SpaceText(used, services), true);
    // A complete disc shows 0 free, whatever free size the medium reports.
    row("FreeSpace", "Free space",
        SpaceText(medium.MediumStatus == mtCompleteDisk ? 0 : medium.MediumFreeSize, services), true);
    row("Sessions", "Sessions", std::to_string(medium.LastSession), false);

    // Both sizes are cut to whole megabytes before dividing: 350.5 MB used of 700 MB counts as 350
    // and gives 50 percent. A medium of less than one megabyte, or of size 0, gives 0 and avoids
    // the division by zero.
    const double sizeMB = std::trunc(medium.MediumSize / kMebibyte);
    const double usedMB = std::trunc(used / kMebibyte);
    tab.percent = sizeMB > 0 ? static_cast<int>(std::trunc(usedMB / sizeMB * 100)) : 0;
    tab.hint = std::to_string(tab.percent) + "%";
    return tab;
}

} // namespace Quorvex
