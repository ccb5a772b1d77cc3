/*
 * Turns the speeds a drive lists in KB/s into the factors a host shows. SpeedEntries takes each
 * speed through SpeedFactor and, for DVD media, on through SnapDvdFactor, which may drop it. No
 * state is kept between calls.
 */
#include "engine/api/DriveSpeedEntries.h"

#include <optional>

#include "engine/support/base/Numeric.h"

namespace RavIZA {

namespace {

// A DVD factor as drives mean it, or nothing for one a host is not shown.
std::optional<float> SnapDvdFactor(float factor)
{
    struct Step {
        float above, below, becomes;
    };
    // Both bounds are exclusive: 4.2 becomes 4, while exactly 4 matches no step and is returned as
    // it is.
    static constexpr Step kSteps[] = {
        {4, 5, 4}, {1, 2, 1}, {8, 9, 8}, {12, 13, 12}, {16, 17, 16}, {2, 2.3f, 2}, {2.3f, 3, 2.4f},
    };
    for (const Step& step : kSteps)
        if (factor > step.above && factor < step.below)
            return step.becomes;
    if ((factor > 3 && factor < 4) || (factor > 0 && factor < 1))
        return std::nullopt;
    return factor;
}

} // namespace

float SpeedFactor(uint32_t kbps, DrvLib::MediumType type)
{
    const double factor = kbps / type.GetUnitSpeed();
    // Scaling by ten before rounding keeps one decimal: 4.16 becomes 41.6, then 42, then 4.2.
    return RoundToInt(static_cast<float>(factor * 10)) / 10.0f;
}

std::vector<SpeedEntry> SpeedEntries(const DrvLib::SpeedList& speeds, DrvLib::MediumType type)
{
    std::vector<SpeedEntry> entries;
    for (const DrvLib::DriveSpeed speed : speeds) {
        if (speed.kbps == UINT32_MAX)
            continue;
        std::optional<float> factor = SpeedFactor(speed.kbps, type);
        if (type.IsDVD())
            factor = SnapDvdFactor(*factor);
        if (!factor)
            continue;
        SpeedEntry entry{};
        entry.Factor = *factor;
        // The entry keeps the drive's own KB/s even where the factor was snapped, so the two need
        // not match exactly.
        entry.KBPerSec = static_cast<int32_t>(speed.kbps);
        entries.push_back(entry);
    }
    return entries;
}

} // namespace RavIZA
