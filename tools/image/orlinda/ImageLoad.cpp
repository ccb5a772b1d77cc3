/*
 * Opens a disc image through the engine and turns its content into what can be listed.
 * LoadImageContent sets the path, reads the medium type and then takes one of two ways: an audio
 * CD becomes one entry per track, named from a cue sheet beside the image, and other media become
 * a folder tree under the volume label. Errors that end a load carry the number of the step that
 * failed, and loaded is set last.
 */
#include "tools/image/orlinda/ImageLoad.h"

#include <filesystem>
#include <fstream>

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/ItemDialogs.h"

namespace Quorvex {

namespace {

// Blanks and control characters off both ends.
std::string Trimmed(const std::string& text)
{
    std::size_t start = 0, end = text.size();
    // The cast keeps bytes above 127, such as those of UTF-8 letters, from comparing as negative
    // and being cut off.
    while (start < end && static_cast<unsigned char>(text[start]) <= ' ')
        ++start;
    while (end > start && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.substr(start, end - start);
}

std::string TwoDigits(int number)
{
    // 7 gives "07" and 12 stays "12".
    return number < 10 && number >= 0 ? "0" + std::to_string(number) : std::to_string(number);
}

std::string TrackLine(int track)
{
    // Compared with whole trimmed cue lines, so the form has to be exact, as in "TRACK 03 AUDIO".
    return "TRACK " + TwoDigits(track) + " AUDIO";
}

// The keyword is ASCII: it is matched byte by byte, so a position found
// is one of the line itself whatever code page the sheet's text is in.
std::string AsciiLowerCased(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string WithoutWord(std::string line, const std::string& word)
{
    const std::string lowerWord = AsciiLowerCased(word);
    // An empty word would match at every position and erase nothing, and the loop would never end.
    if (!lowerWord.empty())
        for (std::size_t at = 0; (at = AsciiLowerCased(line).find(lowerWord, at)) != std::string::npos;)
            line.erase(at, lowerWord.size());
    // A line reading PERFORMER "Some Band" ends up as Some Band.
    std::erase(line, '"');
    return Trimmed(line);
}

// The value of the first line from the track's line on that holds the
// keyword, before the next track's line.
std::string TrackTag(const std::vector<std::string>& lines, std::size_t trackLine, int track, const char* keyword)
{
    // The search for track 3 stops at "TRACK 04 AUDIO"; for the last track no such line comes and
    // it runs to the end.
    const std::string next = TrackLine(track + 1);
    for (std::size_t i = trackLine; i < lines.size(); ++i) {
        if (lines[i].find(keyword) != std::string::npos)
            return WithoutWord(lines[i], keyword);
        if (Trimmed(lines[i]) == next)
            break;
    }
    return {};
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    // Opened as binary, so the carriage return of a CRLF line is still there on every platform and
    // is removed by hand. A file that does not open gives no lines.
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string StageError(TQuorvexSDK& burner, int stage)
{
    // The stage and the engine's code are joined without a gap: stage 3 with code 12 reads "Error
    // 312".
    return "Error " + std::to_string(stage) + std::to_string(burner.LastError()) + " - " +
           Utf16ToUtf8(burner.LastErrorText());
}

void LoadAudio(TQuorvexSDK& burner, const std::string& path, const ImageLoadContext& context, ImageLoadResult& result)
{
    result.audio = true;
    if (!burner.GetSessionInformation(0, 1)) {
        result.error = StageError(burner, 3);
        return;
    }
    result.tree = {FolderNode{context.audioRootCaption, {}}};
    // For disc.bin this is disc.cue in the same folder. Without that sheet the list is empty and
    // the tracks are named by number.
    const std::string cue = std::filesystem::path(path).replace_extension(".cue").string();
    const std::vector<std::string> lines =
        std::filesystem::is_regular_file(cue) ? ReadLines(cue) : std::vector<std::string>{};
    const std::string type = context.typeName ? context.typeName(".wav", false) : std::string();
    const std::string date = ShortDateTimeText(context.now);
    const int first = static_cast<int>(burner.SessionInformation().FirstTrack);
    const int last = static_cast<int>(burner.SessionInformation().LastTrack);
    for (int t = first; t <= last; ++t) {
        burner.GetTrackInformation(0, t); // a failure leaves what the wrapper holds
        // An audio sector holds 2352 bytes, so 1000 sectors give 2352000. The cast comes first to
        // make the multiplication 64-bit.
        const std::int64_t size = static_cast<std::int64_t>(burner.TrackInformation().Size) * 2352;
        SessionEntry entry;
        entry.caption = GetCDText(lines, t) + ".wav";
        entry.icon = EntryIcon::Track;
        entry.columns = {GroupedNumber(static_cast<double>(size)), type, date, std::to_string(size), "\\", "\\", "1"};
        entry.date = context.now;
        entry.track = t;
        result.tracks.push_back(std::move(entry));
        result.tracksSize += size;
    }
    result.loaded = true;
}

void LoadData(TQuorvexSDK& burner, ImageLoadResult& result)
{
    if (!burner.GetSessionInformation(0, 1)) {
        result.error = StageError(burner, 3);
        return;
    }
    if (!burner.GetTrackInformation(0, 1)) {
        result.error = StageError(burner, 4);
        return;
    }
    std::string caption = "ISO";
    burner.SetDiskSession(1);
    // Whether the session could be selected is taken from LastError, not from the call itself.
    if (burner.LastError() != 0) {
        result.error = StageError(burner, 5);
        return;
    }
    const TFileSystemTypes systems = burner.TrackInformation().FileSystem;
    // Each label is asked for only when the track has that file system. UDF comes second, so its
    // label wins when both have one, and "ISO" stays when neither does.
    if (systems.Contains(fstISO9660) && burner.GetISOVolumeInformation() &&
        !burner.ISOVolumeInformation().VolumeLabel.empty())
        caption = Utf16ToUtf8(burner.ISOVolumeInformation().VolumeLabel);
    if (systems.Contains(fstUDF) && burner.GetUDFVolumeInformation() &&
        !burner.UDFVolumeInformation().VolumeLabel.empty())
        caption = Utf16ToUtf8(burner.UDFVolumeInformation().VolumeLabel);
    result.tree = {FolderNode{caption, {}}};
    BuildTree(burner, result.tree, "\\");
    result.loaded = true;
}

} // namespace

std::string GetCDText(const std::vector<std::string>& cueLines, int track)
{
    const std::string own = TrackLine(track);
    std::size_t trackLine = 0;
    // The first matching line wins, and 0 is left to mean not found.
    for (std::size_t i = 0; i < cueLines.size(); ++i)
        if (Trimmed(cueLines[i]) == own) {
            trackLine = i;
            break;
        }
    // Line 0 is never a track's line: the disc's own lines come first.
    std::string performer, title;
    if (trackLine > 0) {
        performer = TrackTag(cueLines, trackLine, track, "PERFORMER");
        title = TrackTag(cueLines, trackLine, track, "TITLE");
    }
    // A performer Band and a title Song give "Band - Song"; one alone stands by itself, and with
    // neither, track 3 becomes "Track 03".
    if (!performer.empty() && !title.empty())
        return performer + " - " + title;
    if (!title.empty())
        return title;
    if (!performer.empty())
        return performer;
    return "Track " + TwoDigits(track);
}

ImageLoadResult LoadImageContent(TQuorvexSDK& burner, const std::string& path, const ImageLoadContext& context)
{
    ImageLoadResult result;
    if (!burner.SetImageFilePath(Utf8ToUtf16(path))) {
        result.error = StageError(burner, 1);
        return result;
    }
    if (!burner.GetMediumInformation(0)) {
        result.error = StageError(burner, 2);
        return result;
    }
    if (burner.MediumInformation().ExtendedMediumType == emtCD_Audio)
        LoadAudio(burner, path, context, result);
    else
        LoadData(burner, result);
    return result;
}

} // namespace Quorvex
