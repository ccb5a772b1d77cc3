#pragma once

#include <cstdint>

#include "engine/filesys/ISOVolumeInfo.h"
#include "engine/filesys/PackedDate.h"
#include "engine/support/text/KString.h"

namespace FileSys::ISOLib {

// The developer identifier hosts pass when they set none; the catalogue
// then records an empty identifier.
inline constexpr char16_t kBootIdNotSet[] = u"BS_NDEF";

// The El Torito default entry of a bootable session.
struct BootSettings {
    KString developerId{kBootIdNotSet}; // at most 24 characters are recorded
    std::uint8_t bootIndicator = 255;   // 1 makes the entry bootable
    std::uint32_t loadSegment = 0x7C0;
    std::uint32_t platform = 0;
    std::uint32_t emulation = 2;
    std::uint32_t sectorCount = 1;
};

// Project-wide dates that replace the builder's own.
struct ProjectDateOverride {
    bool use = false;
    bool creationSet = false;
    PackedDate creation{};
    bool modificationSet = false;
    PackedDate modification{};
    bool accessSet = false;
    PackedDate access{};
};

// Everything an ISO 9660 session build needs from the project.
struct ISOBuildSettings {
    KString volumeName{u"New"};
    ISOVolumeInfo isoInfo;
    bool joliet = false;
    bool rockRidge = false;
    // Added to every ISO and Joliet directory record.
    std::uint8_t fixedSystemUseLength = 0;
    bool bootable = false;
    KString bootImagePath;
    BootSettings boot;
    ProjectDateOverride dates;
    std::uint8_t applicationUse[512] = {};
};

} // namespace FileSys::ISOLib
