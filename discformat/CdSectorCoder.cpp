#include "discformat/CdSectorCoder.h"

#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "discformat/ByteFields.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KORVANE_CD_X86_PATHS 1
#include <immintrin.h>
#else
#define KORVANE_CD_X86_PATHS 0
#endif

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

// GF(2^8) lanes of one vector width, in the compiler's portable vectors.
// Helpers take vectors by reference: passed by value, a vector wider than
// the baseline's would change the calling convention.
template <int Bytes>
struct LaneTypes;
template <>
struct LaneTypes<16> {
    using Unsigned = uint8_t __attribute__((vector_size(16)));
    using Signed = int8_t __attribute__((vector_size(16)));
};
template <>
struct LaneTypes<32> {
    using Unsigned = uint8_t __attribute__((vector_size(32)));
    using Signed = int8_t __attribute__((vector_size(32)));
};

template <class Lanes>
[[gnu::always_inline]] inline void LoadLanes(Lanes& v, const uint8_t* p)
{
    std::memcpy(&v, p, sizeof v);
}

template <int Bytes>
[[gnu::always_inline]] inline void MultiplyByAlpha(typename LaneTypes<Bytes>::Unsigned& x)
{
    using Lanes = typename LaneTypes<Bytes>::Unsigned;
    using Signed = typename LaneTypes<Bytes>::Signed;
    if constexpr (Bytes >= 32) {
        // Processors with 256-bit lanes choose by the sign bit in one step.
        const Lanes doubled = x + x;
        x = reinterpret_cast<Signed>(x) < 0 ? doubled ^ 0x1D : doubled;
    } else {
        x = (x + x) ^ (reinterpret_cast<Lanes>(reinterpret_cast<Signed>(x) < 0) & 0x1D);
    }
}

// kEccBack[y] = y / (1 + alpha): a product by this constant.
constexpr uint8_t kOverOnePlusAlpha = kEccBack[1];

#if KORVANE_CD_X86_PATHS && !defined(__clang__)
constexpr uint8_t GfProduct(uint8_t x, uint8_t y)
{
    uint8_t product = 0;
    for (int bit = 7; bit >= 0; --bit)
        product = uint8_t(TimesAlpha(product) ^ (((y >> bit) & 1) ? x : 0));
    return product;
}

// The products by Factor of each low nibble, then of each high nibble,
// each table twice over (once per 128-bit lane): a byte's product is
// looked up half by half.
template <uint8_t Factor>
constexpr auto kNibbleProducts = [] {
    std::array<uint8_t, 64> t{};
    for (int i = 0; i < 32; ++i) {
        t[i] = GfProduct(Factor, uint8_t(i % 16));
        t[32 + i] = GfProduct(Factor, uint8_t((i % 16) << 4));
    }
    return t;
}();
#endif

// x times a constant of the field.
template <int Bytes, uint8_t Factor>
[[gnu::always_inline]] inline void TimesConstant(typename LaneTypes<Bytes>::Unsigned& x)
{
#if KORVANE_CD_X86_PATHS && !defined(__clang__)
    if constexpr (Bytes == 32) {
        // Only ever inlined into functions built for AVX2, whose byte
        // shuffle looks up both nibbles of 32 lanes in two steps. (clang
        // checks the operands before inlining and takes the product bit by
        // bit.)
        using Lanes = typename LaneTypes<Bytes>::Unsigned;
        using Words = uint16_t __attribute__((vector_size(32)));
        Lanes lowTable, highTable, low, high;
        LoadLanes(lowTable, kNibbleProducts<Factor>.data());
        LoadLanes(highTable, kNibbleProducts<Factor>.data() + 32);
        const Lanes lowNibbles = x & 0x0F;
        const Lanes highNibbles = reinterpret_cast<Lanes>(reinterpret_cast<Words>(x) >> 4) & 0x0F;
        asm("vpshufb %1, %2, %0" : "=x"(low) : "x"(lowNibbles), "x"(lowTable));
        asm("vpshufb %1, %2, %0" : "=x"(high) : "x"(highNibbles), "x"(highTable));
        x = low ^ high;
        return;
    }
#endif
    // Bit by bit from the top.
    using Lanes = typename LaneTypes<Bytes>::Unsigned;
    Lanes product = {};
#pragma GCC unroll 8
    for (int bit = 7; bit >= 0; --bit) {
        MultiplyByAlpha<Bytes>(product);
        if ((Factor >> bit) & 1)
            product ^= x;
    }
    x = product;
}

// a and b are the two running sums of each lane's codeword: b the plain
// sum, a weighted by alpha to the power of the place from the end. The
// parity pair follows from them: (alpha * a + b) / (1 + alpha) into a,
// and that plus b into b.
template <int Bytes>
[[gnu::always_inline]] inline void ParityPair(typename LaneTypes<Bytes>::Unsigned& a,
                                              typename LaneTypes<Bytes>::Unsigned& b)
{
    MultiplyByAlpha<Bytes>(a);
    a ^= b;
    TimesConstant<Bytes, kOverOnePlusAlpha>(a);
    b ^= a;
}

// Bytes Offset .. + Bytes of a strip held in Count vectors, zero past them.
template <int Bytes, int Offset, int Count, int... Lane>
[[gnu::always_inline]] inline void StripWindow(typename LaneTypes<Bytes>::Unsigned& window,
                                               const typename LaneTypes<Bytes>::Unsigned* strip,
                                               std::integer_sequence<int, Lane...>)
{
    using Lanes = typename LaneTypes<Bytes>::Unsigned;
    constexpr int kVector = Offset / Bytes;
    const Lanes zero = {};
    const Lanes* low = &zero;
    const Lanes* high = &zero;
    if constexpr (kVector < Count)
        low = &strip[kVector];
    if constexpr (kVector + 1 < Count)
        high = &strip[kVector + 1];
    window = __builtin_shufflevector(*low, *high, (Offset % Bytes + Lane)...);
}

constexpr auto kGfPowers = [] {
    std::array<uint8_t, 255> t{};
    uint8_t x = 1;
    for (auto& power : t) {
        power = x;
        x = TimesAlpha(x);
    }
    return t;
}();

// Q runs over the 26 rows of 86 bytes (header to P parity) as 43 words of
// two bytes. Word c of row r is step c of diagonal (r - c) mod 26, so row
// r laid at word s_r = (26 - r) mod 26 of a 68-word strip puts every word
// at a strip place q = s_r + c whose diagonal is fixed by q mod 26. A row
// is read whole (masked to its 86 bytes) instead of gathered word by word;
// the step weight alpha^(43 - c) splits into alpha^s_r, applied row by row,
// and alpha^(43 - q), applied once per diagonal after folding.
constexpr int kQRows = 26;
constexpr int kQStripBytes = 136;
constexpr int kQStripPadded = 160; // whole vectors of either width
constexpr int kRowMaskOrigin = 64;

// 0xFF where a lane falls on the row: at kRowMaskOrigin .. +86.
constexpr auto kRowMask = [] {
    std::array<uint8_t, kRowMaskOrigin + kQStripPadded> t{};
    for (int i = kRowMaskOrigin; i < kRowMaskOrigin + 86; ++i)
        t[i] = 0xFF;
    return t;
}();

// Bit j of the weight alpha^(43 - q) of each lane of the first 26 strip
// places, onto which the others are folded, as a lane mask.
constexpr auto kStripWeightBits = [] {
    std::array<std::array<uint8_t, 64>, 8> t{};
    for (int lane = 0; lane < 2 * kQRows; ++lane) {
        const uint8_t weight = kGfPowers[((43 - lane / 2) % 255 + 255) % 255];
        for (int bit = 0; bit < 8; ++bit)
            t[bit][lane] = (weight >> bit) & 1 ? 0xFF : 0;
    }
    return t;
}();

// Below this many bytes the EDC goes through the table alone; folding
// starts from two 128-bit blocks.
constexpr size_t kFoldMinimum = 32;

// The EDC register run over n bytes, sixteen at a step.
uint32_t TableEdc(uint32_t edc, const uint8_t* p, size_t n)
{
    // Word w of the step goes through slices 15 - 4w down to 12 - 4w.
    auto fold = [](uint32_t word, int top) {
        const auto& t = kEdcTables;
        return t[top][word & 0xFF] ^ t[top - 1][(word >> 8) & 0xFF] ^ t[top - 2][(word >> 16) & 0xFF] ^
               t[top - 3][word >> 24];
    };
    for (; n >= 16; n -= 16, p += 16)
        edc = fold(Bytes::GetLE32(p) ^ edc, 15) ^ fold(Bytes::GetLE32(p + 4), 11) ^ fold(Bytes::GetLE32(p + 8), 7) ^
              fold(Bytes::GetLE32(p + 12), 3);
    for (; n > 0; --n, ++p)
        edc = (edc >> 8) ^ kEdcTables[0][(edc ^ *p) & 0xFF];
    return edc;
}

#if KORVANE_CD_X86_PATHS
// Where the processor multiplies without carries, 128-bit blocks of the
// message fold forward by a multiple of 128 bits at a time (x^k mod the
// polynomial), four streams side by side; the 16 bytes left over then run
// through the table with the tail. The register starts at zero, so folding
// needs no seed.
constexpr uint32_t kEdcPolynomialNormal = 0x8001801B; // kEdcPolynomial bit-reversed

// x^e mod the polynomial, bit d the coefficient of x^d.
constexpr uint32_t PowerOfX(int e)
{
    uint32_t r = 1;
    for (int i = 0; i < e; ++i)
        r = (r << 1) ^ ((r & 0x80000000u) ? kEdcPolynomialNormal : 0);
    return r;
}

// The 64-bit operand of a carry-less product in the message's bit order.
constexpr uint64_t Reflected64(uint32_t v)
{
    uint64_t r = 0;
    for (int d = 0; d < 32; ++d)
        if ((v >> d) & 1)
            r |= uint64_t(1) << (63 - d);
    return r;
}

// Moving a block `Bits` further: its first eight bytes by x^(Bits+63), its
// last eight by x^(Bits-1) (the product of two reflected operands comes
// one place short).
template <int Bits>
struct FoldDistance {
    static constexpr uint64_t kFirst = Reflected64(PowerOfX(Bits + 63));
    static constexpr uint64_t kLast = Reflected64(PowerOfX(Bits - 1));
};

template <int Bits>
__attribute__((target("pclmul,sse2"))) inline __m128i FoldConstants()
{
    return _mm_set_epi64x(static_cast<long long>(FoldDistance<Bits>::kLast),
                          static_cast<long long>(FoldDistance<Bits>::kFirst));
}

__attribute__((target("pclmul,sse2"))) inline __m128i FoldBlock(__m128i block, __m128i constants, __m128i next)
{
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(block, constants, 0x00), _mm_clmulepi64_si128(block, constants, 0x11)),
        next);
}

__attribute__((target("pclmul,sse2"))) inline __m128i LoadBlock(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The last 128-bit block carried over what is left in whole blocks, then
// the table.
__attribute__((target("pclmul,sse2"))) uint32_t FinishFoldedEdc(__m128i x, const uint8_t* p, size_t n)
{
    const __m128i kBy128 = FoldConstants<128>();
    for (; n >= 16; p += 16, n -= 16)
        x = FoldBlock(x, kBy128, LoadBlock(p));
    uint8_t rest[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), x);
    return TableEdc(TableEdc(0, rest, sizeof rest), p, n);
}

__attribute__((target("pclmul,sse2"))) uint32_t FoldedEdc16(const uint8_t* p, size_t n)
{
    const __m128i kBy512 = FoldConstants<512>();
    const __m128i kBy128 = FoldConstants<128>();
    __m128i x = LoadBlock(p);
    p += 16;
    n -= 16;
    if (n >= 112) {
        __m128i x1 = LoadBlock(p), x2 = LoadBlock(p + 16), x3 = LoadBlock(p + 32);
        p += 48;
        n -= 48;
        for (; n >= 64; p += 64, n -= 64) {
            x = FoldBlock(x, kBy512, LoadBlock(p));
            x1 = FoldBlock(x1, kBy512, LoadBlock(p + 16));
            x2 = FoldBlock(x2, kBy512, LoadBlock(p + 32));
            x3 = FoldBlock(x3, kBy512, LoadBlock(p + 48));
        }
        x = FoldBlock(FoldBlock(FoldBlock(x, kBy128, x1), kBy128, x2), kBy128, x3);
    }
    return FinishFoldedEdc(x, p, n);
}

// The four streams in the 128-bit lanes of two 256-bit registers.
__attribute__((target("avx2,vpclmulqdq,pclmul"))) inline __m256i FoldPair(__m256i blocks, __m256i constants,
                                                                          __m256i next)
{
    return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(blocks, constants, 0x00),
                                             _mm256_clmulepi64_epi128(blocks, constants, 0x11)),
                            next);
}

__attribute__((target("avx2,vpclmulqdq,pclmul"))) inline __m256i LoadPair(const uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2,vpclmulqdq,pclmul"))) uint32_t FoldedEdc32(const uint8_t* p, size_t n)
{
    if (n < 128)
        return FoldedEdc16(p, n);
    const auto first = static_cast<long long>(FoldDistance<512>::kFirst);
    const auto last = static_cast<long long>(FoldDistance<512>::kLast);
    const __m256i kBy512 = _mm256_set_epi64x(last, first, last, first);
    __m256i low = LoadPair(p), high = LoadPair(p + 32);
    p += 64;
    n -= 64;
    for (; n >= 64; p += 64, n -= 64) {
        low = FoldPair(low, kBy512, LoadPair(p));
        high = FoldPair(high, kBy512, LoadPair(p + 32));
    }
    // Streams 0 and 1 onto 2 and 3, then 2 onto 3.
    const auto first256 = static_cast<long long>(FoldDistance<256>::kFirst);
    const auto last256 = static_cast<long long>(FoldDistance<256>::kLast);
    high = FoldPair(low, _mm256_set_epi64x(last256, first256, last256, first256), high);
    const __m128i x = FoldBlock(_mm256_castsi256_si128(high), FoldConstants<128>(), _mm256_extracti128_si256(high, 1));
    return FinishFoldedEdc(x, p, n);
}

// The four streams in the four 128-bit lanes of one 512-bit register.
__attribute__((target("avx512f,vpclmulqdq,pclmul"))) uint32_t FoldedEdc64(const uint8_t* p, size_t n)
{
    if (n < 128)
        return FoldedEdc16(p, n);
    const auto first = static_cast<long long>(FoldDistance<512>::kFirst);
    const auto last = static_cast<long long>(FoldDistance<512>::kLast);
    const __m512i kBy512 = _mm512_set_epi64(last, first, last, first, last, first, last, first);
    const __m128i kBy128 = FoldConstants<128>();
    __m512i streams = _mm512_loadu_si512(p);
    p += 64;
    n -= 64;
    constexpr int kXorOfThree = 0x96;
    for (; n >= 64; p += 64, n -= 64)
        streams = _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(streams, kBy512, 0x00),
                                            _mm512_clmulepi64_epi128(streams, kBy512, 0x11), _mm512_loadu_si512(p),
                                            kXorOfThree);
    uint8_t lanes[64];
    _mm512_storeu_si512(lanes, streams);
    __m128i x = LoadBlock(lanes);
    for (int lane = 1; lane < 4; ++lane)
        x = FoldBlock(x, kBy128, LoadBlock(lanes + 16 * lane));
    return FinishFoldedEdc(x, p, n);
}
#endif

uint32_t EdcByTable(const uint8_t* p, size_t n)
{
    return TableEdc(0, p, n);
}

using EdcFunction = uint32_t (*)(const uint8_t* p, size_t n);

// Null when the processor cannot run the width (0: the table alone).
EdcFunction EdcOfWidth(int vectorBytes)
{
    if (vectorBytes == 0)
        return EdcByTable;
#if KORVANE_CD_X86_PATHS
    if (vectorBytes == 16 && __builtin_cpu_supports("pclmul"))
        return FoldedEdc16;
    if (vectorBytes == 32 && __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("avx2") &&
        __builtin_cpu_supports("vpclmulqdq"))
        return FoldedEdc32;
    if (vectorBytes == 64 && __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("vpclmulqdq"))
        return FoldedEdc64;
#endif
    return nullptr;
}

template <int Bytes>
[[gnu::always_inline]] inline void ParityP(uint8_t* header)
{
    using Lanes = typename LaneTypes<Bytes>::Unsigned;
    // 24 rows of 86 bytes; column c is the codeword. A row is read as
    // whole vectors, past its end: those lanes are never stored, and the
    // last row's read stays inside the sector.
    constexpr int kVectors = (86 + Bytes - 1) / Bytes;
    Lanes a[kVectors] = {};
    Lanes b[kVectors] = {};
    for (int row = 0; row < 24; ++row)
#pragma GCC unroll 8
        for (int v = 0; v < kVectors; ++v) {
            Lanes x;
            LoadLanes(x, header + 86 * row + Bytes * v);
            a[v] ^= x;
            MultiplyByAlpha<Bytes>(a[v]);
            b[v] ^= x;
        }
    for (int v = 0; v < kVectors; ++v)
        ParityPair<Bytes>(a[v], b[v]);
    uint8_t first[sizeof a], second[sizeof b];
    std::memcpy(first, a, sizeof first);
    std::memcpy(second, b, sizeof second);
    std::memcpy(header + 2064, first, 86);
    std::memcpy(header + 2064 + 86, second, 86);
}

// One vector of the strip at the step that takes row (step + 1) mod 26.
// The row fills strip bytes 2 * place .. + 86: a vector inside it is
// taken whole, one across its edge masked, one beside it not read.
template <int Bytes, int Step, int Vector>
[[gnu::always_inline]] inline void QStripStep(typename LaneTypes<Bytes>::Unsigned& a,
                                              typename LaneTypes<Bytes>::Unsigned& b, const uint8_t* header)
{
    using Lanes = typename LaneTypes<Bytes>::Unsigned;
    constexpr int kRow = (Step + 1) % kQRows;
    constexpr int kPlace = (kQRows - kRow) % kQRows;
    constexpr int kFirst = Bytes * Vector - 2 * kPlace; // this vector's first byte from the row's start
    MultiplyByAlpha<Bytes>(a);
    if constexpr (kFirst + Bytes <= 0 || kFirst >= 86) {
        return;
    } else {
        Lanes x;
        LoadLanes(x, header + 86 * kRow + kFirst);
        if constexpr (kFirst < 0 || kFirst + Bytes > 86) {
            Lanes m;
            LoadLanes(m, kRowMask.data() + kRowMaskOrigin + kFirst);
            x &= m;
        }
        a ^= x;
        b ^= x;
    }
}

template <int Bytes, int... Step, int... Vector>
[[gnu::always_inline]] inline void QStrip(typename LaneTypes<Bytes>::Unsigned* a,
                                          typename LaneTypes<Bytes>::Unsigned* b, const uint8_t* header,
                                          std::integer_sequence<int, Step...>, std::integer_sequence<int, Vector...>)
{
    // Rows by falling s_r (rows 1..25, then row 0), so that Horner's rule
    // leaves alpha^s_r on each.
    auto step = [&]<int S>(std::integral_constant<int, S>) {
        (QStripStep<Bytes, S, Vector>(a[Vector], b[Vector], header), ...);
    };
    (step(std::integral_constant<int, Step>{}), ...);
}

// The byte of the folded strip places (two vectors) that diagonal byte
// `byte` of a Q parity row takes: place q holds diagonal -q mod 26.
constexpr int StripPlaceByte(int byte)
{
    return 2 * ((kQRows - byte / 2) % kQRows) + byte % 2;
}

// Parity row bytes First .. + Bytes from the folded places, stored at `out`.
template <int Bytes, int First>
[[gnu::always_inline]] inline void WriteByDiagonal(uint8_t* out, const typename LaneTypes<Bytes>::Unsigned* folded)
{
    using Lanes = typename LaneTypes<Bytes>::Unsigned;
    Lanes row;
    [&]<int... Lane>(std::integer_sequence<int, Lane...>)
    {
        row = __builtin_shufflevector(folded[0], folded[1], StripPlaceByte(First + Lane)...);
    }
    (std::make_integer_sequence<int, Bytes>{});
    std::memcpy(out, &row, Bytes);
}

template <int Bytes>
[[gnu::always_inline]] inline void ParityQ(uint8_t* header)
{
    using Lanes = typename LaneTypes<Bytes>::Unsigned;
    constexpr int kVectors = (kQStripBytes + Bytes - 1) / Bytes;
    Lanes a[kVectors] = {};
    Lanes b[kVectors] = {};
    QStrip<Bytes>(a, b, header, std::make_integer_sequence<int, kQRows>{}, std::make_integer_sequence<int, kVectors>{});
    // Strip places q, q + 26 and q + 52 (bytes 52 apart) lie on diagonal
    // -q mod 26, with weights alpha^(43 - q) a factor alpha^-26 apart: the
    // sums of a are folded by Horner's rule, then weighed once, each lane
    // by its own factor (a product bit by bit).
    constexpr uint8_t kBack26 = kGfPowers[255 - 26];
    constexpr int kFoldVectors = (52 + Bytes - 1) / Bytes;
    Lanes foldedA[kFoldVectors], foldedB[kFoldVectors];
    [&]<int... V>(std::integer_sequence<int, V...>)
    {
        auto fold = [&]<int W>(std::integral_constant<int, W>) {
            constexpr auto lanes = std::make_integer_sequence<int, Bytes>{};
            Lanes near, far;
            StripWindow<Bytes, 104 + Bytes * W, kVectors>(far, a, lanes);
            StripWindow<Bytes, 52 + Bytes * W, kVectors>(near, a, lanes);
            TimesConstant<Bytes, kBack26>(far);
            near ^= far;
            TimesConstant<Bytes, kBack26>(near);
            Lanes folded = a[W] ^ near;
            Lanes weighed = {};
            for (int bit = 7; bit >= 0; --bit) {
                Lanes m;
                LoadLanes(m, kStripWeightBits[bit].data() + Bytes * W);
                MultiplyByAlpha<Bytes>(weighed);
                weighed ^= folded & m;
            }
            foldedA[W] = weighed;
            StripWindow<Bytes, 104 + Bytes * W, kVectors>(far, b, lanes);
            StripWindow<Bytes, 52 + Bytes * W, kVectors>(near, b, lanes);
            foldedB[W] = b[W] ^ near ^ far;
            ParityPair<Bytes>(foldedA[W], foldedB[W]);
        };
        (fold(std::integral_constant<int, V>{}), ...);
    }
    (std::make_integer_sequence<int, kFoldVectors>{});
    if constexpr (kFoldVectors == 2) {
        // Both halves of each parity row in place at once: bytes 0..31
        // and 20..51.
        WriteByDiagonal<Bytes, 0>(header + 2236, foldedA);
        WriteByDiagonal<Bytes, 20>(header + 2236 + 20, foldedA);
        WriteByDiagonal<Bytes, 0>(header + 2236 + 52, foldedB);
        WriteByDiagonal<Bytes, 20>(header + 2236 + 72, foldedB);
    } else {
        uint8_t first[sizeof foldedA], second[sizeof foldedB];
        std::memcpy(first, foldedA, sizeof first);
        std::memcpy(second, foldedB, sizeof second);
        for (int q = 0; q < kQRows; ++q) {
            const int diagonal = (kQRows - q) % kQRows;
            std::memcpy(header + 2236 + 2 * diagonal, first + 2 * q, 2);
            std::memcpy(header + 2236 + 52 + 2 * diagonal, second + 2 * q, 2);
        }
    }
}

struct ParityFunctions {
    void (*p)(uint8_t* header);
    void (*q)(uint8_t* header);
    void (*both)(uint8_t* header); // P then Q in one call
};

void ParityP16(uint8_t* header)
{
    ParityP<16>(header);
}
void ParityQ16(uint8_t* header)
{
    ParityQ<16>(header);
}
void ParityPQ16(uint8_t* header)
{
    ParityP<16>(header);
    ParityQ<16>(header);
}
constexpr ParityFunctions kParity16 = {ParityP16, ParityQ16, ParityPQ16};

#if KORVANE_CD_X86_PATHS
__attribute__((target("avx2"))) void ParityP32(uint8_t* header)
{
    ParityP<32>(header);
}
__attribute__((target("avx2"))) void ParityQ32(uint8_t* header)
{
    ParityQ<32>(header);
}
__attribute__((target("avx2"))) void ParityPQ32(uint8_t* header)
{
    ParityP<32>(header);
    ParityQ<32>(header);
}
constexpr ParityFunctions kParity32 = {ParityP32, ParityQ32, ParityPQ32};
#endif

// Null when the processor cannot run the width.
const ParityFunctions* ParityOfWidth(int vectorBytes)
{
    if (vectorBytes == 16)
        return &kParity16;
#if KORVANE_CD_X86_PATHS
    if (vectorBytes == 32 && __builtin_cpu_supports("avx2"))
        return &kParity32;
#endif
    return nullptr;
}

// The widest paths this processor runs, chosen once.
struct ChosenPaths {
    EdcFunction edc;
    const ParityFunctions* parity;
};

const ChosenPaths& Chosen()
{
    static const ChosenPaths chosen = [] {
        ChosenPaths paths{EdcOfWidth(0), ParityOfWidth(16)};
        for (const int width : {16, 32, 64})
            if (EdcFunction f = EdcOfWidth(width))
                paths.edc = f;
        if (const ParityFunctions* wider = ParityOfWidth(32))
            paths.parity = wider;
        return paths;
    }();
    return chosen;
}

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
    const uint8_t* p = buffer + first;
    const size_t n = size_t(last - first) + 1;
    return n >= kFoldMinimum ? Chosen().edc(p, n) : TableEdc(0, p, n);
}

bool ComputeEdcAtWidth(const uint8_t* buffer, int32_t first, int32_t last, int vectorBytes, uint32_t& edc)
{
    const EdcFunction width = EdcOfWidth(vectorBytes);
    if (!width)
        return false;
    const size_t n = last < first ? 0 : size_t(last - first) + 1;
    edc = n >= kFoldMinimum ? width(buffer + first, n) : TableEdc(0, buffer + first, n);
    return true;
}

void ComputeECCP(uint8_t* header)
{
    Chosen().parity->p(header);
}

void ComputeECCQ(uint8_t* header)
{
    Chosen().parity->q(header);
}

bool ComputeEccAtWidth(uint8_t* header, int vectorBytes)
{
    const ParityFunctions* width = ParityOfWidth(vectorBytes);
    if (!width)
        return false;
    width->both(header);
    return true;
}

void BuildMode1Sector(uint8_t* sector, const MSF& address, bool setHeader, bool computeEdcEcc)
{
    if (setHeader)
        WriteHeader(sector, address, 1);
    if (computeEdcEcc) {
        const ChosenPaths& chosen = Chosen();
        std::memset(sector + 2068, 0, 8);
        Bytes::PutLE32(sector + 2064, chosen.edc(sector, 2064));
        chosen.parity->both(sector + 12);
    }
}

void BuildMode2Form1Sector(uint8_t* sector, const MSF& address, bool setHeader, bool computeEdcEcc)
{
    if (computeEdcEcc) {
        // The parity of form 1 is computed over a zero header.
        uint8_t kept[16];
        std::memcpy(kept, sector, sizeof kept);
        const ChosenPaths& chosen = Chosen();
        std::memset(sector + 12, 0, 4);
        Bytes::PutLE32(sector + 2072, chosen.edc(sector + 16, 2056));
        chosen.parity->both(sector + 12);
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
