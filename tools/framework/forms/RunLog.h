// The run log of a window: coloured lines appended one by one. Colours are
// 0x00BBGGRR values, as the tools pass them.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace Quorvex {

namespace LogColor {
inline constexpr std::uint32_t Default = 0;
inline constexpr std::uint32_t Red = 0x0000FF;   // failures and cancellations
inline constexpr std::uint32_t Green = 0x008000; // success, hints to act
inline constexpr std::uint32_t Blue = 0xFF0000;  // the closing summary
inline constexpr std::uint32_t Navy = 0x800000;  // advice of the start-up failure dialog
} // namespace LogColor

inline constexpr std::uint32_t Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return red | (std::uint32_t{green} << 8) | (std::uint32_t{blue} << 16);
}

class ILogView {
public:
    virtual ~ILogView() = default;
    // Appends a line (an empty one gives an empty line), scrolls to it and
    // lets pending window events run.
    virtual void AppendLine(const std::string& line, std::uint32_t color) = 0;
    // A style paints the log: its background is not the system's window colour.
    virtual bool Styled() const = 0;
    // The text colour of the style (the main action button's font colour).
    virtual std::uint32_t StyleTextColor() const = 0;
    virtual std::string PlainText() const = 0;
};

// The colour a line is shown in: under a style the base colours become
// lighter ones that read on its dark background; others stay.
std::uint32_t LogDisplayColor(std::uint32_t color, bool styled, std::uint32_t styleTextColor);

// AddToLog on any log view: never raises.
void AppendToLog(ILogView& log, const std::string& line, std::uint32_t color);

} // namespace Quorvex
