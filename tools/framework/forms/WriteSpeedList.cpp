/*
 * Builds the speed list by stepping a drive down from its maximum, and turns a chosen entry back
 * into KB/s. Both directions rest on oneTimes, which DriveSpeedList derives from the first entry.
 */
#include "tools/framework/forms/WriteSpeedList.h"

#include <cstdlib>

namespace Quorvex {

namespace {

// "16x" -> 16; 0 when the text holds no number.
int Factor(const std::string& text)
{
    if (text.size() < 2)
        return 0;
    return std::atoi(text.substr(0, text.size() - 1).c_str());
}

} // namespace

SpeedList NoDiscSpeedList()
{
    return {150, {"52x", "32x", "24x", "16x", "8x", "4x"}};
}

SpeedList DriveSpeedList(const SpeedProbe& drive)
{
    SpeedList list;
    drive.setSpeed(-1);
    const int maximum = drive.speed();
    // A drive that writes nothing has no write speed, not "0x".
    if (maximum <= 0)
        return list;
    list.entries.push_back(drive.text(maximum));
    const int factor = Factor(list.entries.front());
    // Rounds up, as a drive may report slightly less than the nominal speed: 2390 at "16x" gives
    // 2405 / 16 = 150, where plain division gives 149.
    list.oneTimes = factor > 0 ? (maximum + factor - 1) / factor : 0;
    if (list.oneTimes <= 0)
        return list;
    // Stops at one step, so the speed set stays above 0: 300 goes to 150 and ends.
    for (int current = maximum; list.oneTimes < current;) {
        current -= list.oneTimes;
        drive.setSpeed(current);
        // The drive may settle on another speed than asked, so repeated neighbours are dropped.
        const std::string text = drive.text(drive.speed());
        if (text != list.entries.back())
            list.entries.push_back(text);
    }
    return list;
}

int ChosenSpeedIndex(const SpeedList& list, bool lowSpeed, bool optimal)
{
    if (list.entries.empty())
        return -1;
    if (lowSpeed)
        return static_cast<int>(list.entries.size()) - 1;
    if (optimal && list.entries.size() >= 2)
        return 1;
    return 0;
}

int SpeedForEntry(const SpeedList& list, int index, bool lowSpeed)
{
    if (lowSpeed)
        return 1;
    if (list.entries.size() <= 1 || index <= 0 || index >= static_cast<int>(list.entries.size()))
        return -1;
    return Factor(list.entries[static_cast<std::size_t>(index)]) * list.oneTimes;
}

} // namespace Quorvex
