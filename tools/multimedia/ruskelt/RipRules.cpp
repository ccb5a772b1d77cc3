/*
 * Holds the window-free rules of ripping: captions and file names, the selection summary, sorting,
 * format tables and the stored options. Most functions work on their arguments alone; finding a
 * free file name also looks at the disk. Indexes outside the format and bit-rate tables get a
 * fallback, so option values can be passed in as they were read.
 */
#include "tools/multimedia/ruskelt/RipRules.h"

#include "tools/framework/forms/DiscCopySettings.h"
#include "tools/framework/forms/RunTexts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sys/stat.h>

namespace Ruskelt {

using Quorvex::SettingsKeys::kMainSection;

namespace {

std::string Trimmed(const std::string& text)
{
    // Only blanks count, not tabs; a text of nothing but blanks becomes empty.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Pads to at least two digits: 7 gives "07", 100 stays "100".
std::string TwoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// A folder of that name counts as existing too; a stat that fails for whatever reason counts as
// absent.
bool Exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

std::string Lower(std::string text)
{
    // tolower is undefined for negative values, which bytes of UTF-8 text can be where char is
    // signed; hence the cast.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::string TrackText(int number)
{
    return "Track " + TwoDigits(number);
}

std::string TagName(const std::string& performer, const std::string& title, int number)
{
    // A blank performer leaves the title alone, without a leading " - ".
    std::string name = Trimmed(performer).empty() ? title : performer + " - " + title;
    if (Trimmed(name).empty())
        name = "Track" + TwoDigits(number);
    return name;
}

std::string RowCaption(const TrackRow& row, bool useTags)
{
    if (!useTags)
        return TrackText(row.number);
    std::string name = Trimmed(row.performer).empty() ? row.title : row.performer + " - " + row.title;
    // The fallback here is "Track 07" with a space, unlike the "Track07" of TagName.
    return name.empty() ? TrackText(row.number) : name;
}

std::string SafeFileName(const std::string& caption, int number)
{
    std::string name;
    // "AC/DC" becomes "ACDC", so a caption can't point into another folder.
    for (const char c : caption)
        if (c != '/' && c != '\0')
            name += c;
    // The search for a character other than a dot also fails on an empty name, so "", "." and ".."
    // all take the track number.
    if (name.find_first_not_of('.') == std::string::npos || Trimmed(name).empty())
        return TrackText(number);
    return name;
}

std::string StatusText(const std::vector<TrackRow>& rows, const StatusWords& words)
{
    std::int64_t bytes = 0;
    int selected = 0;
    for (const TrackRow& row : rows)
        if (row.selected) {
            bytes += row.bytes;
            ++selected;
        }
    // With nothing selected the line only counts the rows, as in " Tracks: 12", and is empty
    // without rows.
    if (selected == 0)
        return rows.empty() ? std::string() : " " + words.tracks + " " + std::to_string(rows.size());
    std::string size;
    // Bytes and KB are whole numbers, KB rounded down: 2047 bytes show as 1 KB. MB is rounded to
    // the nearest hundredth by adding half a megabyte before dividing.
    if (bytes < 1024)
        size = Quorvex::GroupThousands(bytes) + " " + words.bytes;
    else if (bytes < 1048576)
        size = Quorvex::GroupThousands(bytes / 1024) + " " + words.kb;
    else if (bytes < 1073741824) {
        // "#,0.##": up to two decimals, trailing zeros dropped.
        const std::int64_t hundredths = (bytes * 100 + 524288) / 1048576;
        // 1,572,864 bytes make 150 hundredths: 1 before the point and a rest of 50, shown as
        // "1.5".
        size = Quorvex::GroupThousands(hundredths / 100);
        if (const auto rest = hundredths % 100; rest != 0) {
            // Two digits keep a rest of 5 as ".05". As the rest isn't zero, at most one trailing
            // zero has to go.
            std::string decimals = TwoDigits(static_cast<int>(rest));
            if (decimals.back() == '0')
                decimals.pop_back();
            size += "." + decimals;
        }
        size += " " + words.mb;
    }
    return " " + words.selected + " " + size + " (" + words.tracks + " " + std::to_string(selected) + ")";
}

void SortRows(std::vector<TrackRow>& rows, int column, bool reversed)
{
    // Must stay a strict ordering, false for equal rows, as stable_sort requires.
    const auto before = [column](const TrackRow& a, const TrackRow& b) {
        switch (column) {
        case 0: return Lower(a.caption) < Lower(b.caption);
        case 1: return a.bytes > b.bytes;
        default: return false; // every row has the same type and date
        }
    };
    // Reversing swaps the arguments instead of negating the result, so equal rows still compare as
    // equal and keep their present order in both directions.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const TrackRow& a, const TrackRow& b) { return reversed ? before(b, a) : before(a, b); });
}

std::string FormatExtension(int format)
{
    static const char* const kExtensions[] = {".mp3", ".aac", ".ogg", ".flac", ".wav"};
    return format >= 0 && format < 5 ? kExtensions[format] : "";
}

// WAV and unknown values also come out as MP3, so callers have to handle WAV before asking.
Quorvex::TEncoderType FormatEncoder(int format)
{
    switch (static_cast<OutputFormat>(format)) {
    case OutputFormat::AAC: return Quorvex::etAAC;
    case OutputFormat::OGG: return Quorvex::etOGG;
    case OutputFormat::FLAC: return Quorvex::etFLAC;
    default: return Quorvex::etMP3;
    }
}

int BitrateOf(int index)
{
    // Index 3 gives 192; the default index 5 gives 320.
    static const int kRates[] = {64, 96, 128, 192, 256, 320};
    return index >= 0 && index < 6 ? kRates[index] : 320;
}

RipOptions ReadRipOptions(const Quorvex::TSettingsFile& file)
{
    // The struct's initial values serve as the defaults for the reads. Numbers aren't
    // range-checked here; FormatExtension and BitrateOf deal with odd ones.
    RipOptions options;
    options.lowRead = file.ReadBool(kMainSection, Quorvex::DiscCopyKeys::kLowRead, options.lowRead);
    options.format = file.ReadInteger(kMainSection, "GrabFormat", options.format);
    options.bitrate = file.ReadInteger(kMainSection, "GrabBitrate", options.bitrate);
    options.quality = file.ReadInteger(kMainSection, "Quality", options.quality);
    options.cueCDText = file.ReadBool(kMainSection, "CueCDText", options.cueCDText);
    options.tags = file.ReadBool(kMainSection, "Tags", options.tags);
    options.name = file.ReadBool(kMainSection, "GrabName", options.name);
    options.cueTracks = file.ReadBool(kMainSection, "CueTracks", options.cueTracks);
    return options;
}

// Keys and types must match ReadRipOptions. This changes the settings object only; saving it is up
// to the caller.
void WriteRipOptions(Quorvex::TSettingsFile& file, const RipOptions& options)
{
    file.WriteBool(kMainSection, Quorvex::DiscCopyKeys::kLowRead, options.lowRead);
    file.WriteInteger(kMainSection, "GrabFormat", options.format);
    file.WriteInteger(kMainSection, "GrabBitrate", options.bitrate);
    file.WriteBool(kMainSection, "CueCDText", options.cueCDText);
    file.WriteBool(kMainSection, "Tags", options.tags);
    file.WriteBool(kMainSection, "GrabName", options.name);
    file.WriteInteger(kMainSection, "Quality", options.quality);
    file.WriteBool(kMainSection, "CueTracks", options.cueTracks);
}

std::string UniqueFileName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot counts only after the last slash: "/a.b/song" has no extension and becomes
    // "/a.b/song(1)", while "/a/song.mp3" becomes "/a/song(1).mp3".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? path.substr(0, dot) : path;
    const std::string extension = hasExtension ? path.substr(dot) : std::string();
    // The path itself isn't tested here; RipNext does that before calling.
    for (int i = 1; i <= 100000; ++i) {
        std::string candidate = stem + "(" + std::to_string(i) + ")" + extension;
        if (!Exists(candidate))
            return candidate;
    }
    return path;
}

std::string ElapsedText(int seconds)
{
    return Quorvex::ClockText(seconds);
}

} // namespace Ruskelt
