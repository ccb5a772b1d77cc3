// Texts in the engine's fixed-size record fields.
#pragma once

#include <algorithm>
#include <cstddef>

#include "tools/framework/QuorvexTypes.h"

namespace Quorvex {

// Copies at most N-1 characters and a terminator.
template <std::size_t N>
void PutText(char16_t (&field)[N], const SdkString& text)
{
    const std::size_t n = std::min(text.size(), N - 1);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), field);
    field[n] = u'\0';
}

// A field that ends at its first zero or at its full length.
template <std::size_t N>
SdkString FixedText(const char16_t (&field)[N])
{
    return SdkString(field, std::find(field, field + N, u'\0'));
}

} // namespace Quorvex
