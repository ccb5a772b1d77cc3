// Drive speeds in KB/s. Drives round their speeds differently, so values
// within 2 of each other count as the same speed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DrvLib {

struct DriveSpeed {
    static constexpr uint32_t kTolerance = 2;

    uint32_t kbps = 0;

    constexpr DriveSpeed() = default;
    constexpr DriveSpeed(uint32_t v) : kbps(v) {}

    constexpr bool operator==(DriveSpeed o) const { return Distance(kbps, o.kbps) <= kTolerance; }
    constexpr bool operator!=(DriveSpeed o) const { return !(*this == o); }
    constexpr bool operator<(DriveSpeed o) const { return o.kbps > kbps && o.kbps - kbps > kTolerance; }
    constexpr bool operator>(DriveSpeed o) const { return o < *this; }
    constexpr bool operator>=(DriveSpeed o) const { return *this == o || kbps >= o.kbps; }
    constexpr bool operator<=(DriveSpeed o) const { return *this == o || kbps <= o.kbps; }

private:
    static constexpr uint32_t Distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }
};

// An ascending list of distinct speeds: a speed within 2 of one already in
// the list is not added.
class SpeedList {
public:
    using const_iterator = std::vector<DriveSpeed>::const_iterator;

    // False when an equal speed (within the tolerance) is already listed.
    bool Insert(DriveSpeed speed);
    bool Contains(DriveSpeed speed) const;
    void Clear() { m_speeds.clear(); }
    bool IsEmpty() const { return m_speeds.empty(); }
    std::size_t Size() const { return m_speeds.size(); }
    const_iterator begin() const { return m_speeds.begin(); }
    const_iterator end() const { return m_speeds.end(); }
    DriveSpeed operator[](std::size_t i) const { return m_speeds[i]; }

private:
    std::vector<DriveSpeed> m_speeds;
};

} // namespace DrvLib
