// Numbers as the windows show them.
#pragma once

#include <string>

namespace Quorvex {

// "hh:nn:ss" of a count of seconds; below 0 reads as 0.
std::string ElapsedClock(int seconds);
// Digits with a comma between each group of three.
std::string GroupThousands(long long value);
// "#,0": the whole number nearest to value, with thousands separators.
std::string GroupedNumber(double value);

} // namespace Quorvex
