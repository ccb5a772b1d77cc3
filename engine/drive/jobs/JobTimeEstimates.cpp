#include "engine/drive/jobs/JobTimeEstimates.h"

namespace DrvLib {

namespace {

constexpr double kCDUnitKBps = 176.4;
constexpr double kDVDUnitKBps = 1385.0;
constexpr std::int64_t kDVDPadKB = 1228800;
constexpr std::int64_t kDVDMinimumSeconds = 90;

// Seconds at 1x scaled to the speed. A speed of 0 (unknown) counts as 1x
// rather than dividing by zero. Multiplying before dividing keeps exact
// cases exact (240 s at 40x is 6 s, not 5.999...).
std::int32_t AtSpeed(double secondsAt1x, double unitKBps, std::uint32_t speedKBps)
{
    if (speedKBps == 0)
        return static_cast<std::int32_t>(secondsAt1x);
    return static_cast<std::int32_t>(secondsAt1x * unitKBps / speedKBps);
}

} // namespace

std::int32_t EstimateCloseSessionSeconds(std::uint32_t speedKBps)
{
    return AtSpeed(240.0, kCDUnitKBps, speedKBps);
}

std::int32_t EstimateFinalizeSeconds(MediumType medium, std::uint64_t bytesWritten, bool longClose,
                                     std::uint32_t speedKBps)
{
    if (medium.IsCD())
        return AtSpeed(longClose ? 360.0 : 180.0, kCDUnitKBps, speedKBps);
    if (medium.IsDVD()) {
        if (medium != MediumType::DVDR && medium != MediumType::DVDRWSequential)
            return 0;
        // Signed: more than the pad size written must not wrap around.
        const std::int64_t writtenKB = static_cast<std::int64_t>(bytesWritten / 1024);
        std::int64_t seconds = (kDVDPadKB - writtenKB) / static_cast<std::int64_t>(kDVDUnitKBps);
        if (seconds < kDVDMinimumSeconds)
            seconds = kDVDMinimumSeconds;
        return AtSpeed(static_cast<double>(seconds), kDVDUnitKBps, speedKBps);
    }
    if (medium.IsBD())
        return 10;
    return 0;
}

} // namespace DrvLib
