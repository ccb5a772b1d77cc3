#include "discformat/CdSectorCoder.h"

#include <array>
#include <cstring>

#include "discformat/ByteFields.h"

namespace DiscFormat {
namespace {

constexpr int kEdcSlices = 16;
constexpr uint32_t kEdcPolynomial = 0xD8018001; // reflected (x^16+x^15+x^2+1)(x^16+x^2+x+1)

constexpr auto kEdcTables = [] {
    std::array<std::array<uint32_t, 256>, kEdcSlices> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t edc = i;
        for (int bit = 0; bit < 8; ++bit)
            edc = (edc >> 1) ^ ((edc & 1) ? kEdcPolynomial : 0);
        t[0][i] = edc;
    }
    // Slice k advances the register by k further zero bytes, so sixteen
    // bytes fold into one step.
    for (int k = 1; k < kEdcSlices; ++k)
        for (uint32_t i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}();

// Multiplication by alpha in GF(2^8) with the field polynomial x^8+x^4+x^3+x^2+1.
constexpr uint8_t TimesAlpha(uint8_t x)
{
    return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1D : 0));
}

// Maps (a XOR alpha*a) back to a: the division that turns the two running
// sums of a Reed-Solomon column into its parity pair.
constexpr auto kEccBack = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[uint8_t(i ^ TimesAlpha(uint8_t(i)))] = uint8_t(i);
    return t;
}();

constexpr auto kScrambler = [] {
    std::array<uint8_t, kRawSectorSize - 12> t{};
    uint16_t reg = 1; // x^15 + x + 1, preset 0001h, least significant bit out first
    for (auto& byte : t) {
        uint8_t value = 0;
        for (int bit = 0; bit < 8; ++bit) {
            value |= uint8_t((reg & 1) << bit);
            const uint16_t feedback = (reg ^ (reg >> 1)) & 1;
            reg = uint16_t((reg >> 1) | (feedback << 14));
        }
        byte = value;
    }
    return t;
}();

constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Eight GF(2^8) lanes at once: a = alpha * (a ^ x), b ^= x.
inline void AccumulateLanes(uint64_t& a, uint64_t& b, uint64_t x)
{
    const uint64_t t = a ^ x;
    const uint64_t high = t & 0x8080808080808080ULL;
    a = ((t & 0x7F7F7F7F7F7F7F7FULL) << 1) ^ ((high >> 7) * 0x1D);
    b ^= x;
}

// Every codeword of P (a column) and of Q (a diagonal) is accumulated in a
// byte lane; `Words` lanes of 8 bytes hold all codewords of one kind.
template <int Codewords>
struct ParityAccumulator {
    static constexpr int kWords = (Codewords + 7) / 8;
    uint64_t a[kWords] = {};
    uint64_t b[kWords] = {};

    void Add(const uint8_t* bytes)
    { // reads kWords * 8 bytes
        for (int w = 0; w < kWords; ++w)
            AccumulateLanes(a[w], b[w], Load64(bytes + 8 * w));
    }

    void Store(uint8_t* parity) const
    {
        uint8_t sa[kWords * 8], sb[kWords * 8];
        std::memcpy(sa, a, sizeof sa);
        std::memcpy(sb, b, sizeof sb);
        for (int i = 0; i < Codewords; ++i) {
            const uint8_t first = kEccBack[uint8_t(TimesAlpha(sa[i]) ^ sb[i])];
            parity[i] = first;
            parity[i + Codewords] = uint8_t(first ^ sb[i]);
        }
    }
};

void WriteHeader(uint8_t* sector, const MSF& address, uint8_t mode)
{
    std::memcpy(sector, kSync, sizeof kSync);
    sector[12] = DiscAddress::ToBcd(address.minute);
    sector[13] = DiscAddress::ToBcd(address.second);
    sector[14] = DiscAddress::ToBcd(address.frame);
    sector[15] = mode;
}

} // namespace

uint32_t ComputeEDC(const uint8_t* buffer, int32_t first, int32_t last)
{
    if (last < first)
        return 0;
    const auto& t = kEdcTables;
    const uint8_t* p = buffer + first;
    size_t n = size_t(last - first) + 1;
    uint32_t edc = 0;
    // Word w of the step goes through slices 15 - 4w down to 12 - 4w.
    auto fold = [&t](uint32_t word, int top) {
        return t[top][word & 0xFF] ^ t[top - 1][(word >> 8) & 0xFF] ^ t[top - 2][(word >> 16) & 0xFF] ^
               t[top - 3][word >> 24];
    };
    for (; n >= 16; n -= 16, p += 16)
        edc = fold(Bytes::GetLE32(p) ^ edc, 15) ^ fold(Bytes::GetLE32(p + 4), 11) ^ fold(Bytes::GetLE32(p + 8), 7) ^
              fold(Bytes::GetLE32(p + 12), 3);
    for (; n > 0; --n, ++p)
        edc = (edc >> 8) ^ t[0][(edc ^ *p) & 0xFF];
    return edc;
}

void ComputeECCP(uint8_t* header)
{
    // 24 rows of 86 bytes; column c is the codeword. The last row's read
    // runs two bytes into the parity area: those lanes are never stored.
    ParityAccumulator<86> acc;
    for (int row = 0; row < 24; ++row)
        acc.Add(header + 86 * row);
    acc.Store(header + 2064);
}

// Where step i of Q diagonal k takes its byte pair: (86k + 88i) mod 2236.
constexpr auto kQPairOffsets = [] {
    std::array<std::array<uint16_t, 26>, 43> t{};
    for (int i = 0; i < 43; ++i)
        for (int k = 0; k < 26; ++k)
            t[i][k] = uint16_t((86 * k + 88 * i) % 2236);
    return t;
}();

void ComputeECCQ(uint8_t* header)
{
    // Gather one step i of all 26 diagonals, then advance every codeword
    // at once.
    ParityAccumulator<52> acc;
    uint8_t step[ParityAccumulator<52>::kWords * 8] = {};
    for (const auto& offsets : kQPairOffsets) {
        for (int k = 0; k < 26; ++k)
            std::memcpy(step + 2 * k, header + offsets[k], 2);
        acc.Add(step);
    }
    acc.Store(header + 2236);
}

void BuildMode1Sector(uint8_t* sector, const MSF& address, bool setHeader, bool computeEdcEcc)
{
    if (setHeader)
        WriteHeader(sector, address, 1);
    if (computeEdcEcc) {
        std::memset(sector + 2068, 0, 8);
        Bytes::PutLE32(sector + 2064, ComputeEDC(sector, 0, 2063));
        ComputeECCP(sector + 12);
        ComputeECCQ(sector + 12);
    }
}

void BuildMode2Form1Sector(uint8_t* sector, const MSF& address, bool setHeader, bool computeEdcEcc)
{
    if (computeEdcEcc) {
        // The parity of form 1 is computed over a zero header.
        uint8_t kept[16];
        std::memcpy(kept, sector, sizeof kept);
        std::memset(sector + 12, 0, 4);
        Bytes::PutLE32(sector + 2072, ComputeEDC(sector, 16, 2071));
        ComputeECCP(sector + 12);
        ComputeECCQ(sector + 12);
        std::memcpy(sector, kept, sizeof kept);
    }
    if (setHeader)
        WriteHeader(sector, address, 2);
}

void BuildMode2Form2Sector(uint8_t* sector, const MSF& address, bool setHeader, bool computeEdc)
{
    if (computeEdc)
        Bytes::PutLE32(sector + 2348, ComputeEDC(sector, 16, 2347));
    if (setHeader)
        WriteHeader(sector, address, 2);
}

void SetMode2Header(uint8_t* sector, const MSF& address, bool setHeader)
{
    if (setHeader)
        WriteHeader(sector, address, 2);
}

void ApplyScrambler(uint8_t* sector)
{
    uint8_t* p = sector + 12;
    const uint8_t* s = kScrambler.data();
    size_t n = kScrambler.size();
    for (; n >= 8; n -= 8, p += 8, s += 8) {
        const uint64_t v = Load64(p) ^ Load64(s);
        std::memcpy(p, &v, sizeof v);
    }
    for (; n > 0; --n)
        *p++ ^= *s++;
}

void ScrambleSector(uint8_t* sector)
{
    ApplyScrambler(sector);
}

} // namespace DiscFormat
