/*
 * Converts between the engine's values and the byte layouts of MMC parameter lists and answers.
 * Lists to be sent are written big-endian into a caller's array, while the performance answer is
 * converted where it lies. The disc and track information helpers handle 16-bit numbers whose two
 * halves lie apart in the block.
 */
#include "engine/drive/commands/MmcRecords.h"

#include <algorithm>
#include <cstring>

#include "engine/drive/commands/CommandBlock.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace DrvLib {

void FormatUnitList::ZeroDescriptor()
{
    blocks = 0;
    formatType = 0;
    parameterHigh = 0;
    parameterLow = 0;
}

void FormatUnitList::ToBigEndian(uint8_t out[12]) const
{
    out[0] = reserved;
    out[1] = flags;
    Bytes::PutBE16(out + 2, descriptorLength);
    Bytes::PutBE32(out + 4, blocks);
    out[8] = formatType;
    // The 24-bit parameter spans bytes 9 to 11: 0x012345 is held as 0x01 and 0x2345 and goes out
    // as 01 23 45.
    out[9] = parameterHigh;
    Bytes::PutBE16(out + 10, parameterLow);
}

void StreamingDescriptor::ToBigEndian(uint8_t out[28]) const
{
    out[0] = flags;
    std::memcpy(out + 1, reserved, 3);
    Bytes::PutBE32(out + 4, startLba);
    Bytes::PutBE32(out + 8, endLba);
    Bytes::PutBE32(out + 12, readSize);
    Bytes::PutBE32(out + 16, readTime);
    Bytes::PutBE32(out + 20, writeSize);
    Bytes::PutBE32(out + 24, writeTime);
}

uint32_t ConvertPerformanceAnswer(uint8_t* answer, uint32_t answerBytes)
{
    // Also keeps the subtraction in the limit below from wrapping around.
    if (answerBytes < kPerformanceHeaderBytes)
        return 0;
    // Works in place, so call it once per answer: on a little-endian host a second pass would swap
    // the values back.
    FieldToHost32(answer);
    const uint32_t dataLength = LoadHost32(answer);
    // The data length counts from byte 4; a short or hostile value must not
    // lead outside the answer buffer.
    uint32_t count = dataLength >= 4 ? (dataLength - 4) / kPerformanceDescriptorBytes : 0;
    // A data length of 36 gives (36 - 4) / 16 = 2 descriptors; a 520-byte buffer caps the count at
    // 32.
    count = std::min(count, (answerBytes - kPerformanceHeaderBytes) / kPerformanceDescriptorBytes);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* d = answer + kPerformanceHeaderBytes + i * kPerformanceDescriptorBytes;
        FieldToHost32(d + 4);
        FieldToHost32(d + 8);
        FieldToHost32(d + 12);
    }
    return count;
}

namespace {

void PutSubChannelText(uint8_t field[16], const KString& text, int length)
{
    // Checked before the first write, so a text of the wrong length leaves the field unchanged.
    if (text.GetLength() != length)
        throw KException(ErrGeneral);
    field[0] = 0x80; // MCVAL / TCVAL
    for (int i = 0; i < length; ++i)
        field[1 + i] = static_cast<uint8_t>(text[i]);
    // A catalog number fills bytes 1 to 13 and leaves one byte to clear, an ISRC fills 1 to 12 and
    // leaves two.
    for (int i = 1 + length; i < 15; ++i)
        field[i] = 0;
}

} // namespace

void SetMediaCatalogNumber(uint8_t field[16], const KString& mcn)
{
    PutSubChannelText(field, mcn, 13);
}

void SetTrackISRC(uint8_t field[16], const KString& isrc)
{
    PutSubChannelText(field, isrc, 12);
}

void ClearSubChannelField(uint8_t field[16])
{
    // Byte 0 becomes 0 as well, which marks the field as not valid.
    std::memset(field, 0, 16);
}

KString ISRCFromQFrame(const uint8_t frame[9])
{
    char16_t text[13];
    // Five 6-bit characters from the top of the word, each an offset from '0': 17 gives 'A'. The
    // lowest two bits are not used.
    const uint32_t first = Bytes::GetBE32(frame + 1);
    for (int i = 0; i < 5; ++i)
        text[i] = static_cast<char16_t>(u'0' + ((first >> (26 - 6 * i)) & 0x3F));
    // Seven 4-bit digits follow, again from the top; the lowest four bits are not used.
    const uint32_t second = Bytes::GetBE32(frame + 5);
    for (int i = 0; i < 7; ++i)
        text[5 + i] = static_cast<char16_t>(u'0' + ((second >> (28 - 4 * i)) & 0x0F));
    text[12] = 0;
    return KString(text);
}

int CompleteSessionCount(const uint8_t discInfo[56])
{
    int sessions = discInfo[9] * 256 + discInfo[4];
    const bool lastSessionEmpty = ((discInfo[2] >> 2) & 3) == 0;
    // An empty last session is not complete: a stored count of 3 gives 2. The zero test keeps the
    // result from going negative.
    if (lastSessionEmpty && sessions != 0)
        --sessions;
    return sessions;
}

namespace {

void PutSplit16(uint8_t* block, int lsbAt, int msbAt, uint16_t value)
{
    // 0x0102 puts 0x02 at lsbAt and 0x01 at msbAt.
    block[lsbAt] = static_cast<uint8_t>(value);
    block[msbAt] = static_cast<uint8_t>(value >> 8);
}

} // namespace

void SetDiscSessionCount(uint8_t discInfo[56], uint16_t count)
{
    // Stores the count as given. CompleteSessionCount reads back one less when the block marks its
    // last session empty.
    PutSplit16(discInfo, 4, 9, count);
}
void SetDiscFirstTrackOfLastSession(uint8_t discInfo[56], uint16_t track)
{
    PutSplit16(discInfo, 5, 10, track);
}
void SetDiscLastTrackOfLastSession(uint8_t discInfo[56], uint16_t track)
{
    PutSplit16(discInfo, 6, 11, track);
}
void SetTrackInfoTrackNumber(uint8_t trackInfo[38], uint16_t track)
{
    PutSplit16(trackInfo, 2, 32, track);
}
void SetTrackInfoSessionNumber(uint8_t trackInfo[38], uint16_t session)
{
    PutSplit16(trackInfo, 3, 33, session);
}

} // namespace DrvLib
