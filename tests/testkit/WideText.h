#pragma once

#include <string>

#include "engine/support/text/KString.h"

// The text of an engine string as UTF-8, for comparisons in tests.
inline std::string Text(const KString& text)
{
    return text.Utf8Str();
}

// The text of an engine string as a std::u16string, for comparisons in tests
// (embedded zeros kept).
inline std::u16string U(const KString& text)
{
    return std::u16string(text.WideStr(), static_cast<std::size_t>(text.GetLength()));
}
