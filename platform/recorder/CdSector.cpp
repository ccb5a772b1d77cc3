#include "platform/recorder/CdSector.h"

#include <array>
#include <cstring>

namespace Platform::CdSector {

namespace {

struct Tables {
    std::array<uint32_t, 256> edc{};
    std::array<uint8_t, 256> eccF{};
    std::array<uint8_t, 256> eccB{};
    Tables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t e = i;
            for (int k = 0; k < 8; ++k) e = (e >> 1) ^ ((e & 1) ? 0xD8018001u : 0u);
            edc[i] = e;
            const uint32_t f = (i << 1) ^ ((i & 0x80) ? 0x11Du : 0u);
            eccF[i] = static_cast<uint8_t>(f);
            eccB[i ^ f] = static_cast<uint8_t>(i);
        }
    }
};

const Tables& T() {
    static const Tables tables;
    return tables;
}

uint32_t Edc(const uint8_t* p, size_t n) {
    const auto& t = T().edc;
    uint32_t e = 0;
    for (size_t i = 0; i < n; ++i) e = (e >> 8) ^ t[(e ^ p[i]) & 0xFF];
    return e;
}

void PutEdc(uint8_t* at, uint32_t e) {
    at[0] = static_cast<uint8_t>(e);
    at[1] = static_cast<uint8_t>(e >> 8);
    at[2] = static_cast<uint8_t>(e >> 16);
    at[3] = static_cast<uint8_t>(e >> 24);
}

void EccBlock(const uint8_t* src, uint32_t majorCount, uint32_t minorCount, uint32_t majorMult,
              uint32_t minorInc, uint8_t* dest) {
    const auto& f = T().eccF;
    const auto& b = T().eccB;
    const uint32_t size = majorCount * minorCount;
    for (uint32_t major = 0; major < majorCount; ++major) {
        uint32_t index = (major >> 1) * majorMult + (major & 1);
        uint8_t a = 0, x = 0;
        for (uint32_t minor = 0; minor < minorCount; ++minor) {
            const uint8_t v = src[index];
            index += minorInc;
            if (index >= size) index -= size;
            a ^= v;
            x ^= v;
            a = f[a];
        }
        a = b[f[a] ^ x];
        dest[major] = a;
        dest[major + majorCount] = static_cast<uint8_t>(a ^ x);
    }
}

void Ecc(uint8_t* raw) {
    EccBlock(raw + 12, 86, 24, 2, 86, raw + 2076);
    EccBlock(raw + 12, 52, 43, 86, 88, raw + 2248);
}

void SyncAndHeader(int32_t lba, uint8_t mode, uint8_t* raw) {
    raw[0] = 0;
    std::memset(raw + 1, 0xFF, 10);
    raw[11] = 0;
    uint8_t m, s, f;
    ToMsf(lba, true, m, s, f);
    raw[12] = ToBcd(m);
    raw[13] = ToBcd(s);
    raw[14] = ToBcd(f);
    raw[15] = mode;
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
    SyncAndHeader(lba, 1, raw);
    std::memcpy(raw + 16, user, kUserBytes);
    PutEdc(raw + 2064, Edc(raw, 2064));
    std::memset(raw + 2068, 0, 8);
    Ecc(raw);
}

void BuildMode2Form1(int32_t lba, const uint8_t* subHeader, const uint8_t* user, uint8_t* raw) {
    static const uint8_t kData[4] = {0, 0, 0x08, 0};
    const uint8_t* sh = subHeader ? subHeader : kData;
    SyncAndHeader(lba, 2, raw);
    std::memcpy(raw + 16, sh, 4);
    std::memcpy(raw + 20, sh, 4);
    std::memcpy(raw + 24, user, kUserBytes);
    PutEdc(raw + 2072, Edc(raw + 16, 2056));
    // The header takes no part in form 1 parity.
    uint8_t header[4];
    std::memcpy(header, raw + 12, 4);
    std::memset(raw + 12, 0, 4);
    Ecc(raw);
    std::memcpy(raw + 12, header, 4);
}

void BuildMode2Formless(int32_t lba, const uint8_t* data2336, uint8_t* raw) {
    SyncAndHeader(lba, 2, raw);
    std::memcpy(raw + 16, data2336, kMode2Bytes);
}

} // namespace Platform::CdSector
