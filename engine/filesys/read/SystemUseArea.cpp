/*
 * Walks chains of tagged entries, each a two-character signature followed by its own length byte,
 * to find an entry by kind and to decide whether an area belongs to Rock Ridge. One resumable
 * search does the finding, and the two tests are built on it. The walk reads only the bytes given
 * to it and does not follow a continuation entry elsewhere.
 */
#include "engine/filesys/read/SystemUseArea.h"

#include <algorithm>
#include <cstring>

namespace FileSys {
namespace {

// Indexed by SUSPEntryKind, so both must keep the same order. The empty row 0 stands for Other,
// which cannot be searched for.
constexpr char kSignatures[17][3] = {"",   "PX", "PN", "SL", "NM", "CL", "PL", "RE", "TF",
                                     "SF", "CE", "PD", "SP", "ST", "ER", "ES", "RR"};
constexpr int kKinds = sizeof kSignatures / sizeof kSignatures[0];

// Extension identifiers of Rock Ridge in ER entries, by revision.
constexpr const char* kRockRidgeIds[] = {"RRIP_1991A", "IEEE_P1282", "IEEE_1282"};

} // namespace

// The signature is compared before the length byte is examined, so an offset returned promises
// only that three bytes are readable there. Callers check the rest of the entry themselves.
int FindSUSPEntryFrom(SUSPEntryKind kind, const std::uint8_t* bytes, std::size_t length, std::size_t from)
{
    const int index = static_cast<int>(kind);
    if (index <= 0 || index >= kKinds || bytes == nullptr)
        return -1;
    const char* signature = kSignatures[index];
    std::size_t offset = from;
    while (offset + 2 < length) {
        if (bytes[offset] == static_cast<std::uint8_t>(signature[0]) &&
            bytes[offset + 1] == static_cast<std::uint8_t>(signature[1]))
            return static_cast<int>(offset);
        const std::uint8_t entryLength = bytes[offset + 2];
        if (entryLength < 4)
            break;
        offset += entryLength;
    }
    return -1;
}

std::size_t SUSPEntriesEnd(const std::uint8_t* bytes, std::size_t length, std::size_t from)
{
    std::size_t offset = from;
    while (bytes != nullptr && offset + 4 <= length && bytes[offset + 2] >= 4 && bytes[offset + 2] <= length - offset)
        offset += bytes[offset + 2];
    // The minimum matters when `from` already lies past the end.
    return std::min(offset, length);
}

int FindSUSPEntry(SUSPEntryKind kind, const std::uint8_t* bytes, std::size_t length)
{
    return FindSUSPEntryFrom(kind, bytes, length, 0);
}

bool NamesRockRidgeExtension(const std::uint8_t* bytes, std::size_t length)
{
    int at = FindSUSPEntry(SUSPEntryKind::ER, bytes, length);
    while (at >= 0) {
        // ER: length, version, identifier length at 4, the identifier from 8.
        const std::size_t idLength = std::size_t(at) + 8 <= length ? bytes[at + 4] : 0;
        // For the 10-byte RRIP_1991A, an entry at offset 20 needs at least 38 bytes in the area.
        if (idLength > 0 && std::size_t(at) + 8 + idLength <= length) {
            const char* id = reinterpret_cast<const char*>(bytes + at + 8);
            for (const char* known : kRockRidgeIds)
                if (std::strlen(known) == idLength && std::memcmp(id, known, idLength) == 0)
                    return true;
        }
        // A step of at least 4 keeps the search moving when the length byte is 0.
        at = FindSUSPEntryFrom(SUSPEntryKind::ER, bytes, length, std::size_t(at) + std::max<int>(4, bytes[at + 2]));
    }
    return false;
}

bool AreaShowsRockRidge(const std::uint8_t* bytes, std::size_t length)
{
    return NamesRockRidgeExtension(bytes, length) || FindSUSPEntry(SUSPEntryKind::RR, bytes, length) >= 0 ||
           FindSUSPEntry(SUSPEntryKind::PX, bytes, length) >= 0;
}

} // namespace FileSys
