// The TV systems a video DVD is converted for: the names of the mode
// dialog's list, the converter's output options and dvdauthor's format.
// The settings key "PAL" holds the index into this table.
#pragma once

#include <span>
#include <string>

namespace Velmora {

struct TvSystem {
    const char* name;           // entry of the mode dialog's list
    const char* encoderOptions; // ffmpeg output options, blank-separated
    const char* videoFormat;    // dvdauthor's VIDEO_FORMAT
};

std::span<const TvSystem> TvSystems();
// The entry of an index; any index outside the table is the first entry.
const TvSystem& TvSystemAt(int index);
// True for the PAL entries: the one reading of the "PAL" key as a flag.
bool IsPalTvSystem(int index);
// The entry of the same picture shape in the chosen standard: what the
// options' PAL/NTSC choice makes of the stored index.
int TvSystemOfStandard(int index, bool pal);

} // namespace Velmora
