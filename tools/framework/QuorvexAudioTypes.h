// Audio ripping enumerations and the raw tracks' data-type bits (the
// track format is TRawwriteTrackFormat of the device records).
#pragma once

#include <cstdint>

namespace Quorvex {

// The wrapper's own numbering; GrabAudioTrack turns both into the engine's.
enum TBitrateType : std::uint8_t { btVariable = 0, btConstant = 1, btAverage = 2 };
// etMP4 is AAC in an MP4 file; the engine has no WMA encoder.
enum TEncoderType : std::uint8_t { etMP3 = 0, etWMA = 1, etAAC = 2, etOGG = 3, etMP4 = 4, etOPUS = 5, etFLAC = 6 };
enum TTagExtraction : std::uint8_t {
    teNone = 0,
    teCDText = 1,
    teNetwork = 2,
    teCDTextNetwork = 3,
    teNetworkCDText = 4,
};
// Bits of a raw track's data-type and ignore-data masks.
enum TRawwriteDataTypeFlags : std::int32_t {
    rdtSyncHeader = 0x01,
    rdtSubheaders = 0x02,
    rdtData = 0x04,
    rdtEDCECC = 0x08,
    rdtSubchPQ = 0x10,
    rdtSubchPW = 0x20,
    rdtSubchRW = 0x40,
};

} // namespace Quorvex
