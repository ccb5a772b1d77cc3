#pragma once

#include <cstdint>

#include "engine/support/text/KString.h"

namespace RavIZA {

// How the exports hand a text to the host. n is the text's length in
// characters without its terminator; *length holds the caller's capacity
// in characters on entry.
enum class TextOut {
    // n < capacity: copied (2 for a null buffer), 0; else 26; *length = n.
    CapacityInLengthOut,
    // n < capacity: copied (2 for a null buffer), *length = n, 0;
    // else *length = n + 1 and 26.
    CapacityInSizeOut,
    // As the first, but a null buffer gives 26 whatever the capacity.
    TextLookup,
    // Null buffer: *length = n + 1, 0. Capacity below n + 1: 1, nothing
    // copied. Else copied, *length unchanged, 0.
    QueryFirst,
};

// Copies by the convention and returns its result (before any result of
// the lookup that produced the text). A null length gives 2.
int PutText(TextOut convention, const KString& text, char16_t* buffer, std::int32_t* length);

// Copies into a buffer of a fixed number of characters: cleared whole, the
// text cut to capacity - 1 characters and terminated.
void PutFixedText(const KString& text, char16_t* buffer, std::int32_t capacity);

} // namespace RavIZA
