#include "platform/recorder/CdSector.h"

#include "engine/drive/CdSectorCoder.h"
#include "engine/support/MSF.h"

#include <cstring>

namespace Platform::CdSector {

namespace {

MSF AbsoluteAddress(int32_t lba) {
    uint8_t m, s, f;
    ToMsf(lba, true, m, s, f);
    return MSF(m, s, f);
}

} // namespace

void ToMsf(int32_t lba, bool absolute, uint8_t& m, uint8_t& s, uint8_t& f) {
    int64_t v = lba;
    if (absolute) v += kPregapFrames;
    if (v < 0) v += 450000;   // lead-in addresses wrap below 100 minutes
    m = static_cast<uint8_t>((v / 4500) % 100);
    s = static_cast<uint8_t>((v / 75) % 60);
    f = static_cast<uint8_t>(v % 75);
}

int32_t FromMsf(uint8_t m, uint8_t s, uint8_t f) {
    int32_t v = (m * 60 + s) * 75 + f;
    if (m >= 90) v -= 450000;
    return v - kPregapFrames;
}

void BuildMode1(int32_t lba, const uint8_t* user, uint8_t* raw) {
    std::memcpy(raw + 16, user, kUserBytes);
    DrvLib::BuildMode1Sector(raw, AbsoluteAddress(lba), true, true);
}

void BuildMode2Form1(int32_t lba, const uint8_t* subHeader, const uint8_t* user, uint8_t* raw) {
    static const uint8_t kData[4] = {0, 0, 0x08, 0};
    const uint8_t* sh = subHeader ? subHeader : kData;
    std::memcpy(raw + 16, sh, 4);
    std::memcpy(raw + 20, sh, 4);
    std::memcpy(raw + 24, user, kUserBytes);
    DrvLib::BuildMode2Form1Sector(raw, AbsoluteAddress(lba), true, true);
}

void BuildMode2Formless(int32_t lba, const uint8_t* data2336, uint8_t* raw) {
    std::memcpy(raw + 16, data2336, kMode2Bytes);
    DrvLib::SetMode2Header(raw, AbsoluteAddress(lba), true);
}

} // namespace Platform::CdSector
