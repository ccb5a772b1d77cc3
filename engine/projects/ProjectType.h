#pragma once

#include <cstdint>

namespace Projects {

// Project type codes as hosts pass them (0..10).
enum ProjectType : int {
    kProjectAudio = 0,
    kProjectCue = 1,
    kProjectISO = 2,
    kProjectVCD = 3,
    kProjectSVCD = 4,
    kProjectDVDVideo = 5,
    kProjectUDF = 6,
    kProjectISOUDF = 7,
    kProjectBluray = 8,
    kProjectMixedMode = 9,
    kProjectRaw = 10,
};
inline constexpr int kProjectTypeCount = 11;
// The type the projects of one job (image burn, disc copy) report.
inline constexpr int kProjectNoType = -1;

// Bits of the option fields a project type honours; the others read as
// not set and are ignored when set. Fields without a bit are honoured by
// every type.
enum OptionMaskBit : std::uint32_t {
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

// The option mask of each type code, and of the two job-only projects.
inline constexpr std::uint32_t kSupportedOptionsByType[kProjectTypeCount] = {
    0x42,  // audio
    0x52,  // CUE
    0x1FF, // ISO
    0x43,  // VCD
    0x43,  // SVCD
    0x63,  // DVD-Video
    0x73,  // UDF
    0xFF,  // ISO+UDF
    0x61,  // Blu-ray
    0x1F7, // mixed mode
    0x42,  // RAW
};
inline constexpr std::uint32_t kImageProjectOptions = 0x52;
inline constexpr std::uint32_t kDiscCopyProjectOptions = 0x62;

constexpr std::uint32_t SupportedOptionsOf(int type)
{
    return type >= 0 && type < kProjectTypeCount ? kSupportedOptionsByType[type] : 0;
}

constexpr bool IsKnownProjectType(int type)
{
    return type >= 0 && type < kProjectTypeCount;
}

} // namespace Projects
