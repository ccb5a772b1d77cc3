/*
 * Turns run times, sizes and clock readings into the text forms of the panel and log. Rounding
 * comes first, and GroupThousands then sees whole numbers only.
 */
#include "tools/framework/forms/RunTexts.h"

#include <cmath>
#include <cstdio>

namespace Quorvex {

// 3725 gives "01:02:05"; hours do not wrap into days, so 360000 gives "100:00:00".
std::string ClockText(int seconds)
{
    if (seconds < 0)
        seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

std::string GroupedText(double value)
{
    // Halves round up: 2.5 gives 3, -2.5 gives -2.
    return GroupThousands(static_cast<long long>(std::floor(value + 0.5)));
}

std::string GroupThousands(long long value)
{
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string grouped = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: "1234567" gets one before
        // index 1 and index 4.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string FixedText(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string OptionalDecimalText(double value)
{
    std::string text = FixedText(value, 1);
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
        text.resize(text.size() - 2);
    // -0.04 is formatted as "-0.0" and cut to "-0", so the sign goes here.
    return text == "-0" ? "0" : text;
}

std::string GroupedFixedText(double value, int decimals)
{
    // Rounding before the split lets a carry reach the whole part: 999.996 with two decimals gives
    // "1,000.00".
    const std::string fixed = FixedText(std::fabs(value), decimals);
    const std::size_t point = fixed.find('.');
    // No minus when only zeros are left: -0.001 gives "0.00".
    const std::string sign = value < 0 && fixed.find_first_not_of("0.") != std::string::npos ? "-" : "";
    return sign + GroupThousands(std::stoll(fixed.substr(0, point))) +
           (point == std::string::npos ? "" : fixed.substr(point));
}

std::string TimeStampText(const std::tm& now)
{
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%02d:%02d:%02d] ", now.tm_hour, now.tm_min, now.tm_sec);
    return stamp;
}

std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace Quorvex
