// How a run's progress panel and log write times and sizes.
#pragma once

#include <ctime>
#include <string>

namespace Quorvex {

// Seconds as "hh:mm:ss"; below 0 as "00:00:00".
std::string ClockText(int seconds);
// "#,0": the whole number nearest to value, with thousands separators.
std::string GroupedText(double value);
// Digits with a comma between each group of three.
std::string GroupThousands(long long value);
// A number with the given decimals.
std::string FixedText(double value, int decimals);
// "#0.#": one decimal, left out when it is zero ("4", "7.9").
std::string OptionalDecimalText(double value);
// "#,0.00": a number with the given decimals and thousands separators.
std::string GroupedFixedText(double value, int decimals);
// "[hh:mm:ss] ", the time stamp that starts a timed log line.
std::string TimeStampText(const std::tm& now);
// The local time now.
std::tm LocalNow();

} // namespace Quorvex
