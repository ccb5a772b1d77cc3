/*
 * Covers small helpers that share no state with one another: calendar conversion, file times,
 * rounding, number parsing, byte order, page size, a 16-bit CRC and the engine accessor. Expected
 * values are fixed numbers or come from a second route, such as timegm or a bitwise CRC loop.
 * Tests that change process-wide state, the time zone or the engine pointer, put it in place
 * before the checks that rely on it.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "engine/support/base/ByteSwap.h"
#include "engine/support/coding/Crc16.h"
#include "engine/support/host/EngineInstance.h"
#include "engine/support/files/FileTimes.h"
#include "engine/support/base/Numeric.h"
#include "engine/support/base/PageSize.h"
#include "engine/support/time/Timestamp.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/ZoneGuard.h"

namespace {

TEST(Timestamp, UniversalAndLocalCalendarFields)
{
    // Months count from 1 here. The last argument selects UTC, where the daylight flag has no
    // effect, as the flag of 1 in the next check shows.
    EXPECT_EQ(0, Timestamp(1970, 1, 1, 0, 0, 0, -1, true).Value());
    EXPECT_EQ(951782400, Timestamp(2000, 2, 29, 0, 0, 0, 1, true).Value());
    // Years past 2038 need the 64-bit value.
    EXPECT_EQ(4102444800LL, Timestamp(2100, 1, 1, 0, 0, 0, -1, true).Value());

    // Fixes the local rules whatever the machine uses. POSIX counts offsets westward, so CET-1 is
    // one hour ahead of UTC; summer time runs from the last Sunday of March to the last of
    // October.
    ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // Summer: two hours ahead of UTC when the library decides.
    EXPECT_EQ(Timestamp(2020, 7, 1, 10, 0, 0, -1, true).Value(), Timestamp(2020, 7, 1, 12, 0, 0, -1, false).Value());
    // Winter: one hour.
    EXPECT_EQ(Timestamp(2020, 1, 1, 10, 0, 0, -1, true).Value(), Timestamp(2020, 1, 1, 11, 0, 0, -1, false).Value());
    // A daylight flag of 0 in summer reads the clock as standard time.
    EXPECT_EQ(Timestamp(2020, 7, 1, 11, 0, 0, -1, true).Value(), Timestamp(2020, 7, 1, 12, 0, 0, 0, false).Value());

    // The year counts from 1900 and the month from 1, and the fields are local time: 12:00 in July
    // is 10:00 UTC.
    const std::uint8_t iso[6] = {120, 7, 1, 12, 0, 0};
    Timestamp fromIso;
    ISODateToTime(fromIso, iso);
    EXPECT_EQ(Timestamp(2020, 7, 1, 10, 0, 0, -1, true).Value(), fromIso.Value());

    std::tm fields{};
    fields.tm_year = 120;
    // std::tm counts months from 0, so 6 is July. MakeGmTime reads the fields as UTC although the
    // zone above is still set.
    fields.tm_mon = 6;
    fields.tm_mday = 1;
    fields.tm_hour = 10;
    EXPECT_EQ(Timestamp(2020, 7, 1, 10, 0, 0, -1, true).Value(), MakeGmTime(&fields));
    EXPECT_EQ(-1, MakeGmTime(nullptr));
}

// The direct count agrees with the C library's conversion on ordinary
// dates around every leap rule, and fields out of range still normalise.
TEST(Timestamp, UniversalConversionAgreesWithTheCLibrary)
{
    // Columns follow std::tm: years since 1900 and months from 0. Year 100 is 2000, a leap year,
    // and 200 is 2100, which is not. Month 12, day 0, hour 24 and negative fields have to carry
    // into their neighbours.
    const int dates[][6] = {
        {70, 0, 1, 0, 0, 0},      {69, 11, 31, 23, 59, 59}, {0, 0, 1, 0, 0, 0},      {100, 1, 29, 12, 30, 1},
        {200, 1, 28, 23, 59, 59}, {200, 2, 1, 0, 0, 0},     {104, 1, 29, 6, 7, 8},   {-1900, 0, 1, 0, 0, 0},
        {-1901, 1, 29, 0, 0, 0},  {138, 0, 19, 3, 14, 8},   {8099, 11, 31, 1, 2, 3}, {121, 1, 31, 0, 0, 0},
        {121, 12, 1, 0, 0, 0},    {121, 5, 0, 0, 0, 0},     {121, 5, 1, 24, 0, 60},  {121, 5, 1, -1, -1, -1},
    };
    for (const auto& d : dates) {
        std::tm fields{};
        fields.tm_year = d[0];
        fields.tm_mon = d[1];
        fields.tm_mday = d[2];
        fields.tm_hour = d[3];
        fields.tm_min = d[4];
        fields.tm_sec = d[5];
        // timegm normalises the structure it is given, so it works on a copy.
        std::tm copy = fields;
        EXPECT_EQ(MakeGmTime(&fields), static_cast<std::int64_t>(timegm(&copy)))
            << d[0] << "-" << d[1] << "-" << d[2] << " " << d[3] << ":" << d[4] << ":" << d[5];
    }
}

TEST(FileTimes, SetsAccessAndModification)
{
    TempDir dir;
    const std::string file = dir.Write("t.txt", "data");
    // The modification time comes before the access time; the different values would reveal a
    // swap.
    ASSERT_TRUE(SetFileTimesOnDisk(KString(file.c_str()), 1, 0, 86400));
    struct stat st {};
    ASSERT_EQ(0, ::stat(file.c_str(), &st));
    EXPECT_EQ(0, st.st_mtime);
    EXPECT_EQ(86400, st.st_atime);

    // Folders too, and a time past 2038.
    const std::string folder = dir.Path().string();
    ASSERT_TRUE(SetFileTimesOnDisk(KString(folder.c_str()), 0, 4102444800LL, 4102444800LL));
    ASSERT_EQ(0, ::stat(folder.c_str(), &st));
    EXPECT_EQ(4102444800LL, static_cast<long long>(st.st_mtime));

    EXPECT_FALSE(SetFileTimesOnDisk(KString(dir.File("missing").c_str()), 0, 0, 0));
    EXPECT_FALSE(SetFileTimesOnDisk(KString(), 0, 0, 0));
}

TEST(SmallUtilities, RoundingAndNumbers)
{
    // Halves round away from zero, and values outside 16 bits stop at 32767 or -32768 instead of
    // wrapping.
    const struct {
        float in;
        std::int16_t out;
    } rounds[] = {{2.5f, 3}, {-2.5f, -3}, {2.49f, 2},    {-2.49f, -2},   {0.0f, 0},
                  {0.5f, 1}, {-0.5f, -1}, {1e9f, 32767}, {-1e9f, -32768}};
    for (const auto& r : rounds)
        EXPECT_EQ(r.out, RoundToInt(r.in)) << r.in;

    // The number limits how many characters are read. Reading also stops at the first non-digit,
    // as with the x below, and zero characters give 0.
    EXPECT_EQ(12, AtoiN("1234", 2));
    EXPECT_EQ(1234, AtoiN("1234", 10));
    EXPECT_EQ(-7, AtoiN("-7x", 3));
    EXPECT_EQ(0, AtoiN("99", 0));

    EXPECT_EQ(0x3412, ByteSwap16(0x1234));
    EXPECT_EQ(0x78563412u, ByteSwap32(0x12345678u));

    const unsigned page = GetPageSize();
    EXPECT_GE(page, 4096u);
    // A power of two shares no bit with the number below it; zero would pass too, but the check
    // above excludes it.
    EXPECT_EQ(0u, page & (page - 1));
}

TEST(SmallUtilities, Crc16)
{
    EXPECT_EQ(0x31C3, Crc16Update(0, "123456789", 9));
    EXPECT_EQ(0x29B1, Crc16Update(0xFFFF, "123456789", 9));
    // The single 1 bit enters at 0x0100, seven shifts bring it to 0x8000, and the eighth pushes it
    // out and leaves the polynomial 0x1021.
    EXPECT_EQ(0x1021, Crc16Update(0, "\x01", 1));
    // With no bytes to process the start value comes back, which is what lets a result serve as
    // the start of the next piece.
    EXPECT_EQ(0x1234, Crc16Update(0x1234, "", 0));
    // Feeding in pieces gives the same value.
    EXPECT_EQ(Crc16Update(0, "123456789", 9), Crc16Update(Crc16Update(0, "1234", 4), "56789", 5));
    // Any length and start value agree with the polynomial worked bit by bit.
    std::uint8_t bytes[67];
    for (std::size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 151 + 7);
    for (const std::uint16_t start : {0x0000, 0xFFFF, 0x5A3C})
        for (std::size_t length = 0; length <= sizeof bytes; ++length) {
            unsigned bitwise = start;
            for (std::size_t i = 0; i < length; ++i) {
                // Each byte enters at the top of the 16 bits. The variable is wider than that, so
                // every shift below is masked.
                bitwise ^= unsigned(bytes[i]) << 8;
                for (int bit = 0; bit < 8; ++bit)
                    bitwise = (bitwise & 0x8000) ? ((bitwise << 1) ^ 0x1021) & 0xFFFF : (bitwise << 1) & 0xFFFF;
            }
            EXPECT_EQ(bitwise, Crc16Update(start, bytes, length)) << start << " " << length;
        }
}

TEST(SmallUtilities, EngineAccessor)
{
    EXPECT_EQ(nullptr, GetEngine());
    // Just an address to compare; it points at no object and must not be dereferenced.
    auto* fake = reinterpret_cast<RavIZA::Orbisk*>(0x1000);
    SetEngine(fake);
    EXPECT_EQ(fake, GetEngine());
    // The pointer outlives the test, so it is put back to null, the value the first check expects.
    SetEngine(nullptr);
    EXPECT_EQ(nullptr, GetEngine());
}

} // namespace
