/*
 * Translates between the settings file's text and the values a compilation window works with, and
 * fills in disc label templates. Window sizes and columns that are absent stay empty instead of
 * getting a made-up default, so the caller can leave its own layout alone. Colours are parsed
 * strictly, and text that fails falls back to the default colour.
 */
#include "tools/framework/compilation/CompilationWindow.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "tools/framework/forms/ToolSettings.h"

namespace Quorvex {

namespace {

constexpr const char* kColumnKeys[4] = {"Column1", "Column2", "Column3", "Column4"};

std::optional<int> OptionalInteger(const TSettingsFile& settings, const char* section, const char* key)
{
    // A sentinel tells a missing key from a stored number, since ReadInteger has to return
    // something; a stored -2147483647 would therefore read as missing too.
    constexpr int kMissing = -0x7FFFFFFF;
    const int value = settings.ReadInteger(section, key, kMissing);
    if (value == kMissing)
        return std::nullopt;
    return value;
}

// Replaces every occurrence of a placeholder, whatever its letter case.
void ReplaceAll(std::string& text, const std::string& placeholder, const std::string& value)
{
    // Only the copy being searched is lowered, so the rest of the label keeps its case. Lowering
    // keeps the length, so positions found in the copy fit the original; the placeholder itself
    // has to be passed in lower case.
    auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = lower(text).find(placeholder, from);
        if (at == std::string::npos)
            return;
        text.replace(at, placeholder.size(), value);
        // The search goes on behind the inserted value, so a value that contained its own
        // placeholder could not loop forever.
        from = at + value.size();
    }
}

std::string TwoDigits(int value)
{
    char text[16];
    // The remainder keeps the last two digits: 2025 gives "25", 7 gives "07".
    std::snprintf(text, sizeof text, "%02d", value % 100);
    return text;
}

} // namespace

WindowGeometry ReadWindowGeometry(const TSettingsFile& settings)
{
    WindowGeometry window;
    for (int i = 0; i < 4; ++i)
        window.columns[static_cast<std::size_t>(i)] = OptionalInteger(settings, kWindowSection, kColumnKeys[i]);
    window.height = OptionalInteger(settings, kWindowSection, "Height");
    window.width = OptionalInteger(settings, kWindowSection, "Width");
    window.maximized = settings.ReadBool(kWindowSection, "Maximized", false);
    return window;
}

void WriteWindowGeometry(TSettingsFile& settings, bool maximized, int height, int width,
                         const std::array<int, 4>& columns)
{
    settings.WriteBool(kWindowSection, "Maximized", maximized);
    // A maximized window leaves the stored height and width alone, so the earlier normal size
    // survives; the columns are written either way.
    if (!maximized) {
        settings.WriteInteger(kWindowSection, "Height", height);
        settings.WriteInteger(kWindowSection, "Width", width);
    }
    for (int i = 0; i < 4; ++i)
        settings.WriteInteger(kWindowSection, kColumnKeys[i], columns[static_cast<std::size_t>(i)]);
}

std::uint32_t ReadDiscColor(const TSettingsFile& settings)
{
    // A colour that is not a number keeps the default instead of stopping
    // the program before its window shows.
    return ParseSettingsColor(settings.ReadString(SettingsKeys::kMainSection, SettingsKeys::kDiscColor, "$00ABA601"))
        .value_or(kDefaultDiscColor);
}

std::optional<std::uint32_t> ParseSettingsColor(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    const bool hex = text[0] == '$';
    const std::string digits = hex ? text.substr(1) : text;
    // Eight hexadecimal digits fill 32 bits. Ten decimal digits reach 9999999999, which still fits
    // the 64-bit parse, so the range check below sees the true value.
    if (digits.empty() || digits.size() > (hex ? 8u : 10u))
        return std::nullopt;
    // Checked by hand because strtoull would also accept leading spaces, a sign or a "0x" prefix,
    // and stop quietly at the first bad character.
    for (char c : digits)
        if (hex ? !std::isxdigit(static_cast<unsigned char>(c)) : !std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    if (value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::string FormatSettingsColor(std::uint32_t color)
{
    char text[16];
    std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(color));
    return text;
}

std::string ExpandDiscLabel(const std::string& labelTemplate, const std::tm& now, int copyNumber)
{
    std::string label = labelTemplate;
    char year[16];
    // tm_year counts from 1900 and tm_mon from 0, so 125 and 0 stand for January 2025. At 14:05
    // "%time%" becomes "1405"; the copy number is not padded.
    std::snprintf(year, sizeof year, "%04d", now.tm_year + 1900);
    ReplaceAll(label, "%yyyy%", year);
    ReplaceAll(label, "%yy%", TwoDigits(now.tm_year + 1900));
    ReplaceAll(label, "%mm%", TwoDigits(now.tm_mon + 1));
    ReplaceAll(label, "%dd%", TwoDigits(now.tm_mday));
    ReplaceAll(label, "%time%", TwoDigits(now.tm_hour) + TwoDigits(now.tm_min));
    ReplaceAll(label, "%disc%", std::to_string(copyNumber));
    return label;
}

} // namespace Quorvex
