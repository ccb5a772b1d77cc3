/*
 * Converts between packed bits and 96-byte sub-channel data that spends one byte on each symbol,
 * most significant bit first, and uses the CRC to tell real CD-Text packs from other data.
 */
#include "platform/recorder/SubChannel.h"

#include <cstring>

namespace Platform::SubChannel {

uint16_t Crc(const uint8_t* p, size_t n)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= static_cast<uint16_t>(p[i] << 8);
        for (int k = 0; k < 8; ++k)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return static_cast<uint16_t>(~crc);
}

void QFromPw(const uint8_t* pw, uint8_t q[12])
{
    std::memset(q, 0, 12);
    // Symbol 9, for example, lands in byte 1 under mask 0x40; QToPw uses the same mapping in
    // reverse.
    for (int bit = 0; bit < 96; ++bit)
        if (pw[bit] & 0x40)
            q[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
}

void QToPw(const uint8_t q[12], uint8_t* pw)
{
    std::memset(pw, 0, 96);
    for (int bit = 0; bit < 96; ++bit)
        if (q[bit / 8] & (0x80 >> (bit % 8)))
            pw[bit] |= 0x40;
}

std::vector<std::vector<uint8_t>> CdTextPacks(const uint8_t* rw)
{
    std::vector<std::vector<uint8_t>> packs;
    for (int p = 0; p < 4; ++p) {
        // 24 symbols of 6 bits make 144 bits, exactly 18 bytes. Symbols straddle bytes: symbol 1
        // fills the last two bits of byte 0 and the first four of byte 1.
        std::vector<uint8_t> pack(18, 0);
        int bit = 0;
        for (int s = 0; s < 24; ++s) {
            const uint8_t symbol = rw[p * 24 + s] & 0x3F;
            for (int k = 5; k >= 0; --k, ++bit)
                if (symbol & (1 << k))
                    pack[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
        }
        const uint16_t crc = Crc(pack.data(), 16);
        // The CRC covers the first 16 bytes and is stored high byte first. Packs that fail are
        // dropped without notice, so the result holds 0 to 4 packs.
        if (pack[0] >= 0x80 && pack[0] <= 0x8F && pack[16] == (crc >> 8) && pack[17] == (crc & 0xFF))
            packs.push_back(std::move(pack));
    }
    return packs;
}

} // namespace Platform::SubChannel
