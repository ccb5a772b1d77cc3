/*
 * Checks the byte layouts of the records exchanged with a drive: catalogue number and ISRC fields,
 * disc and track information, and the format unit list. The setters are run on small local arrays
 * and the result is compared byte by byte, so a shifted field or a write past its end shows up.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/drive/commands/CommandBlock.h"
#include "engine/drive/commands/MmcRecords.h"
#include "engine/support/errors/KException.h"

using namespace DrvLib;

TEST(MmcRecordsTest, SubChannelFields)
{
    uint8_t field[16];
    // The 0xAA filling reveals which bytes a setter writes: bytes 0 to 14 are set, including the
    // zero padding, and byte 15 keeps its old value.
    std::memset(field, 0xAA, sizeof field);
    SetMediaCatalogNumber(field, KString(u"1234567890123"));
    const uint8_t mcn[16] = {0x80, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', '3', 0, 0xAA};
    EXPECT_EQ(std::memcmp(field, mcn, 16), 0) << "byte 15 untouched";

    std::memset(field, 0xAA, sizeof field);
    SetTrackISRC(field, KString(u"USABC1234567"));
    const uint8_t isrc[16] = {0x80, 'U', 'S', 'A', 'B', 'C', '1', '2', '3', '4', '5', '6', '7', 0, 0, 0xAA};
    EXPECT_EQ(std::memcmp(field, isrc, 16), 0);

    // One digit short, one too many and none at all: the number must have exactly 13 digits.
    for (const char16_t* wrong : {u"123456789012", u"12345678901234", u""}) {
        try {
            SetMediaCatalogNumber(field, KString(wrong));
            ADD_FAILURE() << "length accepted";
        } catch (const KException& e) {
            EXPECT_EQ(e.code, 4);
            EXPECT_TRUE(e.message.IsEmpty());
        }
    }
    EXPECT_THROW(SetTrackISRC(field, KString(u"USABC123456")), KException);

    ClearSubChannelField(field);
    for (uint8_t b : field)
        EXPECT_EQ(b, 0);
}

TEST(MmcRecordsTest, IsrcFromQFrame)
{
    // "US" "ABC" as 6-bit values above "0" (U = 0x25 ...), then 7 digits.
    const uint32_t letters = (uint32_t('U' - '0') << 26) | (uint32_t('S' - '0') << 20) | (uint32_t('A' - '0') << 14) |
                             (uint32_t('B' - '0') << 8) | (uint32_t('C' - '0') << 2);
    uint8_t frame[9] = {0x03};
    Bytes::PutBE32(frame + 1, letters);
    // The seven digits are the upper half-bytes 9876543; the lowest half-byte is not part of the
    // result.
    Bytes::PutBE32(frame + 5, 0x98765430);
    EXPECT_EQ(ISRCFromQFrame(frame), KString(u"USABC9876543"));
}

TEST(MmcRecordsTest, DiscAndTrackInformationFields)
{
    uint8_t disc[56] = {};
    // Each count is split: the low byte goes to offsets 4 to 6, the high byte five bytes further
    // on.
    SetDiscSessionCount(disc, 0x0102);
    SetDiscFirstTrackOfLastSession(disc, 0x0304);
    SetDiscLastTrackOfLastSession(disc, 0x0506);
    EXPECT_EQ(disc[4], 0x02);
    EXPECT_EQ(disc[9], 0x01);
    EXPECT_EQ(disc[5], 0x04);
    EXPECT_EQ(disc[10], 0x03);
    EXPECT_EQ(disc[6], 0x06);
    EXPECT_EQ(disc[11], 0x05);

    disc[2] = 0x0E; // last session complete (bits 2-3 = 3)
    EXPECT_EQ(CompleteSessionCount(disc), 0x0102);
    disc[2] = 0x01; // last session empty
    EXPECT_EQ(CompleteSessionCount(disc), 0x0101);
    // The last session is still marked empty here, but a count of zero stays zero and does not
    // wrap to 0xFFFF.
    SetDiscSessionCount(disc, 0);
    EXPECT_EQ(CompleteSessionCount(disc), 0);

    uint8_t track[38] = {};
    SetTrackInfoTrackNumber(track, 0x0A0B);
    SetTrackInfoSessionNumber(track, 0x0C0D);
    EXPECT_EQ(track[2], 0x0B);
    EXPECT_EQ(track[32], 0x0A);
    EXPECT_EQ(track[3], 0x0D);
    EXPECT_EQ(track[33], 0x0C);
}

TEST(MmcRecordsTest, FreshFormatUnitList)
{
    FormatUnitList list;
    // Values set before ZeroDescriptor must not reach the wire: the eight descriptor bytes come
    // out zero and only the four header bytes remain.
    list.blocks = 9;
    list.formatType = 4;
    list.ZeroDescriptor();
    uint8_t wire[12];
    list.ToBigEndian(wire);
    const uint8_t expected[12] = {0x00, 0x82, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(wire, expected, 12), 0);
}
