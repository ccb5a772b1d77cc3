#pragma once

#include <cstdint>

// The record is the one hosts exchange; the engine keeps no copy of its layout.
#include "engine/api/include/kestrom.h"

namespace Projects {

using ProjectOptions = ::ProjectOptions;

// Option bits of IProject::GetSupportedOptions. Options without a bit are
// honoured by every project type.
enum OptionMask : std::uint32_t {
    kOptionVolumeLabel = 0x1,
    kOptionWriteMethod = 0x2,
    kOptionJoliet = 0x4,
    kOptionBoot = 0x8, // Bootable and BootImage
    kOptionFinalize = 0x10,
    kOptionVerify = 0x20,
    kOptionEject = 0x40,
    kOptionRockRidge = 0x80,
    kOptionPadDataTracks = 0x100,
};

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
