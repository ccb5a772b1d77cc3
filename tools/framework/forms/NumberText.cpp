#include "tools/framework/forms/NumberText.h"

#include <cmath>
#include <cstdio>

namespace Quorvex {

std::string ElapsedClock(int seconds)
{
    if (seconds < 0)
        seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

std::string GroupedNumber(double value)
{
    const long long whole = static_cast<long long>(std::floor(value + 0.5));
    const std::string digits = std::to_string(whole < 0 ? -whole : whole);
    std::string grouped = whole < 0 ? "-" : "";
    for (std::size_t at = 0; at < digits.size(); ++at) {
        if (at > 0 && (digits.size() - at) % 3 == 0)
            grouped += ',';
        grouped += digits[at];
    }
    return grouped;
}

} // namespace Quorvex
