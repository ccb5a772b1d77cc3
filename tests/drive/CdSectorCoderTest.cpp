#include "discformat/ByteFields.h"
#include "discformat/CdSectorCoder.h"
#include "engine/drive/disc/SectorLayout.h"
#include "engine/support/text/MSF.h"
#include "tests/testkit/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace DrvLib;
using namespace DiscFormat;

TEST(SectorLayout, PartSizesAddUpPerFormat)
{
    struct Case {
        int32_t format;
        uint32_t mask;
        uint32_t size;
    };
    const Case cases[] = {
        {SectorFormatMode1, 0x0F, 2352},         {SectorFormatMode1, 0x04, 2048},
        {SectorFormatMode1, 0x7F, 2560},         {SectorFormatAudio, 0x14, 2368},
        {SectorFormatMode2Form1, 0x0F, 2352},    {SectorFormatMode2Form2, 0x0F, 2352},
        {SectorFormatMode2Formless, 0x0F, 2352}, {7, 0x0F, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SectorLayout::GetSize(c.format, c.mask), c.size) << c.format << "/" << c.mask;
}

// The parts of a sector as images keep it, from its size.
TEST(SectorLayout, PartsStoredInASizeGrowOutFromTheUserData)
{
    struct Case {
        int32_t format;
        uint32_t bytes;
        uint32_t parts;
    };
    const Case cases[] = {
        {SectorFormatAudio, 2352, 0x04},
        {SectorFormatMode1, 2048, 0x04},
        {SectorFormatMode1, 2352, 0x0D},
        {SectorFormatMode2Formless, 2336, 0x04},
        {SectorFormatMode2Formless, 2352, 0x05},
        {SectorFormatMode2Form1, 2056, 0x06},
        {SectorFormatMode2Form1, 2336, 0x0E},
        {SectorFormatMode2Form2, 2336, 0x0E},
        {SectorFormatMode2Form2, 2352, 0x0F},
        {SectorFormatMode1, 2448, 0},
        {SectorFormatAudio, 2448, 0},
        {7, 2352, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SectorLayout::PartsStoredIn(c.format, c.bytes), c.parts) << c.format << "/" << c.bytes;
}

TEST(SectorLayout, ConvertPlacesUserDataAndLeavesTheRestForTheBuilders)
{
    std::vector<uint8_t> data(2048);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 + 1);
    std::vector<uint8_t> sector(2352, 0xEE);
    SectorLayout(SectorFormatMode1, 0x0F).Convert(SectorPartUserData, 0, data.data(), sector.data());
    EXPECT_TRUE(std::all_of(sector.begin(), sector.begin() + 16, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(0, std::memcmp(sector.data() + 16, data.data(), 2048));
    EXPECT_TRUE(std::all_of(sector.begin() + 2064, sector.end(), [](uint8_t b) { return b == 0; }));

    // Form 1 sub-headers are regenerated with their fixed pattern; a source
    // part that is not kept still advances the source.
    std::vector<uint8_t> raw(2352, 0x55);
    std::vector<uint8_t> form1(2352);
    SectorLayout(SectorFormatMode2Form1, 0x0F).Convert(0x0F, SectorPartSubHeaders, raw.data(), form1.data());
    const uint8_t subHeaders[8] = {0, 0, 0x80, 0, 0, 0, 0x80, 0};
    EXPECT_EQ(0, std::memcmp(form1.data() + 16, subHeaders, 8));
    EXPECT_EQ(form1[24], 0x55);
}

// Sectors made by another tool: rebuilding each from its user data and its
// address must give back every one of the 2352 bytes.
TEST(CdSectorCoder, Mode1SectorsMatchAnImageMadeElsewhere)
{
    REQUIRE_TEST_DATA();
    std::vector<uint8_t> image;
    ASSERT_TRUE(LoadTestData("cd/isofs-m1.bin", image));
    ASSERT_EQ(image.size(), 302u * 2352u);
    std::vector<uint8_t> sector(2352);
    for (uint32_t lba = 0; lba < 302; ++lba) {
        const uint8_t* golden = image.data() + size_t(lba) * 2352;
        std::fill(sector.begin(), sector.end(), 0xA5);
        std::memcpy(sector.data() + 16, golden + 16, 2048);
        BuildMode1Sector(sector.data(), MSF::FromFrames(lba, 150), true, true);
        ASSERT_EQ(0, std::memcmp(sector.data(), golden, 2352)) << "sector " << lba;
    }
}

TEST(CdSectorCoder, Mode2FormsMatchAVideoCdMadeElsewhere)
{
    REQUIRE_TEST_DATA();
    // The image's first track holds 2336-byte Mode 2 sectors (sub-headers
    // onward) from offset 0.
    std::vector<uint8_t> nrg;
    ASSERT_TRUE(LoadTestData("cd/videocd.nrg", nrg));
    ASSERT_GE(nrg.size(), 676u * 2336u);
    int form1 = 0, form2 = 0;
    std::vector<uint8_t> sector(2352);
    for (uint32_t i = 0; i < 676; ++i) {
        const uint8_t* golden = nrg.data() + size_t(i) * 2336;
        std::memset(sector.data(), 0, 2352);
        const bool isForm2 = golden[2] & 0x20;
        if (isForm2) {
            std::memcpy(sector.data() + 16, golden, 8 + 2324);
            BuildMode2Form2Sector(sector.data(), MSF::FromFrames(i, 150), false, true);
            // A form 2 EDC of zero means "not computed"; nothing to compare.
            if (Bytes::GetLE32(golden + 2332) == 0)
                continue;
            ++form2;
        } else {
            std::memcpy(sector.data() + 16, golden, 8 + 2048);
            BuildMode2Form1Sector(sector.data(), MSF::FromFrames(i, 150), false, true);
            ++form1;
        }
        ASSERT_EQ(0, std::memcmp(sector.data() + 16, golden, 2336))
            << "sector " << i << (isForm2 ? " form 2" : " form 1");
    }
    EXPECT_GT(form1, 0);
    EXPECT_GT(form2, 0);
}

// The EDC takes blocks of 16 and 64 bytes at a time where it can, in
// vectors as wide as the processor has; every length around those steps,
// at odd offsets and in every width that runs here, must give what the
// register gives bit by bit.
TEST(CdSectorCoder, EdcOfEveryLengthMatchesTheRegisterBitByBit)
{
    std::vector<uint8_t> data(2400);
    uint32_t seed = 12345;
    for (auto& byte : data) {
        seed = seed * 1103515245u + 12345u;
        byte = uint8_t(seed >> 16);
    }
    auto bitwise = [&data](size_t first, size_t count) {
        uint32_t edc = 0;
        for (size_t i = first; i < first + count; ++i) {
            edc ^= data[i];
            for (int bit = 0; bit < 8; ++bit)
                edc = (edc >> 1) ^ ((edc & 1) ? 0xD8018001u : 0);
        }
        return edc;
    };
    const size_t offsets[] = {0, 1, 3, 16};
    const size_t lengths[] = {1, 15, 16, 31, 32, 33, 63, 64, 127, 128, 129, 143, 144, 191, 2056, 2064, 2332, 2333};
    for (size_t first : offsets)
        for (size_t count : lengths) {
            const int32_t last = int32_t(first + count - 1);
            const uint32_t expected = bitwise(first, count);
            ASSERT_EQ(ComputeEDC(data.data(), int32_t(first), last), expected) << first << " + " << count;
            for (const int width : {0, 16, 32, 64}) {
                uint32_t edc = 0;
                if (ComputeEdcAtWidth(data.data(), int32_t(first), last, width, edc))
                    ASSERT_EQ(edc, expected) << width << "-byte vectors, " << first << " + " << count;
                else
                    EXPECT_NE(width, 0) << "the table runs everywhere";
            }
        }
}

// The parity is built in vectors as wide as the processor allows; every
// width must give the bytes the builders give, over sectors of all zeros,
// all ones and random contents.
TEST(CdSectorCoder, ParityOfEveryVectorWidthMatchesTheBuilders)
{
    std::vector<std::vector<uint8_t>> sectors = {std::vector<uint8_t>(2352, 0), std::vector<uint8_t>(2352, 0xFF)};
    uint32_t seed = 777;
    for (int k = 0; k < 6; ++k) {
        std::vector<uint8_t> sector(2352);
        for (auto& byte : sector) {
            seed = seed * 1103515245u + 12345u;
            byte = uint8_t(seed >> 16);
        }
        sectors.push_back(sector);
    }
    int widthsRun = 0;
    for (const int width : {16, 32}) {
        for (size_t k = 0; k < sectors.size(); ++k) {
            std::vector<uint8_t> expected = sectors[k];
            ComputeECCP(expected.data() + 12);
            ComputeECCQ(expected.data() + 12);
            std::vector<uint8_t> built = sectors[k];
            if (!ComputeEccAtWidth(built.data() + 12, width))
                break;
            ++widthsRun;
            ASSERT_EQ(built, expected) << width << "-byte vectors, sector " << k;
        }
    }
    EXPECT_GE(widthsRun, int(sectors.size())); // the 16-byte width runs everywhere
}

TEST(CdSectorCoder, HeadersAndEdgeCases)
{
    std::vector<uint8_t> sector(2352, 0);
    BuildMode1Sector(sector.data(), MSF(0, 2, 0), true, true);
    const uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    EXPECT_EQ(0, std::memcmp(sector.data(), sync, 12));
    EXPECT_EQ(sector[12], 0x00);
    EXPECT_EQ(sector[13], 0x02);
    EXPECT_EQ(sector[14], 0x00);
    EXPECT_EQ(sector[15], 0x01);
    EXPECT_EQ(Bytes::GetLE32(sector.data() + 2064), ComputeEDC(sector.data(), 0, 2063));

    BuildMode1Sector(sector.data(), MSF(79, 59, 74), true, false);
    EXPECT_EQ(sector[12], 0x79);
    EXPECT_EQ(sector[13], 0x59);
    EXPECT_EQ(sector[14], 0x74);

    EXPECT_EQ(ComputeEDC(sector.data(), 10, 9), 0u);

    // Without "set header" both Mode 2 builders leave bytes 0..15 alone,
    // although form 1 parity is computed over a zero header.
    for (int form = 1; form <= 2; ++form) {
        std::vector<uint8_t> s(2352);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = uint8_t(i);
        std::vector<uint8_t> before(s.begin(), s.begin() + 16);
        if (form == 1)
            BuildMode2Form1Sector(s.data(), MSF(1, 2, 3), false, true);
        else
            BuildMode2Form2Sector(s.data(), MSF(1, 2, 3), false, true);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), s.begin())) << "form " << form;
    }
}

TEST(CdSectorCoder, ScramblerSequenceAndInvolution)
{
    std::vector<uint8_t> sector(2352, 0);
    ScrambleSector(sector.data());
    // The sequence starts 01 80 00 60 00 28 00 1E (x^15 + x + 1, preset 1).
    const uint8_t start[8] = {0x01, 0x80, 0x00, 0x60, 0x00, 0x28, 0x00, 0x1E};
    EXPECT_EQ(0, std::memcmp(sector.data() + 12, start, 8));
    EXPECT_TRUE(std::all_of(sector.begin(), sector.begin() + 12, [](uint8_t b) { return b == 0; }));

    std::vector<uint8_t> original(2352);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = uint8_t(i * 31);
    auto copy = original;
    ApplyScrambler(copy.data());
    EXPECT_NE(copy, original);
    ApplyScrambler(copy.data());
    EXPECT_EQ(copy, original);
}
