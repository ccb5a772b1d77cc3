// System Use entries of ISO 9660 directory records (Rock Ridge and the
// sharing protocol beneath it).
#pragma once

#include <cstddef>
#include <cstdint>

namespace FileSys {

enum class SUSPEntryKind : int {
    Other = 0,
    PX = 1,
    PN = 2,
    SL = 3,
    NM = 4,
    CL = 5,
    PL = 6,
    RE = 7,
    TF = 8,
    SF = 9,
    CE = 10,
    PD = 11,
    SP = 12,
    ST = 13,
    ER = 14,
    ES = 15,
};

// Offset of the first entry of the kind in the bytes, or -1. The walk
// follows each entry's length byte and stops at one shorter than 4 bytes
// or one that would reach past the end.
int FindSUSPEntry(SUSPEntryKind kind, const std::uint8_t* bytes, std::size_t length);

// Offset of the next entry of the kind at or after `from`, or -1.
int FindSUSPEntryFrom(SUSPEntryKind kind, const std::uint8_t* bytes, std::size_t length, std::size_t from);

} // namespace FileSys
