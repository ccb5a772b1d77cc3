// Track lists in playlist files: PLS, M3U and M3U8 read and written, CUE
// sheets read. Reading resolves each entry to a file that exists and keeps
// the titles and performers the file names for that entry, so they land on
// the row made from it and on no other.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/multimedia/selvaro/TrackList.h"

namespace Selvaro {

struct PlaylistEntry {
    std::string path;
    // Set: laid over the row's tags once the file was added.
    std::optional<std::string> title, performer;
};

struct Playlist {
    std::vector<PlaylistEntry> entries;
    // A CUE sheet's disc texts; unset when the sheet names none.
    std::optional<std::string> discTitle, discPerformer;
};

using FileExistsFn = std::function<bool(const std::string& path)>;

// A regular file (or a link to one) at path.
bool IsFile(const std::string& path);

// A playlist's bytes as UTF-8: a byte-order mark (UTF-8, UTF-16 LE or BE)
// decides; without one UTF-8 is taken when the bytes are valid UTF-8, else
// Windows-1252, the code page such files come in from other systems.
std::string DecodePlaylistText(std::string_view bytes);

// An M3U or M3U8 text of a playlist in folder (ends without '/'): paths
// beginning with '/' or '\' as they are; names beginning with a letter or
// digit in the folder; "../" or "..\" names in the folder's parent; every
// other line ("#EXTM3U", "#EXTINF:", comments) is no entry. A "#EXTINF:"
// line right before an entry gives its performer and title.
Playlist ReadTextPlaylist(std::string_view text, const std::string& folder, const FileExistsFn& exists);
// A PLS text: "File<k>" and "Title<k>" of section "playlist" for k up to
// "NumberOfEntries"; an entry without a title clears the row's title.
Playlist ReadPlsPlaylist(std::string_view text, const std::string& folder, const FileExistsFn& exists);
// A CUE sheet: one entry per FILE statement, with the last TITLE and
// PERFORMER of its tracks; the disc's texts from before the first FILE.
Playlist ReadCuePlaylist(std::string_view text, const std::string& folder, const FileExistsFn& exists);

enum class PlaylistKind { Pls, Text, Cue };

// ".pls" in any case reads as PLS, ".cue" as a CUE sheet, anything else as
// a text playlist.
PlaylistKind KindOfPlaylist(const std::string& path);
// Reads the file by its kind; an empty list when it cannot be read.
Playlist LoadPlaylistFile(const std::string& path, PlaylistKind kind);

// The "#EXTINF:" line's description split into performer and title.
void SplitDescription(std::string_view description, PlaylistEntry& entry);

// The rows as a PLS file (lower-cased extension ".pls") or in the M3U form
// (any other), in UTF-8 with CR LF line ends.
std::string PlaylistText(const std::vector<TrackRow>& rows, bool pls);
// False when a row's path cannot stand on a line of its own (it holds a
// line break) or the file could not be written; the old file then stays.
bool WritePlaylist(const std::string& path, const std::vector<TrackRow>& rows);

// Whether a file's extension, compared upper-cased, is one of these.
bool HasExtension(const std::string& path, std::initializer_list<std::string_view> extensions);

} // namespace Selvaro
