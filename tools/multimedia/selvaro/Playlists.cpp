/*
 * Turns playlist files into entries with paths and texts, and track rows back into playlist text.
 * LoadPlaylistFile reads all bytes, decodes them to UTF-8 and hands the text, the playlist's
 * folder and a file test to the reader for its kind. The readers share Existing and leave out
 * entries they cannot resolve, so a partly broken list still gives its other tracks. Writing goes
 * through PlaylistText, whose M3U lines have the form that ReadTextPlaylist splits again.
 */
#include "tools/multimedia/selvaro/Playlists.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "tools/framework/CueSheetFiles.h"
#include "tools/framework/IniDocument.h"
#include "tools/framework/PlsEntries.h"
#include "tools/framework/SettingsFile.h"
#include "tools/framework/TextDecoding.h"

namespace Selvaro {

namespace {

constexpr int kWindowsLatin = 1252;

// The lead byte tells how many continuation bytes of the form 10xxxxxx must follow. C3 A9 passes
// as one letter, while a Windows-1252 E9 followed by "t" fails, since E9 calls for two
// continuation bytes. Empty text is valid.
bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80           ? 0
                          : (lead >> 5) == 0x6  ? 1
                          : (lead >> 4) == 0xE  ? 2
                          : (lead >> 3) == 0x1E ? 3
                                                : -1;
        // The negative case is tested before the cast to an unsigned size. Leads C0 and C1 could
        // only spell ASCII in two bytes, and a sequence cut off by the end of the text fails as
        // well.
        if (extra < 0 || (extra == 1 && lead < 0xC2) || i + static_cast<std::size_t>(extra) >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80)
                return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

bool HasByteOrderMark(std::string_view bytes)
{
    return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

// Splits at CR LF, CR or LF. Blank lines are kept, because ReadTextPlaylist looks at the line
// directly before an entry; a break at the very end adds no line, so "a\r\nb\n" gives "a" and "b".
std::vector<std::string> Lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        // CR LF counts as one break; taken as two, it would put an empty line between each
        // "#EXTINF:" line and its path.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

// "/music/lists" gives "/music". "/music" gives an empty text, so that adding "/" and a name leads
// to the root folder.
std::string Parent(const std::string& folder)
{
    const auto slash = folder.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : folder.substr(0, slash);
}

// The path as written, else with Windows separators turned into ours.
std::optional<std::string> Existing(const std::string& path, const FileExistsFn& exists)
{
    if (exists(path))
        return path;
    // A backslash is a legal character in a file name here, so the path as written has been tried
    // first.
    std::string slashed = path;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    if (slashed != path && exists(slashed))
        return slashed;
    return std::nullopt;
}

bool StartsLikeName(unsigned char first)
{
    // Letters outside ASCII start names as well as ASCII ones do.
    return std::isalnum(first) || first >= 0x80;
}

// One line of a text playlist as a path, or none.
std::optional<std::string> ResolveLine(const std::string& line, const std::string& folder, const FileExistsFn& exists)
{
    if (line.empty())
        return std::nullopt;
    const auto first = static_cast<unsigned char>(line[0]);
    // Returned without asking exists, unlike the cases below, so a rooted path in the result may
    // name no file.
    if (first == '/' || first == '\\')
        return line;
    if (StartsLikeName(first)) {
        // A drive path such as "C:\Music\a.mp3" is tried as it stands, not below the playlist's
        // folder.
        if (line.size() > 1 && line[1] == ':')
            return Existing(line, exists);
        return Existing(folder + "/" + line, exists);
    }
    // In folder "/music/lists" the line "..\a.mp3" becomes "/music/a.mp3". Further ".." parts stay
    // in the path for the file system to follow.
    if (line.starts_with("..\\") || line.starts_with("../"))
        return Existing(Parent(folder) + "/" + line.substr(3), exists);
    return std::nullopt;
}

std::string Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::string ReadBytes(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Copying an empty file sets the fail bit on the output stream, not on in. An empty file
    // therefore counts as read, while one that did not open does not.
    ok = static_cast<bool>(in) || in.eof();
    return bytes.str();
}

std::string FolderOf(const std::string& path)
{
    // A bare name lies in "."; a file in the root gives an empty folder, to which the readers add
    // "/".
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Titles stay on their line.
std::string OneLine(std::string text)
{
    // A line break inside a title would put its rest on a line of its own, to be read as another
    // entry or key.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

} // namespace

bool IsFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string DecodePlaylistText(std::string_view bytes)
{
    if (HasByteOrderMark(bytes) || IsValidUtf8(bytes))
        return Quorvex::DecodeToUtf8(bytes, 0);
    return Quorvex::DecodeToUtf8(bytes, kWindowsLatin);
}

// The spaced dash is sought first so that hyphenated names stay whole: "Jean-Luc - Blue" gives
// "Jean-Luc" and "Blue". The first match splits, so "A - B - C" has the title "B - C". Without a
// dash the performer stays unset and the row keeps its own.
void SplitDescription(std::string_view description, PlaylistEntry& entry)
{
    if (const auto dash = description.find(" - "); dash != std::string_view::npos) {
        entry.performer = std::string(description.substr(0, dash));
        entry.title = std::string(description.substr(dash + 3));
    } else if (const auto bare = description.find('-'); bare != std::string_view::npos) {
        entry.performer = Trimmed(description.substr(0, bare));
        entry.title = Trimmed(description.substr(bare + 1));
    } else {
        entry.title = std::string(description);
    }
}

Playlist ReadTextPlaylist(std::string_view text, const std::string& folder, const FileExistsFn& exists)
{
    Playlist list;
    const std::vector<std::string> lines = Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::optional<std::string> path = ResolveLine(lines[i], folder, exists);
        if (!path)
            continue;
        PlaylistEntry entry{*path, {}, {}};
        if (i > 0 && lines[i - 1].starts_with("#EXTINF:")) {
            const std::string& info = lines[i - 1];
            // The first comma ends the length, which is not used; later commas belong to the
            // description.
            if (const auto comma = info.find(','); comma != std::string::npos)
                SplitDescription(std::string_view(info).substr(comma + 1), entry);
        }
        list.entries.push_back(std::move(entry));
    }
    return list;
}

Playlist ReadPlsPlaylist(std::string_view text, const std::string& folder, const FileExistsFn& exists)
{
    Playlist list;
    for (const Quorvex::PlsEntry& entry : Quorvex::ReadPlsEntries(Quorvex::IniDocument::Parse(text))) {
        std::optional<std::string> path = Existing(entry.file, exists);
        if (!path)
            path = Existing(folder + "/" + entry.file, exists);
        if (!path)
            continue;
        // The full path passes the text playlist's rules as well.
        path = ResolveLine(*path, folder, exists);
        // The folder should be absolute: a path like "./a.mp3" fits no rule of ResolveLine and is
        // dropped. Tfrm_Main passes paths through AbsolutePath for this.
        if (!path)
            continue;
        list.entries.push_back({*path, entry.title, std::nullopt});
    }
    return list;
}

Playlist ReadCuePlaylist(std::string_view text, const std::string& folder, const FileExistsFn& exists)
{
    Playlist list;
    const Quorvex::CueTexts cue = Quorvex::ReadCueTexts(std::string(text));
    if (!cue.title.empty())
        list.discTitle = cue.title;
    if (!cue.performer.empty())
        list.discPerformer = cue.performer;
    // lastFile points into cue.tracks, which the loop does not change. current points into
    // list.entries, where push_back may move the elements, so it is set anew after each one.
    const std::string* lastFile = nullptr;
    PlaylistEntry* current = nullptr;
    for (const Quorvex::CueTexts::Track& track : cue.tracks) {
        // Several tracks of one FILE make one row.
        if (!lastFile || *lastFile != track.file) {
            // Set even when the file is not found, so its later tracks are skipped without another
            // search. Only neighbours are compared: files A, B, A make three rows.
            lastFile = &track.file;
            current = nullptr;
            std::optional<std::string> path = track.file.empty() ? std::nullopt : Existing(track.file, exists);
            if (!path && !track.file.empty())
                path = Existing(folder + "/" + track.file, exists);
            if (!path)
                continue;
            list.entries.push_back({*path, {}, {}});
            current = &list.entries.back();
        }
        if (!current)
            continue;
        // An empty text does not wipe one that an earlier track of the same file gave.
        if (!track.title.empty())
            current->title = track.title;
        if (!track.performer.empty())
            current->performer = track.performer;
    }
    return list;
}

// The extensions must be given upper-cased and with their dot.
bool HasExtension(const std::string& path, std::initializer_list<std::string_view> extensions)
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // In "/my.pls/list" the dot belongs to a folder, so the file has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string upper = path.substr(dot);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return std::find(extensions.begin(), extensions.end(), upper) != extensions.end();
}

PlaylistKind KindOfPlaylist(const std::string& path)
{
    if (HasExtension(path, {".PLS"}))
        return PlaylistKind::Pls;
    if (HasExtension(path, {".CUE"}))
        return PlaylistKind::Cue;
    return PlaylistKind::Text;
}

Playlist LoadPlaylistFile(const std::string& path, PlaylistKind kind)
{
    bool ok = false;
    const std::string bytes = ReadBytes(path, ok);
    if (!ok)
        return {};
    const std::string text = DecodePlaylistText(bytes);
    const std::string folder = FolderOf(path);
    const FileExistsFn exists = IsFile;
    switch (kind) {
    case PlaylistKind::Pls: return ReadPlsPlaylist(text, folder, exists);
    case PlaylistKind::Cue: return ReadCuePlaylist(text, folder, exists);
    case PlaylistKind::Text: break;
    }
    return ReadTextPlaylist(text, folder, exists);
}

std::string PlaylistText(const std::vector<TrackRow>& rows, bool pls)
{
    std::string text;
    auto line = [&text](const std::string& content) { text += content + "\r\n"; };
    if (pls) {
        line("[playlist]");
        line("NumberOfEntries=" + std::to_string(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string k = std::to_string(i + 1);
            line("File" + k + "=" + rows[i].sourcePath);
            line("Title" + k + "=" + OneLine(rows[i].title));
            line("Length" + k + "=" + std::to_string(rows[i].seconds));
        }
        return text;
    }
    line("#EXTM3U");
    for (const TrackRow& row : rows) {
        // An empty performer is written as " - Title", which SplitDescription reads back as an
        // empty performer and the title.
        line("#EXTINF:" + std::to_string(row.seconds) + "," + OneLine(row.performer) + " - " + OneLine(row.title));
        line(row.sourcePath);
    }
    return text;
}

bool WritePlaylist(const std::string& path, const std::vector<TrackRow>& rows)
{
    // Titles can have their breaks replaced, but a changed path would name another file, so the
    // whole save is refused before anything is written.
    for (const TrackRow& row : rows)
        if (row.sourcePath.find_first_of("\r\n") != std::string::npos)
            return false;
    return Quorvex::WriteFileAtomically(path, PlaylistText(rows, HasExtension(path, {".PLS"})));
}

} // namespace Selvaro
