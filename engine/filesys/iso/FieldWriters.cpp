/*
 * Turns engine text into the bytes of fixed-size disc fields, as space-padded narrow text or
 * big-endian 16-bit units, and joins names with their extensions.
 */
#include "engine/filesys/iso/FieldWriters.h"

#include <cstring>

namespace FileSys::ISOLib {

KString JoinNameExt(const KString& base, const KString& extension)
{
    if (extension.IsEmpty())
        return base;
    KString name = base;
    name += u'.';
    name += extension;
    return name;
}

void WriteAnsiField(const KString& text, std::uint8_t* field, std::size_t size)
{
    const char* narrow = text.AnsiStr();
    std::size_t length = std::strlen(narrow);
    if (length > size) {
        // narrow[length] is the first byte dropped; while it is a continuation byte, the cut moves
        // back to the character's lead byte.
        length = size;
        // Never leave half a multi-byte character at the cut.
        while (length > 0 && (static_cast<unsigned char>(narrow[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(field, narrow, length);
    std::memset(field + length, 0x20, size - length);
}

std::size_t WriteUcs2BEField(const KString& text, std::uint8_t* field, std::size_t size)
{
    const char16_t* units = text.WideStr();
    const std::size_t count = static_cast<std::size_t>(text.GetLength());
    std::size_t written = 0;
    // Only whole units are written, so a 37-byte field takes 18 units and its last byte is
    // untouched.
    for (std::size_t i = 0; i < count && written + 2 <= size; ++i) {
        field[written++] = static_cast<std::uint8_t>(units[i] >> 8);
        field[written++] = static_cast<std::uint8_t>(units[i] & 0xFF);
    }
    return written;
}

} // namespace FileSys::ISOLib
