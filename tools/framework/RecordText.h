// Texts in the engine's fixed-size record fields. The records are packed, so
// a field may sit at an odd address: it is passed by its address and copied
// as bytes, never read or written through a char16_t reference.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "tools/framework/QuorvexTypes.h"

namespace Quorvex {

// Copies at most N-1 characters and a terminator.
template <std::size_t N>
void PutText(char16_t (*field)[N], const SdkString& text)
{
    char16_t units[N] = {};
    std::copy_n(text.begin(), std::min(text.size(), N - 1), units);
    std::memcpy(static_cast<void*>(field), units, sizeof units);
}

// A field that ends at its first zero or at its full length.
template <std::size_t N>
SdkString FixedText(const char16_t (*field)[N])
{
    char16_t units[N];
    std::memcpy(units, static_cast<const void*>(field), sizeof units);
    return SdkString(units, std::find(units, units + N, u'\0'));
}

} // namespace Quorvex
