// How long a drive is expected to take closing a session or finalising a
// disc, for the progress generators.
#pragma once

#include <cstdint>

#include "engine/drive/disc/MediumType.h"

namespace DrvLib {

// Seconds to close a session at the write speed (KB/s).
std::int32_t EstimateCloseSessionSeconds(std::uint32_t speedKBps);

// Seconds to finalise the medium after bytesWritten bytes: CD 180 (360 for
// a long close) at 1x; DVD-R and DVD-RW sequential pad up to 1,228,800 KB
// at 1385 KB/s, at least 90 s at 1x; other DVD media 0; BD 10; others 0.
std::int32_t EstimateFinalizeSeconds(MediumType medium, std::uint64_t bytesWritten, bool longClose,
                                     std::uint32_t speedKBps);

} // namespace DrvLib
