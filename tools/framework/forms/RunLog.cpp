#include "tools/framework/forms/RunLog.h"

#include <cstdio>

namespace Quorvex {

std::uint32_t LogDisplayColor(std::uint32_t color, bool styled, std::uint32_t styleTextColor)
{
    if (!styled)
        return color;
    switch (color) {
    case LogColor::Default: return styleTextColor;
    case LogColor::Blue: return Rgb(98, 162, 228);
    case LogColor::Green: return Rgb(55, 221, 130);
    case LogColor::Red: return Rgb(228, 97, 97);
    default: return color;
    }
}

void AppendToLog(ILogView& log, const std::string& line, std::uint32_t color)
{
    // A log line must never end the run that writes it.
    try {
        log.AppendLine(line, LogDisplayColor(color, log.Styled(), log.StyleTextColor()));
    } catch (...) {
    }
}

std::string LogTimeStamp(const std::tm& time)
{
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%02d:%02d:%02d] ", time.tm_hour, time.tm_min, time.tm_sec);
    return stamp;
}

std::tm LocalTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string ClockText(int seconds)
{
    if (seconds < 0)
        seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

} // namespace Quorvex
