// The track layout of a BD-R recorded in pseudo-overwrite mode, as the
// disc reports it and as the pseudo-overwrite allocator plans it.
#pragma once

#include <cstdint>
#include <vector>

namespace DrvLib {
class MMDevice;
}

namespace Projects {

// One track: start and size in sectors, last recorded and next writable
// address (-1: not valid).
struct POWTrack {
    std::int32_t start = 0;
    std::int32_t size = 0;
    std::int32_t lastRecorded = -1;
    std::int32_t nextWritable = -1;

    std::int32_t End() const { return start + size; }
    bool IsFull() const { return lastRecorded == End() - 1; }
    // Has a next writable address and room after it.
    bool IsUsable() const { return nextWritable >= 0 && !IsFull(); }
    std::int32_t FreeSectors() const { return nextWritable < 0 ? 0 : End() - nextWritable; }

    // Takes n sectors at the next writable address; the range (last
    // recorded address, new next writable address). Throws KException 4
    // for a closed track or one without the room.
    std::pair<std::int32_t, std::int32_t> Allocate(std::int32_t n);
    // Nothing more is written here.
    void Close();
};

using POWTrackLayout = std::vector<POWTrack>;

// Sectors of the disc: recorded or, on a blank disc, what it can take.
int DiscSectors(DrvLib::MMDevice& device, std::uint32_t& sectors);

// The disc's tracks (a blank BD-R: one track over the whole disc); 0, 4
// when the medium is no BD-R, or the code of the failing command.
int ReadTrackLayout(DrvLib::MMDevice* device, POWTrackLayout* layout);

} // namespace Projects
