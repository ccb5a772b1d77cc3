/*
 * Builds CUE sheets as text and reads them back with two separate parsers. The writers collect the
 * whole sheet in memory, hand it to WriteFileAtomically and return its result. ReadCueTexts is
 * lenient: it picks out files, numbers and texts and passes over lines it does not know.
 * ReadCueDataFiles is strict: it splits each line into fields, has CueLineFault judge them and
 * stops at the first fault. CueDataFilePath then looks on disk for a name taken from such a sheet.
 * No state is kept between calls.
 */
#include "tools/framework/CueSheetFiles.h"

#include <algorithm>
#include <initializer_list>
#include <cctype>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/framework/SettingsFile.h"

namespace Quorvex {

namespace {

constexpr std::int64_t kFramesPerSecond = 75;
constexpr std::int64_t kFramesPerMinute = 60 * kFramesPerSecond;
constexpr const char* kLineEnd = "\r\n";

std::string TwoDigits(std::int64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(value));
    return text;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The text between the line's first and last double quote.
std::string QuotedValue(const std::string& line)
{
    const auto first = line.find('"');
    const auto last = line.rfind('"');
    // With a single quote on the line both searches find the same position, and the length
    // computed below would wrap around to a huge value.
    if (first == std::string::npos || last == first)
        return {};
    return line.substr(first + 1, last - first - 1);
}

} // namespace

std::string FormatMSF(std::int64_t sectors)
{
    // A negative count is written as 00:00:00. As an example, 10000 sectors are 2 minutes (9000),
    // 13 seconds (975 of the remaining 1000) and 25 frames: "02:13:25".
    if (sectors < 0)
        sectors = 0;
    return TwoDigits(sectors / kFramesPerMinute) + ":" + TwoDigits(sectors % kFramesPerMinute / kFramesPerSecond) +
           ":" + TwoDigits(sectors % kFramesPerSecond);
}

std::string ImageCuePath(const std::string& imagePath)
{
    // A dot counts as the start of an extension only behind the last slash. "/rips/disc.bin"
    // becomes "/rips/disc.cue", while "/rips/vol.1/disc" has its dot in the folder and becomes
    // "/rips/vol.1/disc.cue".
    const auto slash = imagePath.find_last_of('/');
    const auto dot = imagePath.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return imagePath + ".cue";
    return imagePath.substr(0, dot) + ".cue";
}

bool WriteImageCue(const std::string& imagePath, std::vector<CueTrack> tracks, const std::string& discTitle,
                   const std::string& discPerformer)
{
    // The BIN holds the tracks in disc order: a sorted list must not move a
    // title or a start onto another track.
    std::stable_sort(tracks.begin(), tracks.end(),
                     [](const CueTrack& a, const CueTrack& b) { return a.number < b.number; });
    std::ostringstream out;
    if (!discTitle.empty())
        out << "TITLE " << Quoted(discTitle) << kLineEnd;
    if (!discPerformer.empty())
        out << "PERFORMER " << Quoted(discPerformer) << kLineEnd;
    out << "FILE " << Quoted(BaseName(imagePath)) << " BINARY" << kLineEnd;
    int number = 0;
    for (const CueTrack& track : tracks) {
        // The written numbers run on from 01; track.number decides the order alone. Tracks held as
        // 2, 1 are sorted first and come out as 01, 02, each with its own title and start.
        out << "  TRACK " << TwoDigits(++number) << " AUDIO" << kLineEnd;
        if (!track.title.empty())
            out << "    TITLE " << Quoted(track.title) << kLineEnd;
        if (!track.performer.empty())
            out << "    PERFORMER " << Quoted(track.performer) << kLineEnd;
        out << "    INDEX 01 " << FormatMSF(track.startSector) << kLineEnd;
    }
    return WriteFileAtomically(ImageCuePath(imagePath), out.str());
}

bool WriteTrackCue(const std::string& folder, const std::vector<CueTrack>& tracks, const std::string& discTitle,
                   const std::string& discPerformer, bool withTexts)
{
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::ostringstream out;
    if (withTexts) {
        if (!discTitle.empty())
            out << "TITLE " << Quoted(discTitle) << kLineEnd;
        if (!discPerformer.empty())
            out << "PERFORMER " << Quoted(discPerformer) << kLineEnd;
    }
    int number = 0;
    for (const CueTrack& track : tracks) {
        out << "FILE " << Quoted(base + "/" + track.file) << " WAVE" << kLineEnd;
        out << "  TRACK " << TwoDigits(++number) << " AUDIO" << kLineEnd;
        if (withTexts) {
            if (!track.title.empty())
                out << "   TITLE " << Quoted(track.title) << kLineEnd;
            if (!track.performer.empty())
                out << "   PERFORMER " << Quoted(track.performer) << kLineEnd;
        }
        // Each track has a file of its own, so its start is the beginning of that file and
        // startSector plays no part here.
        out << "   INDEX 01 00:00:00" << kLineEnd;
    }
    return WriteFileAtomically(base + "/" + kTrackCueName, out.str());
}

std::string WithCdText(const std::string& engineCue, const std::string& discTitle, const std::string& discPerformer,
                       const std::vector<CueTrack>& tracks)
{
    std::vector<std::string> lines;
    std::istringstream in(engineCue);
    for (std::string line; std::getline(in, line);) {
        // getline leaves the CR of a CR LF ending on the line. It is taken off here because every
        // line gets a fresh CR LF when the sheet is joined again at the end; a sheet with bare LF
        // endings comes out with CR LF too.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    // Both disc lines stand before the FILE line, where a reader gives them
    // to the disc.
    std::size_t at = 0;
    if (!discTitle.empty())
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at++), "TITLE " + Quoted(discTitle));
    if (!discPerformer.empty())
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), "PERFORMER " + Quoted(discPerformer));
    for (const CueTrack& track : tracks) {
        const std::string pattern = "TRACK " + TwoDigits(track.number) + " AUDIO";
        const std::size_t count = lines.size();
        for (std::size_t i = 0; i < count && i < lines.size(); ++i) {
            // The whole trimmed line has to match, with the number in two digits: track 3 looks
            // for "TRACK 03 AUDIO". A track whose number the sheet lacks, or whose line has
            // another mode, changes nothing.
            if (Trimmed(lines[i]) != pattern)
                continue;
            lines[i] = "  " + pattern;
            if (!track.title.empty())
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i + 1), "   TITLE " + Quoted(track.title));
            if (!track.performer.empty())
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(std::min(i + 2, lines.size())),
                             "   PERFORMER " + Quoted(track.performer));
        }
    }
    std::string out;
    for (const std::string& line : lines)
        out += line + kLineEnd;
    return out;
}

bool InsertCdText(const std::string& cuePath, const std::string& discTitle, const std::string& discPerformer,
                  const std::vector<CueTrack>& tracks)
{
    std::ifstream in(cuePath, std::ios::binary);
    if (!in)
        return false;
    // The whole sheet is read before the same path is replaced, so the new text does not depend on
    // the old file any more.
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    return WriteFileAtomically(cuePath, WithCdText(text, discTitle, discPerformer, tracks));
}

CueTexts ReadCueTexts(const std::string& text)
{
    CueTexts texts;
    std::istringstream lines(text);
    bool seenFile = false;
    // Points into texts.tracks. It is set anew after every push_back, because growth may move the
    // elements and leave the old pointer dangling.
    CueTexts::Track* current = nullptr;
    for (std::string raw; std::getline(lines, raw);) {
        const std::string line = Trimmed(raw);
        const std::string keyword = line.substr(0, line.find(' '));
        if (keyword == "FILE") {
            seenFile = true;
            // The entry starts with number 0, which marks it as still waiting for its TRACK line.
            // The first TRACK after it fills in the number instead of adding an entry.
            texts.tracks.push_back({0, QuotedValue(line), {}, {}});
            current = &texts.tracks.back();
        } else if (keyword == "TRACK") {
            int number = 0;
            // A TRACK line without a readable number is passed over, and later texts still go to
            // the entry that was current before it.
            if (std::sscanf(line.c_str(), "TRACK %d", &number) != 1)
                continue;
            // A sheet with one FILE for many tracks starts a track here.
            if (current && current->number == 0)
                current->number = number;
            else {
                // The new entry takes over the file name of the one before. One FILE "a.bin"
                // followed by TRACK 01 and TRACK 02 gives two entries, 1 and 2, both with "a.bin".
                texts.tracks.push_back({number, current ? current->file : std::string(), {}, {}});
                current = &texts.tracks.back();
            }
        } else if (keyword == "TITLE" || keyword == "PERFORMER") {
            // Before the first FILE line a text belongs to the disc, after it to the current
            // track. The line's place in the sheet decides this, not its indentation, which
            // Trimmed has removed.
            std::string& target = !seenFile || !current ? (keyword == "TITLE" ? texts.title : texts.performer)
                                                        : (keyword == "TITLE" ? current->title : current->performer);
            target = QuotedValue(line);
        }
    }
    return texts;
}

namespace {

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Splits a line into fields: quoted fields keep their blanks. False when a
// quote is not closed.
bool SplitCueFields(const std::string& line, std::vector<std::string>& fields)
{
    // For example, FILE "My Disc.bin" BINARY gives the three fields FILE, My Disc.bin and BINARY.
    // An empty pair of quotes gives an empty field, and a quote inside an unquoted word is kept as
    // part of it. Fields are added to the vector, so the caller passes an empty one.
    std::size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
        } else if (line[at] == '"') {
            const std::size_t close = line.find('"', at + 1);
            if (close == std::string::npos)
                return false;
            fields.push_back(line.substr(at + 1, close - at - 1));
            at = close + 1;
        } else {
            // The last word of a line has no blank behind it; min turns the npos of that search
            // into the line's length.
            const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
            fields.push_back(line.substr(at, end - at));
            at = end;
        }
    }
    return true;
}

// "mm:ss:ff" with seconds below 60 and frames below 75.
bool IsCueTime(const std::string& text)
{
    // The fixed length and colon places let the digits be checked by position, and the digit check
    // in turn keeps stoi from throwing. "00:59:74" passes, "00:60:00" and "0:10:00" do not.
    if (text.size() != 8 || text[2] != ':' || text[5] != ':')
        return false;
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return std::stoi(text.substr(3, 2)) < 60 && std::stoi(text.substr(6, 2)) < 75;
}

bool OneOf(const std::string& word, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == w; });
}

// What is wrong with one line, given what came before; empty when nothing.
std::string CueLineFault(const std::vector<std::string>& f, bool seenFile, bool seenTrack)
{
    // f must hold at least one field; the caller skips blank lines. Keywords, file types and track
    // modes are compared upper-cased, but a fault quotes the word as the sheet wrote it.
    const std::string keyword = Upper(f[0]);
    if (keyword == "FILE") {
        if (f.size() != 3)
            return "FILE needs a file name and a file type";
        if (!OneOf(Upper(f[2]), {"BINARY", "WAVE", "MP3"}))
            return "unknown file type \"" + f[2] + "\"";
        return {};
    }
    if (keyword == "TRACK") {
        if (f.size() != 3)
            return "TRACK needs a number and a mode";
        if (!seenFile)
            return "TRACK comes before any FILE line";
        // The order of these tests matters: at most two characters, digits alone and not empty
        // have to hold before stoi runs, which would throw on other text. all_of is true for an
        // empty field, hence the separate test. "1" and "01" pass, "0" and "100" do not.
        const bool number =
            f[1].size() <= 2 &&
            std::all_of(f[1].begin(), f[1].end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
            !f[1].empty() && std::stoi(f[1]) >= 1;
        if (!number)
            return "track number \"" + f[1] + "\" is not 1 to 99";
        if (!OneOf(Upper(f[2]),
                   {"AUDIO", "CDG", "MODE1/2048", "MODE1/2352", "MODE2/2336", "MODE2/2352", "CDI/2336", "CDI/2352"}))
            return "unknown track mode \"" + f[2] + "\"";
        return {};
    }
    if (keyword == "INDEX") {
        if (f.size() != 3)
            return "INDEX needs a number and a time";
        if (!seenTrack)
            return "INDEX comes before any TRACK line";
        if (!IsCueTime(f[2]))
            return "\"" + f[2] + "\" is no time mm:ss:ff";
        return {};
    }
    // These commands are accepted by name alone, in any place and with any arguments, since the
    // reader needs nothing from them.
    if (OneOf(keyword, {"REM", "CDTEXTFILE", "TITLE", "PERFORMER", "SONGWRITER", "CATALOG", "ISRC", "PREGAP", "POSTGAP",
                        "FLAGS"}))
        return {};
    return "unknown command \"" + f[0] + "\"";
}

bool IsRegularFile(const std::filesystem::path& path)
{
    // The overload with an error code makes a missing or unreadable path count as no regular file
    // instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

CueDataFiles ReadCueDataFiles(const std::string& text)
{
    // The files collected so far also serve as the mark that a FILE line was seen. On a fault the
    // list is cleared, so a result with an error names no files and a caller cannot go on with
    // half a sheet.
    CueDataFiles sheet;
    std::istringstream lines(text);
    bool seenTrack = false;
    int number = 0;
    for (std::string raw; std::getline(lines, raw);) {
        // Blank lines are counted too, so the number matches what a text editor shows.
        ++number;
        std::string line = Trimmed(raw);
        // A byte-order mark before the first command.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line = Trimmed(line.substr(3));
        std::vector<std::string> fields;
        std::string fault;
        if (!SplitCueFields(line, fields))
            fault = "a quoted field has no closing quote";
        else if (!fields.empty())
            fault = CueLineFault(fields, !sheet.files.empty(), seenTrack);
        if (!fault.empty()) {
            sheet.errorLine = number;
            sheet.error = fault;
            sheet.files.clear();
            return sheet;
        }
        if (fields.empty())
            continue;
        const std::string keyword = Upper(fields[0]);
        // fields[1] exists here, because CueLineFault has already refused a FILE line that does
        // not have exactly three fields.
        if (keyword == "FILE")
            sheet.files.push_back({fields[1], number});
        seenTrack = seenTrack || keyword == "TRACK";
    }
    if (sheet.files.empty())
        sheet.error = "the sheet has no FILE line";
    else if (!seenTrack)
        sheet.error = "the sheet has no TRACK line";
    if (!sheet.error.empty())
        sheet.files.clear();
    return sheet;
}

std::string CueDataFilePath(const std::string& cuePath, const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(cuePath).parent_path();
    const fs::path written(name);
    if (written.is_absolute()) {
        if (IsRegularFile(written))
            return written.string();
    } else {
        // The test goes by whole path components: "../a.bin" and "x/../a.bin" are refused, while a
        // file called "..a.bin" is not. A refused name is still tried below by its last part,
        // beside the sheet.
        const bool climbsOut = std::any_of(written.begin(), written.end(), [](const fs::path& p) { return p == ".."; });
        if (!climbsOut && !name.empty() && IsRegularFile(folder / written))
            return (folder / written).string();
    }
    // Sheets written elsewhere name their files with other separators.
    const std::string bare =
        name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
    // "C:\rips\a.bin" is cut to "a.bin". A name ending in a separator leaves nothing, and "." or
    // ".." would name a folder, so the search ends here.
    if (bare.empty() || bare == "." || bare == "..")
        return {};
    if (IsRegularFile(folder / bare))
        return (folder / bare).string();
    std::error_code error;
    // A sheet path without a folder gives an empty path, which cannot be listed, so "." stands in.
    // The first match in directory order wins when names differ only in case, and an error while
    // listing ends the search with an empty result.
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error), end; !error && it != end;
         it.increment(error))
        if (Upper(it->path().filename().string()) == Upper(bare) && IsRegularFile(it->path()))
            return it->path().string();
    return {};
}

} // namespace Quorvex
