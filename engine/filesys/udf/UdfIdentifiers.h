#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/filesys/udf/UdfRecords.h"
#include "engine/support/text/KString.h"

namespace FileSys::UDFLib {

// A d-string of width bytes: compression ID, the characters (16-bit, only
// when the text holds a character above 255: UTF-16 high byte first;
// otherwise one byte each, and without sixteenBit characters above 127 as
// '_'), zero fill, and in the last byte the bytes used including the ID.
void EncodeDString(std::uint8_t* field, const KString& text, std::size_t width, bool sixteenBit);

// CS0 "OSTA Compressed Unicode".
void SetOSTACharspec(Charspec& charspec);

// The identifier text zero-filled to 23 bytes, flags 0, suffix zero.
void SetEntityIdentifier(EntityId& id, const char* text);
// The implementation identifier as written: at most 23 characters of the
// text, suffix zero.
void SetImplementationIdentifier(EntityId& id, const KString& text);
// A domain identifier: suffix = revision and the domain flags.
void SetDomainIdentifier(EntityId& id, std::uint16_t revision, std::uint8_t domainFlags);
// A "*UDF ..." identifier or partition contents identifier: suffix =
// revision, then zeros.
void SetRevisionIdentifier(EntityId& id, const char* text, std::uint16_t revision);
// "+NSR02" or "+NSR03" by the revision, with the contents flags.
void SetPartitionContents(EntityId& id, std::uint16_t revision, std::uint8_t flags);
// 2 below revision 2.00, else 3: the digit of "NSR0x" and "+NSR0x".
char NSRDigitFor(std::uint16_t revision);

} // namespace FileSys::UDFLib
