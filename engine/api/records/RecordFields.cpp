/*
 * Copies UTF-16 text between fixed arrays in packed records and KString.
 */
#include "engine/api/records/RecordFields.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/support/text/Utf8.h"

namespace RavIZA {

KString ReadRecordText(const void* record, std::size_t offset, std::size_t units)
{
    std::u16string text(units, u'\0');
    std::memcpy(text.data(), static_cast<const std::uint8_t*>(record) + offset, units * sizeof(char16_t));
    // The string keeps its own terminator after the units, so the search stops even when the array
    // is full.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return KString(text.c_str());
}

void WriteRecordText(void* record, std::size_t offset, std::size_t units, const KString& text)
{
    std::uint8_t* field = static_cast<std::uint8_t*>(record) + offset;
    // Needs units of at least 1. With 8 units and a text of 10, 7 are kept, or 6 if the seventh is
    // a high surrogate.
    std::size_t kept = std::min<std::size_t>(static_cast<std::size_t>(text.GetLength()), units - 1);
    if (kept > 0 && kept < static_cast<std::size_t>(text.GetLength()) &&
        IsHighSurrogate(text.GetAt(static_cast<int>(kept) - 1)))
        --kept;
    std::memset(field, 0, units * sizeof(char16_t));
    std::memcpy(field, text.WideStr(), kept * sizeof(char16_t));
}

} // namespace RavIZA
