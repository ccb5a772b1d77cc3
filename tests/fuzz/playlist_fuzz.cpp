// Playlist bytes as the audio CD burner reads them: decoded, then taken as
// a PLS file, a text playlist or a CUE sheet (by the first byte), and the
// entries found written out again as a playlist.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/testkit/FuzzTimeBound.h"
#include "tools/multimedia/selvaro/Playlists.h"

namespace {

void FuzzOne(const unsigned char* data, std::size_t size)
{
    if (size == 0)
        return;
    const std::string text =
        Selvaro::DecodePlaylistText(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    // Half the names exist, so both ways of every rule are taken.
    const Selvaro::FileExistsFn exists = [](const std::string& path) { return path.size() % 2 == 0; };
    Selvaro::Playlist list;
    switch (data[0] % 3) {
    case 0: list = Selvaro::ReadPlsPlaylist(text, "/lists", exists); break;
    case 1: list = Selvaro::ReadTextPlaylist(text, "/lists", exists); break;
    default: list = Selvaro::ReadCuePlaylist(text, "/lists", exists); break;
    }
    std::vector<Selvaro::TrackRow> rows;
    for (const Selvaro::PlaylistEntry& entry : list.entries) {
        Selvaro::TrackRow row = Selvaro::MakeTrackRow("f", entry.path, 1, 0);
        row.title = entry.title.value_or("");
        row.performer = entry.performer.value_or("");
        rows.push_back(std::move(row));
    }
    (void)Selvaro::PlaylistText(rows, data[0] % 2 == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    WithinTimeBound(size, [&] { FuzzOne(data, size); });
    return 0;
}
