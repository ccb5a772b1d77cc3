#pragma once

// Reading and writing the fields of the hosts' packed records, shared by
// the conversions of every record.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/support/public/kestrom.h"
#include "engine/support/text/KString.h"

namespace RavIZA {

// 255: not set; 0 off; anything else on.
inline std::optional<bool> FlagFromRecord(std::uint8_t flag)
{
    if (flag == KESTROM_NOT_SET_FLAG)
        return std::nullopt;
    return flag != 0;
}

inline std::uint8_t FlagToRecord(const std::optional<bool>& flag)
{
    return flag ? static_cast<std::uint8_t>(*flag ? 1 : 0) : static_cast<std::uint8_t>(KESTROM_NOT_SET_FLAG);
}

// The text array of `units` UTF-16 units at `offset` in a record, copied by
// bytes: a packed field may sit where no char16_t pointer may point.

// Up to the terminator or the end of the array.
KString ReadRecordText(const void* record, std::size_t offset, std::size_t units);
// Cut to the array less its terminator (never inside a surrogate pair),
// the rest of the array cleared.
void WriteRecordText(void* record, std::size_t offset, std::size_t units, const KString& text);

} // namespace RavIZA
