#pragma once

#include <cstdarg>
#include <cstddef>

// The engine's printf-style formatter. Conversions: d i u x X o c s p f F e
// E g G a A % with flags (- + space # 0), width and precision (also *),
// length modifiers hh h l ll z j t L. Engine conventions:
//   %s, %hs   narrow UTF-8 text (const char*)
//   %ls       engine wide text (const char16_t*)
//   %S        the other width than the format: wide text in a narrow
//             format, narrow text in a wide format
//   %c, %hc   a narrow character; %lc a UTF-16 code unit; %C the other width
// Null text prints "(null)". %n writes nothing (its pointer is skipped).
// Width and precision count output units (bytes or UTF-16 code units); a
// multi-unit character is never split.
//
// Output is cut to capacity - 1 units and always terminated when capacity
// is at least 1. Returns the number of units written, without terminator.
std::size_t FormatTextV(char* out, std::size_t capacity, const char* format, va_list args);
std::size_t FormatTextV(char16_t* out, std::size_t capacity, const char16_t* format, va_list args);
std::size_t FormatText(char* out, std::size_t capacity, const char* format, ...);
std::size_t FormatText(char16_t* out, std::size_t capacity, const char16_t* format, ...);
