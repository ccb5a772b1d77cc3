#include "engine/filesys/read/SystemUseArea.h"

namespace FileSys {
namespace {

constexpr char kSignatures[16][3] = {"",   "PX", "PN", "SL", "NM", "CL", "PL", "RE",
                                     "TF", "SF", "CE", "PD", "SP", "ST", "ER", "ES"};

} // namespace

int FindSUSPEntryFrom(SUSPEntryKind kind, const std::uint8_t* bytes, std::size_t length, std::size_t from)
{
    const int index = static_cast<int>(kind);
    if (index <= 0 || index >= 16 || bytes == nullptr)
        return -1;
    const char* signature = kSignatures[index];
    std::size_t offset = from;
    while (offset + 2 < length) {
        if (bytes[offset] == signature[0] && bytes[offset + 1] == signature[1])
            return static_cast<int>(offset);
        const std::uint8_t entryLength = bytes[offset + 2];
        if (entryLength < 4)
            break;
        offset += entryLength;
    }
    return -1;
}

int FindSUSPEntry(SUSPEntryKind kind, const std::uint8_t* bytes, std::size_t length)
{
    return FindSUSPEntryFrom(kind, bytes, length, 0);
}

} // namespace FileSys
