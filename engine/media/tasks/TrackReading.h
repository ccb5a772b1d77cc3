// What the steps that read a track of a disc share.
#pragma once

#include <cstdint>

#include "discformat/CdSectorCoder.h"
#include "engine/media/audio/PcmSource.h"

namespace DrvLib {
class MMDevice;
}

namespace Media {

constexpr std::uint32_t kCdSectorBytes = DiscFormat::kRawSectorSize;

// The drive's current read speed, or its fastest when it reports none, set
// again for the reading to come; the write speed likewise when asked.
void UseFastestReading(DrvLib::MMDevice& device, bool alsoWriteSpeed);

} // namespace Media
