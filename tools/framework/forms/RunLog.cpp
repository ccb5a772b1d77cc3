/*
 * Picks the shown colour of a log line, then appends it with anything thrown swallowed.
 */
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
        // The view's style is asked inside the try as well, so a throw from there costs the line
        // and not the run.
        log.AppendLine(line, LogDisplayColor(color, log.Styled(), log.StyleTextColor()));
    } catch (...) {
    }
}

} // namespace Quorvex
