#include "engine/support/coding/Blowfish.h"

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> FromHex(const std::string& hex)
{
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const unsigned char* p, size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

std::string EncipherBlockHex(const std::vector<unsigned char>& keyBytes, const std::string& plainHex)
{
    BlowfishKey key;
    BlowfishSetKey(key, static_cast<int>(keyBytes.size()), keyBytes.data());
    const auto p = FromHex(plainHex);
    uint32_t w[2] = {(uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3],
                     (uint32_t(p[4]) << 24) | (uint32_t(p[5]) << 16) | (uint32_t(p[6]) << 8) | p[7]};
    const uint32_t original[2] = {w[0], w[1]};
    BlowfishBlock(w, key, kBlowfishEncrypt);
    char buf[17];
    std::snprintf(buf, sizeof buf, "%08X%08X", w[0], w[1]);
    uint32_t back[2] = {w[0], w[1]};
    BlowfishBlock(back, key, kBlowfishDecrypt);
    EXPECT_EQ(back[0], original[0]);
    EXPECT_EQ(back[1], original[1]);
    return buf;
}

} // namespace

// ECB vectors published with the algorithm: key, plaintext, ciphertext.
TEST(BlowfishTest, PublishedBlockVectors)
{
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
        {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
        {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncipherBlockHex(FromHex(c.key), c.plain), c.cipher) << "key " << c.key;
}

// Variable key length vectors: prefixes of one long key on one block.
TEST(BlowfishTest, PublishedKeyLengthVectors)
{
    const auto longKey = FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    const struct {
        size_t length;
        const char* cipher;
    } cases[] = {
        {1, "F9AD597C49DB005E"}, {2, "E91D21C1D961A6D6"},  {3, "E9C2B70A1BC65CF3"},  {7, "8BB77032F960629D"},
        {8, "E87A244E2CC85E82"}, {16, "93142887EE3BE15C"}, {17, "03429E838CE2D14B"}, {24, "05044B62FA52D080"},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> k(longKey.begin(), longKey.begin() + c.length);
        EXPECT_EQ(EncipherBlockHex(k, "FEDCBA9876543210"), c.cipher) << "length " << c.length;
    }
}

TEST(BlowfishTest, KeyBeyond72BytesIsCut)
{
    std::vector<unsigned char> key80(80);
    for (size_t i = 0; i < key80.size(); ++i)
        key80[i] = static_cast<unsigned char>(i * 7 + 3);
    BlowfishKey a, b;
    BlowfishSetKey(a, 80, key80.data());
    BlowfishSetKey(b, 72, key80.data());
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
    BlowfishSetKey(b, 71, key80.data());
    EXPECT_NE(0, std::memcmp(&a, &b, sizeof a));
}

TEST(BlowfishTest, EmptyKeyIsUsable)
{
    BlowfishKey a, b;
    const unsigned char zero = 0;
    BlowfishSetKey(a, 0, nullptr);
    BlowfishSetKey(b, 1, &zero); // XORing zeros changes nothing
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
}

TEST(BlowfishTest, PublishedCfb64Vector)
{
    const auto keyBytes = FromHex("0123456789ABCDEFF0E1D2C3B4A59687");
    const std::string plain = std::string("7654321 Now is the time for ") + '\0'; // with its trailing 0
    BlowfishKey key;
    BlowfishSetKey(key, 16, keyBytes.data());

    auto iv = FromHex("FEDCBA9876543210");
    int pos = 0;
    std::vector<unsigned char> out(plain.size());
    BlowfishCfb64(reinterpret_cast<const unsigned char*>(plain.data()), out.data(), out.size(), key, iv.data(), pos,
                  kBlowfishEncrypt);
    EXPECT_EQ(ToHex(out.data(), out.size()), "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3");
    EXPECT_EQ(pos, 29 % 8);

    // Deciphering in place restores the text.
    iv = FromHex("FEDCBA9876543210");
    pos = 0;
    BlowfishCfb64(out.data(), out.data(), out.size(), key, iv.data(), pos, kBlowfishDecrypt);
    EXPECT_EQ(std::string(out.begin(), out.end()), plain);
}

// Pieces of any size, carrying feedback and position, match one whole call,
// both ways.
TEST(BlowfishTest, SplitCallsMatchOneCall)
{
    const auto keyBytes = FromHex("00112233445566778899AABBCCDDEEFF0102");
    BlowfishKey key;
    BlowfishSetKey(key, static_cast<int>(keyBytes.size()), keyBytes.data());
    std::vector<unsigned char> input(2048);
    std::mt19937 rng(42);
    for (auto& b : input)
        b = static_cast<unsigned char>(rng());
    const auto iv = FromHex("0F1E2D3C4B5A6978");

    for (int direction : {kBlowfishEncrypt, kBlowfishDecrypt}) {
        std::vector<unsigned char> whole(input.size());
        auto fb = iv;
        int pos = 0;
        BlowfishCfb64(input.data(), whole.data(), input.size(), key, fb.data(), pos, direction);

        for (const std::vector<size_t>& pieces : {std::vector<size_t>{1, 7, 2040}, {2040, 7, 1}, {3, 5, 8, 13, 2019}}) {
            std::vector<unsigned char> split(input.size());
            auto fb2 = iv;
            int pos2 = 0;
            size_t at = 0;
            for (size_t n : pieces) {
                BlowfishCfb64(input.data() + at, split.data() + at, n, key, fb2.data(), pos2, direction);
                at += n;
            }
            ASSERT_EQ(at, input.size());
            EXPECT_EQ(split, whole) << "direction " << direction << " first piece " << pieces[0];
            EXPECT_EQ(fb2, fb);
            EXPECT_EQ(pos2, pos);
        }
    }
}

namespace {

bool RunOpenssl(const std::string& args)
{
    return RunCommand("openssl enc -bf-cfb -provider legacy -provider default " + args + " 2>/dev/null").exitCode == 0;
}

bool OpensslHasLegacyBlowfish(const TempDir& dir)
{
    const std::string in = dir.Write("probe.in", "x");
    return RunOpenssl("-K 00112233445566778899AABBCCDDEEFF -iv 0011223344556677 -in " + ShellQuote(in) + " -out " +
                      ShellQuote(dir.File("probe.out")));
}

} // namespace

// The same input through openssl's CFB-64 and through ours, for several
// keys, IVs and lengths, fed to us in odd pieces.
TEST(BlowfishTest, MatchesOpensslCfb)
{
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    REQUIRE_TOOLS("openssl");
    if (!OpensslHasLegacyBlowfish(dir))
        KORVANE_SKIP_UNLESS_CI("openssl without the legacy Blowfish cipher");

    // openssl enc takes 16-byte Blowfish keys.
    const struct {
        const char* key;
        const char* iv;
        size_t length;
    } cases[] = {
        {"0123456789ABCDEFF0E1D2C3B4A59687", "FEDCBA9876543210", 1},
        {"00000000000000000000000000000000", "0000000000000000", 2048},
        {"FFEEDDCCBBAA99887766554433221100", "A5A5A5A55A5A5A5A", 4099},
        {"6B6F7276616E652D7061737377307264", "0102030405060708", 777},
    };
    std::mt19937 rng(7);
    for (const auto& c : cases) {
        std::vector<unsigned char> input(c.length);
        for (auto& b : input)
            b = static_cast<unsigned char>(rng());
        const std::string inPath = dir.Write("in.bin", std::string(input.begin(), input.end()));
        const std::string outPath = dir.File("out.bin");
        ASSERT_TRUE(RunOpenssl(std::string("-K ") + c.key + " -iv " + c.iv + " -in " + ShellQuote(inPath) + " -out " +
                               ShellQuote(outPath)));
        const std::string written = TempDir::Read(outPath);
        const std::vector<unsigned char> expected(written.begin(), written.end());

        const auto keyBytes = FromHex(c.key);
        BlowfishKey key;
        BlowfishSetKey(key, 16, keyBytes.data());
        auto fb = FromHex(c.iv);
        int pos = 0;
        std::vector<unsigned char> ours(input.size());
        const size_t pieces[] = {5, 1, 11, 3};
        size_t at = 0;
        for (int i = 0; at < input.size(); ++i) {
            const size_t n = std::min(pieces[i % 4], input.size() - at);
            BlowfishCfb64(input.data() + at, ours.data() + at, n, key, fb.data(), pos, kBlowfishEncrypt);
            at += n;
        }
        EXPECT_EQ(ours, expected) << "key " << c.key << " length " << c.length;
    }
}
