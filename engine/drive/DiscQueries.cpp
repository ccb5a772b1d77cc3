/*
 * Counts the sessions and tracks of a disc from its disc information block, with 0 standing for
 * both an empty disc and a failed query.
 */
#include "engine/drive/DiscQueries.h"

#include "engine/drive/MmcRecords.h"

namespace DrvLib {
namespace {

// A readable disc-information block whose disc is not empty.
bool ReadRecordedDiscInformation(MMDevice& device, uint8_t info[kDiscInformationBytes]) {
    return device.ReadDiscInformation(info) && (info[2] & 0x03) != 0;
}

bool LastSessionEmpty(const uint8_t info[kDiscInformationBytes]) { return ((info[2] >> 2) & 0x03) == 0; }

} // namespace

uint16_t GetSessionCount(MMDevice& device) {
    uint8_t info[kDiscInformationBytes] = {};
    if (!ReadRecordedDiscInformation(device, info))
        return 0;
    return uint16_t(CompleteSessionCount(info));
}

uint16_t GetTrackCount(MMDevice& device) {
    uint8_t info[kDiscInformationBytes] = {};
    if (!ReadRecordedDiscInformation(device, info))
        return 0;
    // Byte 11 holds the high half: 1 there and 2 in byte 6 give 258. An empty last session has one
    // track number reserved but nothing recorded, so it is taken off.
    uint16_t tracks = uint16_t(info[11] << 8 | info[6]);
    if (LastSessionEmpty(info) && tracks != 0)
        --tracks;
    return tracks;
}

} // namespace DrvLib
