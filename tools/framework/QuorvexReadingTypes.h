// What the wrapper reads from a recorded session or the disc: volume data
// and CD-Text.
#pragma once

#include <cstdint>

#include "tools/framework/QuorvexTypes.h"

namespace Quorvex {

struct TISOVolumeInfo {
    SdkString VolumeLabel;
    std::int32_t VolumeDescriptorAddress = 0;
    std::int32_t VolumeSize = 0;
    std::int32_t RootAddress = 0;
    std::int32_t PathTableAddress = 0;
    std::int32_t PathTableSize = 0;
};

struct TUDFVolumeInfo {
    SdkString VolumeLabel;
    SdkString Preparer;
    std::uint8_t Version = 0; // the low byte of the revision (0x02 for 1.02)
    std::uint8_t PartitionType = 0;
    std::int32_t MVDSAddress = 0;
    std::int32_t RVDSAddress = 0;
    std::int32_t RootAddress = 0;
    std::int32_t RootFEAddress = 0;
    std::int32_t PartitionAddress = 0;
    std::int32_t PartitionLength = 0;
    std::int32_t LVDAddress = 0;
    std::int32_t PVDAddress = 0;
    std::int32_t FSDAddress = 0;
    std::int32_t VATAddress = 0;
    std::int32_t MetadataAddress = 0;
    std::int32_t SparingAddress = 0;
    std::int32_t FileCount = 0;
    std::int32_t DirCount = 0;
};

struct TCDTextTags {
    SdkString Arranger;
    SdkString Composer;
    SdkString Title;
    SdkString Message;
    SdkString Performer;
    SdkString SongWriter;
};

} // namespace Quorvex
