/*
 * Fills the fixed-width text and identifier fields of UDF descriptors. The entity identifier
 * setters build on each other: the domain and partition contents setters go through
 * SetRevisionIdentifier, which goes through SetEntityIdentifier. That last one clears the whole
 * record, so flags and suffix bytes have to be set after it.
 */
#include "engine/filesys/udf/UdfIdentifiers.h"

#include <algorithm>
#include <cstring>

#include "engine/filesys/iso/FieldWriters.h"
#include "engine/filesys/udf/UdfTags.h"

namespace FileSys::UDFLib {

void EncodeDString(std::uint8_t* field, const KString& text, std::size_t width, bool sixteenBit)
{
    // The compression ID and the length byte need two bytes; a narrower field is left untouched.
    if (width < 2)
        return;
    std::memset(field, 0, width);
    // 8-bit characters wherever they hold the text: a 16-bit identifier
    // keeps half as many characters.
    bool eightBitsHold = true;
    for (int i = 0; i < text.GetLength(); ++i)
        eightBitsHold = eightBitsHold && text.GetAt(i) <= 0xFF;
    std::size_t written = 0;
    if (sixteenBit && !eightBitsHold) {
        field[0] = kCompression16;
        written = ISOLib::WriteUcs2BEField(text, field + 1, width - 2);
    } else {
        field[0] = kCompression8;
        const char16_t highest = sixteenBit ? 0xFF : 127;
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(text.GetLength()), width - 2);
        for (std::size_t i = 0; i < count; ++i) {
            const char16_t c = text.GetAt(static_cast<int>(i));
            field[1 + i] = c > highest ? '_' : static_cast<std::uint8_t>(c);
        }
        written = count;
    }
    // "ABC" in a 32-byte field gives ID 8, three characters, 28 zeros and the length byte 4.
    // Longer text is cut to width - 2 bytes so that it never reaches this byte.
    field[width - 1] = static_cast<std::uint8_t>(written + 1);
}

void SetOSTACharspec(Charspec& charspec)
{
    std::memset(&charspec, 0, sizeof charspec);
    charspec.characterSetType = 0;
    std::memcpy(charspec.characterSetInformation, kOSTACompressedUnicode, sizeof kOSTACompressedUnicode - 1);
}

void SetEntityIdentifier(EntityId& id, const char* text)
{
    std::memset(&id, 0, sizeof id);
    // A text of 23 characters fills the field and leaves no terminating zero.
    std::memcpy(id.identifier, text, std::min(std::strlen(text), sizeof id.identifier));
}

void SetImplementationIdentifier(EntityId& id, const KString& text)
{
    std::memset(&id, 0, sizeof id);
    const int count = std::min(text.GetLength(), static_cast<int>(sizeof id.identifier));
    for (int i = 0; i < count; ++i) {
        const char16_t c = text.GetAt(i);
        id.identifier[i] = static_cast<char>(c > 127 ? '_' : c);
    }
}

void SetDomainIdentifier(EntityId& id, std::uint16_t revision, std::uint8_t domainFlags)
{
    SetRevisionIdentifier(id, kDomainIdentifier, revision);
    // Must follow the call above, which zeroes the suffix.
    id.identifierSuffix[2] = domainFlags;
}

void SetRevisionIdentifier(EntityId& id, const char* text, std::uint16_t revision)
{
    SetEntityIdentifier(id, text);
    // Low byte first: revision 0x260 is stored as 0x60, 0x02.
    id.identifierSuffix[0] = static_cast<std::uint8_t>(revision);
    id.identifierSuffix[1] = static_cast<std::uint8_t>(revision >> 8);
}

char NSRDigitFor(std::uint16_t revision)
{
    return TagVersionFor(revision) == 2 ? '2' : '3';
}

void SetPartitionContents(EntityId& id, std::uint16_t revision, std::uint8_t flags)
{
    // Room for the five prefix characters, the digit and the terminating zero that
    // SetEntityIdentifier's strlen needs.
    char text[sizeof kPartitionContentsPrefix + 1] = {};
    std::memcpy(text, kPartitionContentsPrefix, sizeof kPartitionContentsPrefix - 1);
    text[sizeof kPartitionContentsPrefix - 1] = NSRDigitFor(revision);
    SetRevisionIdentifier(id, text, revision);
    id.flags = flags;
}

} // namespace FileSys::UDFLib
