// Disc-at-once writing of a data project's session: one data track with
// its 150-sector pregap, described by a cue sheet and handed to the
// writer the project's write method names.
#pragma once

#include <cstdint>

#include "engine/drive/disc/CueSheet.h"
#include "engine/projects/options/BurnParameters.h"

class CallBacks;
class TaskList;

namespace DrvLib {
class MMDevice;
}

namespace FileSys {
class BurnItemList;
}

namespace Projects {

// Lead-in, the track's pregap at `start`, the track 150 sectors later, the
// lead-out after `sectors` sectors of the track.
DrvLib::CueSheet MakeDataTrackCueSheet(std::int32_t start, std::uint32_t sectors, std::uint8_t track);

struct DataSessionStream {
    const FileSys::BurnItemList* items = nullptr; // the pregap first
    std::uint64_t totalBytes = 0;
    std::uint32_t cacheSize = 0;
    std::int32_t start = 0;    // first LBA of the session
    std::uint32_t sectors = 0; // the session without the pregap
};

// 1 for a medium that is not a CD; else appends the job to the list, 0.
int CreateDataDAOTasks(DrvLib::MMDevice& device, TaskList& list, const BurnParameters& parameters,
                       const DataSessionStream& session, int writeMethod, CallBacks* callbacks);

} // namespace Projects
