#pragma once

// Drive speeds as hosts see them: factors of the medium's 1x speed and the
// entries of the possible-speed lists.

#include <cstdint>
#include <vector>

#include "engine/support/public/kestrom.h"
#include "engine/drive/device/DriveSpeed.h"
#include "engine/drive/disc/MediumType.h"

namespace RavIZA {

// KB/s over the medium family's 1x speed, rounded to one decimal.
float SpeedFactor(uint32_t kbps, DrvLib::MediumType type);

// One entry per listed speed, in the list's order. Speeds of -1 are
// skipped; on DVD media a factor is snapped to the step drives mean by it
// (2.6 to 2.4, 4.2 to 4, ...) and factors below 1 or between 3 and 4 are
// left out.
std::vector<SpeedEntry> SpeedEntries(const DrvLib::SpeedList& speeds, DrvLib::MediumType type);

} // namespace RavIZA
