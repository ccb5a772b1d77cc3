// The write-speed box of the burning tools: the recorder's speeds for the
// disc in it, fastest first, and the speed a chosen entry asks for.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Quorvex {

struct SpeedList {
    int oneTimes = 0; // KB/s of 1x on this medium
    std::vector<std::string> entries;
};

// The list without a disc: CD speeds at 150 KB/s.
SpeedList NoDiscSpeedList();

// What the speed list asks of the drive: set a speed (KB/s, -1 maximum),
// read back the speed in force, and its text ("16x", empty when unknown).
struct SpeedProbe {
    std::function<void(int)> setSpeed;
    std::function<int()> speed;
    std::function<std::string(int)> text;
};

// The drive's speeds below its maximum, fastest first, stepping down by the
// one-times speed. A maximum whose factor is unknown or 0 gives the one
// entry of the maximum, so the steps always end; a maximum of 0 (a drive
// that writes nothing) gives no entry. The drive keeps the last speed set
// by the steps.
SpeedList DriveSpeedList(const SpeedProbe& drive);

// The index the speed box selects: the last with lowSpeed, the second with
// optimal when there are two, else the first.
int ChosenSpeedIndex(const SpeedList& list, bool lowSpeed, bool optimal);

// The KB/s a chosen entry asks for: 1 (lowest) with lowSpeed, -1 (maximum)
// for the first or only entry, else its factor times the one-times speed.
int SpeedForEntry(const SpeedList& list, int index, bool lowSpeed);

} // namespace Quorvex
