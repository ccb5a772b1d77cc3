// What the compilation tools' main windows share in korvane.ini: the
// window section with the list's columns and the window size, the size
// wheel's colour, and the disc label template.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "tools/framework/SettingsFile.h"

namespace Quorvex {

inline constexpr const char* kWindowSection = "DataCD";
inline constexpr std::uint32_t kDefaultDiscColor = 0x00ABA601;

// The window's size and columns; applied only when present.
struct WindowGeometry {
    std::array<std::optional<int>, 4> columns;
    std::optional<int> height, width;
    bool maximized = false;
};

WindowGeometry ReadWindowGeometry(const TSettingsFile& settings);
// The size only when not maximized.
void WriteWindowGeometry(TSettingsFile& settings, bool maximized, int height, int width,
                         const std::array<int, 4>& columns);

// The size wheel's colour under "DiscColor"; the default when it is no number.
std::uint32_t ReadDiscColor(const TSettingsFile& settings);

// A colour in the settings' integer syntax: "$" and hexadecimal digits, or
// a decimal number. Nothing for text that is not a number.
std::optional<std::uint32_t> ParseSettingsColor(const std::string& text);
// "$" and eight upper-case hexadecimal digits.
std::string FormatSettingsColor(std::uint32_t color);

// The disc label template with its placeholders filled in (any case):
// %yyyy%, %yy%, %mm%, %dd%, %time% (hhmm) from the local time, then %disc%
// with the copy number from 1.
std::string ExpandDiscLabel(const std::string& labelTemplate, const std::tm& now, int copyNumber);

} // namespace Quorvex
