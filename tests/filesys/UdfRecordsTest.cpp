/*
 * Checks the small building blocks of UDF descriptors against byte values worked out by hand: tag
 * CRCs and checksums, timestamps with their zone offsets, dstrings and entity identifiers. The
 * tests call the encoders directly and compare raw fields, so no image or disc takes part. The
 * time tests set the local zone through ZoneGuard, because the conversions depend on it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/filesys/udf/UdfIdentifiers.h"
#include "engine/filesys/udf/UdfRecords.h"
#include "engine/filesys/udf/UdfTags.h"
#include "engine/filesys/udf/UdfTime.h"
#include "engine/support/time/Timestamp.h"
#include "tests/testkit/ZoneGuard.h"
#include "tests/testkit/PackedField.h"

using namespace FileSys::UDFLib;

TEST(UdfTags, TerminatingDescriptorOfZerosHasZeroCrcAndSummedTag)
{
    TerminatingDescriptor td{};
    StampDescriptor(&td, kTagTerminating, 3, 37, sizeof td);
    EXPECT_EQ(FieldValue(td.tag.descriptorCRC), 0);
    // The CRC covers what follows the 16-byte tag: 512 - 16 = 496 bytes.
    EXPECT_EQ(FieldValue(td.tag.descriptorCRCLength), 496);
    EXPECT_EQ(FieldValue(td.tag.tagSerialNumber), 1);
    // The length 496 is 0x1F0, which adds the bytes 240 and 1. The sum is 290, and modulo 256 that
    // leaves 34.
    EXPECT_EQ(td.tag.tagChecksum, 34); // 8 + 3 + 1 + 240 + 1 + 37
}

TEST(UdfTags, CrcIsTheItuT16OfTheBytesAfterTheTagAndChecksumCoversIt)
{
    std::uint8_t descriptor[19] = {};
    std::memcpy(descriptor + 16, "abc", 3);
    // Order matters: the checksum adds up the tag's bytes, CRC included, so it must come last.
    DescriptorTag::SetCRC(descriptor, sizeof descriptor);
    DescriptorTag::UpdateChecksum(descriptor);
    const auto* tag = reinterpret_cast<const DescriptorTag*>(descriptor);
    EXPECT_EQ(FieldValue(tag->descriptorCRC), 0x9DD6);
    EXPECT_EQ(FieldValue(tag->descriptorCRCLength), 3);
    EXPECT_EQ(tag->tagChecksum, static_cast<std::uint8_t>(0xD6 + 0x9D + 3));
    // Recomputing over the finished tag gives the stored value, so the checksum byte itself is
    // left out of the sum.
    EXPECT_EQ(DescriptorTag::Checksum(descriptor), tag->tagChecksum);
}

TEST(UdfTags, ExtendedAttributeHeaderChecksumSumsTheFirst48Bytes)
{
    FreeEASpaceAttribute ea{};
    ea.header.attributeType = 2048;
    ea.header.attributeSubtype = 1;
    ea.header.attributeLength = 52;
    ea.header.implementationUseLength = 4;
    SetRevisionIdentifier(ea.header.implementationIdentifier, kFreeEASpaceIdentifier, 0x201);
    SetEAHeaderChecksum(&ea.header);
    unsigned sum = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&ea);
    for (int i = 0; i < 48; ++i)
        sum += bytes[i];
    EXPECT_EQ(FieldValue(ea.headerChecksum), static_cast<std::uint16_t>(sum));
    EXPECT_EQ(FieldValue(ea.freeEASpace), 0);
}

TEST(UdfTime, LocalTimeCarriesItsZoneOffset)
{
    // The top four bits hold the type, 1 for local time, and the low twelve the offset in minutes
    // as two's complement: five hours west is -300, or 0xED4. The zone strings are POSIX style,
    // where a minus sign means east.
    const struct {
        const char* zone;
        std::uint16_t field;
    } cases[] = {
        {"UTC0", 0x1000},
        {"XST-2", 0x1078},  // two hours east
        {"EST5", 0x1ED4},   // five hours west
        {"FAR-26", 0x15A0}, // beyond a day: limited to +1440
    };
    const std::int64_t noon = 1700049600; // 2023-11-15 12:00:00 UTC
    for (const auto& c : cases) {
        ZoneGuard zone(c.zone);
        const UDFTimestamp stamp = TimeToUDFTimestamp(noon);
        EXPECT_EQ(FieldValue(stamp.typeAndTimezone), c.field) << c.zone;
        // The limited zone cannot come back to noon: the clock is 26 hours ahead but the stamp
        // says 24.
        if (std::string(c.zone) != "FAR-26") {
            EXPECT_EQ(UDFTimestampToTime(stamp), noon) << c.zone;
        }
    }
    ZoneGuard zone("XST-2");
    const UDFTimestamp stamp = TimeToUDFTimestamp(noon);
    EXPECT_EQ(FieldValue(stamp.year), 2023);
    EXPECT_EQ(stamp.month, 11);
    EXPECT_EQ(stamp.day, 15);
    EXPECT_EQ(stamp.hour, 14);
    EXPECT_EQ(stamp.centiseconds + stamp.hundredsOfMicroseconds + stamp.microseconds, 0);
}

TEST(UdfTime, ReadingHonoursTypeAndOffset)
{
    // A local zone five hours west keeps the fallback apart from the stamped offsets: noon read as
    // local is 17:00 UTC.
    ZoneGuard zone("EST5");
    UDFTimestamp stamp{};
    stamp.year = 2024;
    stamp.month = 3;
    stamp.day = 1;
    stamp.hour = 12;
    const std::int64_t noonUtc = Timestamp(2024, 3, 1, 12, 0, 0, 0, true).Value();

    stamp.typeAndTimezone = 0x1000 | 60; // local time one hour east
    EXPECT_EQ(UDFTimestampToTime(stamp), noonUtc - 3600);
    // Masked to twelve bits, -120 is 0xF88; noon two hours west is 14:00 UTC.
    stamp.typeAndTimezone = 0x1000 | (static_cast<unsigned>(-120) & 0xFFF);
    EXPECT_EQ(UDFTimestampToTime(stamp), noonUtc + 7200);
    stamp.typeAndTimezone = 0x0000; // universal time
    EXPECT_EQ(UDFTimestampToTime(stamp), noonUtc);
    stamp.typeAndTimezone = 0x1000 | (static_cast<unsigned>(-2047) & 0xFFF); // zone unknown: local
    EXPECT_EQ(UDFTimestampToTime(stamp), noonUtc + 5 * 3600);
    stamp.typeAndTimezone = 0x2000; // agreed between parties: local
    EXPECT_EQ(UDFTimestampToTime(stamp), noonUtc + 5 * 3600);
}

TEST(UdfIdentifiers, DStringsCutToTheFieldAndCountTheirBytes)
{
    std::uint8_t field[32];
    // 16-bit characters only where 8 bits cannot hold the text.
    EncodeDString(field, KString(u"\u65e5ABCDEFGHIJKLMNOPQRS"), sizeof field, true);
    EXPECT_EQ(field[0], 16);
    // One compression byte and 15 two-byte characters fill 31 bytes; the last byte of the field
    // holds that count.
    EXPECT_EQ(field[31], 31); // 15 characters of 20
    EXPECT_EQ(field[1], 0x65);
    EXPECT_EQ(field[2], 0xE5);
    EXPECT_EQ(field[4], 'A');
    EXPECT_EQ(field[30], 'N');

    // A label of Latin-1 characters keeps 30 of them, accents included.
    EncodeDString(field, KString(u"\u00e9t\u00e9 ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), sizeof field, true);
    EXPECT_EQ(field[0], 8);
    EXPECT_EQ(field[1], 0xE9);
    // Four characters come before the alphabet, so Z is the 30th and last that fits.
    EXPECT_EQ(field[30], 'Z');
    EXPECT_EQ(field[31], 31);

    // With the last argument false, the accented letters become underscores. The count of 6 is the
    // compression byte and five characters.
    EncodeDString(field, KString(u"\u00e9t\u00e9 1"), sizeof field, false);
    EXPECT_EQ(field[0], 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field + 1), 5), "_t_ 1");
    EXPECT_EQ(field[6], 0);
    EXPECT_EQ(field[31], 6);

    std::memset(field, 0xEE, sizeof field);
    EncodeDString(field, KString(), sizeof field, true);
    EXPECT_EQ(field[0], 8);
    EXPECT_EQ(field[1], 0);
    EXPECT_EQ(field[31], 1);
}

TEST(UdfIdentifiers, EntityIdentifiersAreByteExact)
{
    EntityId id;
    SetImplementationIdentifier(id, KString(kDefaultImplementationIdentifier));
    EXPECT_EQ(std::memcmp(id.identifier, "*Korvane  \0", 11), 0);
    EXPECT_EQ(std::memcmp(id.identifierSuffix, "\0\0\0\0\0\0\0\0", 8), 0);

    SetDomainIdentifier(id, 0x250, kDomainHardAndSoftWriteProtect);
    EXPECT_EQ(std::string(id.identifier, 19), "*OSTA UDF Compliant");
    EXPECT_EQ(id.identifier[19], 0);
    // The revision goes in low byte first, 0x250 as 0x50 0x02, followed by 3, the hard and soft
    // write-protect bits together.
    const std::uint8_t domainSuffix[8] = {0x50, 0x02, 3, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(id.identifierSuffix, domainSuffix, 8), 0);

    // Revision 1.50 yields NSR02 and 2.00 yields NSR03; the third argument lands in the flags.
    SetPartitionContents(id, 0x150, 2);
    EXPECT_EQ(std::string(id.identifier), "+NSR02");
    EXPECT_EQ(id.flags, 2);
    SetPartitionContents(id, 0x200, 0);
    EXPECT_EQ(std::string(id.identifier), "+NSR03");
    EXPECT_EQ(id.identifierSuffix[0], 0x00);
    EXPECT_EQ(id.identifierSuffix[1], 0x02);

    Charspec cs;
    SetOSTACharspec(cs);
    EXPECT_EQ(cs.characterSetType, 0);
    EXPECT_EQ(std::string(cs.characterSetInformation), "OSTA Compressed Unicode");
    EXPECT_EQ(cs.characterSetInformation[62], 0);
}
