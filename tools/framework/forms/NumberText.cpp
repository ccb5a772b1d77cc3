/*
 * Formats durations and whole numbers as text, independent of the locale.
 */
#include "tools/framework/forms/NumberText.h"

#include <cmath>
#include <cstdio>

namespace Quorvex {

std::string ElapsedClock(int seconds)
{
    if (seconds < 0)
        seconds = 0;
    char text[32];
    // Hours are not wrapped at a day: 3661 gives "01:01:01" and 360000 gives "100:00:00".
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

std::string GroupThousands(long long value)
{
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string grouped = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: 1234567 gets commas with 6 and 3 left.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string GroupedNumber(double value)
{
    // Halves round upward: 2.5 gives 3, -2.5 gives -2.
    return GroupThousands(static_cast<long long>(std::floor(value + 0.5)));
}

} // namespace Quorvex
