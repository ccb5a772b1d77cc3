// What the DVD-Video layout reads of the IFO files: where the files of the
// video manager and of each title set lie. Players follow these sectors,
// not the file system, so the files must lie where the IFO files say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

namespace Projects {

// What both kinds give, in sectors from the IFO's first sector.
struct IfoSectors {
    std::uint32_t lastSector = 0;    // of the manager or the set: IFO, VOBs and BUP
    std::uint32_t ifoLastSector = 0; // of the IFO
    std::uint32_t menuVobSector = 0; // VIDEO_TS.VOB or VTS_nn_0.VOB; 0 when there is none
};

// VIDEO_TS.IFO.
struct VideoManagerIfo : IfoSectors {
    // Title set number to the first sector of its IFO.
    std::map<int, std::uint32_t> titleSetSectors;
};

// VTS_nn_0.IFO.
struct TitleSetIfo : IfoSectors {
    std::uint32_t titleVobSector = 0; // VTS_nn_1.VOB, the others after it
};

// None when the bytes are no such IFO or contradict themselves.
std::optional<VideoManagerIfo> ParseVideoManagerIfo(const std::uint8_t* data, std::size_t size);
std::optional<TitleSetIfo> ParseTitleSetIfo(const std::uint8_t* data, std::size_t size);

} // namespace Projects
