#include "engine/drive/device/DriveSpeed.h"

#include <algorithm>

namespace DrvLib {

// A sorted vector rather than a tree ordered by the tolerant comparison:
// "within 2" is not transitive, so a tree's answer would depend on its shape.
bool SpeedList::Insert(DriveSpeed speed)
{
    if (Contains(speed))
        return false;
    auto at = std::lower_bound(m_speeds.begin(), m_speeds.end(), speed,
                               [](DriveSpeed a, DriveSpeed b) { return a.kbps < b.kbps; });
    m_speeds.insert(at, speed);
    return true;
}

bool SpeedList::Contains(DriveSpeed speed) const
{
    return std::any_of(m_speeds.begin(), m_speeds.end(), [speed](DriveSpeed s) { return s == speed; });
}

} // namespace DrvLib
