// Playlists dropped on or opened in an MP3 compilation: the files they
// name, in order, as paths to add.
#pragma once

#include <string>
#include <vector>

namespace Velmora {

// ".pls", ".m3u" or ".m3u8" in any letter case.
bool IsPlaylistFile(const std::string& path);

// The entries that name files: an absolute path as it stands, a relative
// one with a folder part when it exists, a bare name when it exists next
// to the playlist. Comments, blank lines and other entries are skipped; a
// missing playlist gives none.
std::vector<std::string> ReadPlaylistEntries(const std::string& path);

} // namespace Velmora
