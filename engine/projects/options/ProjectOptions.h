#pragma once

#include <cstdint>

// The record is the one hosts exchange; the engine keeps no copy of its layout.
#include "engine/support/public/kestrom.h"

namespace Projects {

using ProjectOptions = ::ProjectOptions;

// A record with every field not set; hosts and the options file start from it.
ProjectOptions NotSetOptions();

// A flag byte is set unless it holds 255.
inline bool IsSet(std::uint8_t flag)
{
    return flag != KESTROM_NOT_SET_FLAG;
}

// Set and true.
inline bool IsOn(std::uint8_t flag)
{
    return IsSet(flag) && flag != 0;
}

} // namespace Projects
