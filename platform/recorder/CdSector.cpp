/*
 * Puts the payload at the offset its sector mode needs and lets the DiscFormat coder complete the
 * sector for the block address. The payload is copied first because the error codes are computed
 * over it.
 */
#include "platform/recorder/CdSector.h"

#include "discformat/CdSectorCoder.h"

#include <cstring>

namespace Platform::CdSector {

void BuildMode1(int32_t lba, const uint8_t* user, uint8_t* raw)
{
    std::memcpy(raw + 16, user, kUserBytes);
    BuildMode1InPlace(lba, raw);
}

void BuildMode1InPlace(int32_t lba, uint8_t* raw)
{
    DiscFormat::BuildMode1Sector(raw, MSF::FromLba(lba), true, true);
}

void BuildMode2Form1(int32_t lba, const uint8_t* subHeader, const uint8_t* user, uint8_t* raw)
{
    // The third byte is the sub-mode; its form 2 bit (0x20) is clear.
    static const uint8_t kData[4] = {0, 0, 0x08, 0};
    const uint8_t* sh = subHeader ? subHeader : kData;
    std::memcpy(raw + 16, sh, 4);
    // The sub-header is stored twice, which moves the user data to byte 24.
    std::memcpy(raw + 20, sh, 4);
    std::memcpy(raw + 24, user, kUserBytes);
    DiscFormat::BuildMode2Form1Sector(raw, MSF::FromLba(lba), true, true);
}

void BuildMode2Formless(int32_t lba, const uint8_t* data2336, uint8_t* raw)
{
    std::memcpy(raw + 16, data2336, kMode2Bytes);
    DiscFormat::SetMode2Header(raw, MSF::FromLba(lba), true);
}

void BuildMode2Xa(int32_t lba, const uint8_t* data2336, uint8_t* raw)
{
    constexpr uint8_t kForm2Bit = 0x20;
    std::memcpy(raw + 16, data2336, kMode2Bytes);
    // A sub-mode of 0x08 selects form 1, 0x28 form 2.
    if (data2336[2] & kForm2Bit)
        DiscFormat::BuildMode2Form2Sector(raw, MSF::FromLba(lba), true, true);
    else
        DiscFormat::BuildMode2Form1Sector(raw, MSF::FromLba(lba), true, true);
}

} // namespace Platform::CdSector
