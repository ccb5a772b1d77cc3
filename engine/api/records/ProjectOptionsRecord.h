#pragma once

#include <cstdint>

#include "engine/projects/options/ProjectOptions.h"
#include "engine/support/public/kestrom.h"

namespace RavIZA {

// The options record as hosts exchange it: "not set" is the text marker,
// -1 in a number and 255 in a flag byte.

// A record with every field not set.
::ProjectOptions NotSetOptionsRecord();

// A flag byte is set unless it holds 255; a set byte is on unless it is 0.
inline bool IsFlagSet(std::uint8_t flag)
{
    return flag != KESTROM_NOT_SET_FLAG;
}

inline bool IsFlagOn(std::uint8_t flag)
{
    return IsFlagSet(flag) && flag != 0;
}

// A text is read up to its terminator or the end of its array.
Projects::ProjectOptions OptionsFromRecord(const ::ProjectOptions& record);
// A text is cut to its array less the terminator; the reserved bytes are 0.
::ProjectOptions RecordFromOptions(const Projects::ProjectOptions& options);

} // namespace RavIZA
