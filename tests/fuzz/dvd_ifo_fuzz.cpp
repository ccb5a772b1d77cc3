// DVD-Video IFO files as the video DVD layout reads them: the input is
// taken as a video manager IFO and as a title set IFO.
#include <cstddef>
#include <cstdint>

#include "engine/projects/dvd/DvdVideoIfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const auto manager = Projects::ParseVideoManagerIfo(data, size)) {
        for (const auto& [set, sector] : manager->titleSetSectors)
            if (set < 1 || set > 99 || sector <= manager->lastSector)
                __builtin_trap();
    }
    if (const auto titleSet = Projects::ParseTitleSetIfo(data, size))
        if (titleSet->ifoLastSector > titleSet->lastSector)
            __builtin_trap();
    return 0;
}
