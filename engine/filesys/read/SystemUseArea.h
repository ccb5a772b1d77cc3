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
    RR = 16, // the entry list of Rock Ridge 1.09, before ER named the extension
};

// Offset of the first entry of the kind in the bytes, or -1. The walk
// follows each entry's length byte and stops at one shorter than 4 bytes
// or one that would reach past the end.
int FindSUSPEntry(SUSPEntryKind kind, const std::uint8_t* bytes, std::size_t length);

// Offset of the next entry of the kind at or after `from`, or -1.
int FindSUSPEntryFrom(SUSPEntryKind kind, const std::uint8_t* bytes, std::size_t length, std::size_t from);

// Where the walk of entries from `from` ends: after the last whole entry,
// before a pad byte or anything else that is no entry.
std::size_t SUSPEntriesEnd(const std::uint8_t* bytes, std::size_t length, std::size_t from);

// True when an ER entry among the bytes names the Rock Ridge extension.
bool NamesRockRidgeExtension(const std::uint8_t* bytes, std::size_t length);

// True when the System Use area of the root's "." record shows Rock Ridge:
// an ER entry naming it, or the RR or PX entries Rock Ridge writes there
// (discs of the older revision carry no ER). Other users of the System
// Use area, such as the CD-XA record, show nothing.
bool AreaShowsRockRidge(const std::uint8_t* bytes, std::size_t length);

} // namespace FileSys
