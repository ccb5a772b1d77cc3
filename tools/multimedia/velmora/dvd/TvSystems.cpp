/*
 * Holds the fixed table that turns a stored index into a list name, ffmpeg options and a dvdauthor
 * format. Lookups go through TvSystemAt, which maps a bad index to entry 0, so IsPalTvSystem
 * answers true for one.
 */
#include "tools/multimedia/velmora/dvd/TvSystems.h"

#include <array>
#include <string_view>

namespace Velmora {
namespace {

constexpr std::array<TvSystem, 4> kTvSystems{{
    {"PAL (16:9)",
     "-target pal-dvd -c:v mpeg2video -pix_fmt yuv420p -b:v 5000k -c:a ac3 -b:a 192k -ac 2 -ar 48000 -aspect 16:9 -sn",
     "PAL"},
    {"PAL (4:3)",
     "-target pal-dvd -c:v mpeg2video -pix_fmt yuv420p -b:v 5000k -c:a ac3 -b:a 192k -ac 2 -ar 48000 -aspect 4:3 -sn",
     "PAL"},
    {"NTSC (16:9)",
     "-target ntsc-dvd -c:v mpeg2video -pix_fmt yuv420p -b:v 5000k -c:a ac3 -b:a 192k -ac 2 -ar 48000 -aspect 16:9 -sn",
     "NTSC"},
    {"NTSC (4:3)",
     "-target ntsc-dvd -c:v mpeg2video -pix_fmt yuv420p -b:v 5000k -c:a ac3 -b:a 192k -ac 2 -ar 48000 -aspect 4:3 -sn",
     "NTSC"},
}};

} // namespace

std::span<const TvSystem> TvSystems()
{
    return kTvSystems;
}

const TvSystem& TvSystemAt(int index)
{
    if (index < 0 || index >= static_cast<int>(kTvSystems.size()))
        return kTvSystems[0];
    return kTvSystems[static_cast<std::size_t>(index)];
}

bool IsPalTvSystem(int index)
{
    // Compared as a string_view, so the characters count and not the pointers.
    return std::string_view(TvSystemAt(index).videoFormat) == "PAL";
}

int TvSystemOfStandard(int index, bool pal)
{
    // The table holds the PAL entries first, then NTSC in the same order.
    const int shapes = static_cast<int>(kTvSystems.size()) / 2;
    // The remainder is the picture shape: index 3, NTSC (4:3), gives 3 % 2 = 1, which is entry 1
    // for PAL and 1 + 2 = 3 for NTSC.
    const int shape = (index < 0 || index >= static_cast<int>(kTvSystems.size())) ? 0 : index % shapes;
    return pal ? shape : shape + shapes;
}

} // namespace Velmora
