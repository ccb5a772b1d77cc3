/*
 * Looks up the disc size table by box index and picks an index for a medium's type code, so the
 * order of kDiscSizes must match DiscSizeIndex.
 */
#include "tools/framework/forms/DiscSizes.h"

#include <algorithm>

namespace Quorvex {

const DiscSize& DiscSizeAt(int index)
{
    return kDiscSizes[std::clamp(index, 0, kDiscSizeCount - 1)];
}

std::vector<std::string> DiscSizeItems(const std::string& mb, const std::string& gb)
{
    std::vector<std::string> items;
    for (const DiscSize& size : kDiscSizes)
        items.push_back(size.label + (size.gigabytes ? gb : mb));
    return items;
}

int DiscSizeFor(int code, double mediumSize, int current)
{
    if (code >= 1 && code <= 3)
        return bdCD;
    if (code >= 15 && code <= 17)
        return bdDVDDL;
    if (code >= 4 && code <= 11)
        return bdDVD;
    if (code >= 18 && code <= 21) {
        // The largest size the medium reaches.
        int index = bdBD25;
        // Capacities rise with the index, so the last one reached wins: 60000000000 bytes pass the
        // 50 GB entry but not the 100 GB one and give bdBD50. Smaller media stay at bdBD25.
        for (int larger = bdBD50; larger <= bdBD128; ++larger)
            if (mediumSize >= static_cast<double>(kDiscSizes[larger].capacity))
                index = larger;
        return index;
    }
    return current;
}

std::string RequiredMediumName(int discIndex)
{
    if (discIndex < 0 || discIndex >= kDiscSizeCount)
        return {};
    return kDiscSizes[discIndex].medium;
}

} // namespace Quorvex
