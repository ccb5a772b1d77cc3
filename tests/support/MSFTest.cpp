/*
 * Checks conversions between minute, second and frame times, plain frame counts and block
 * addresses, with 75 frames to a second and 60 seconds to a minute. Block address 0 lies at
 * 00:02:00, 150 frames in, and minutes 90 to 99 stand for negative addresses. The arithmetic,
 * ordering and text tests build on the same frame count.
 */
#include "engine/support/text/MSF.h"

#include <gtest/gtest.h>

namespace {

// A failure is reported at these lines, not at the caller's, so the table test adds a trace naming
// its case.
void ExpectMsf(const MSF& m, int minute, int second, int frame)
{
    EXPECT_EQ(m.minute, minute);
    EXPECT_EQ(m.second, second);
    EXPECT_EQ(m.frame, frame);
}

TEST(MSFTest, FrameCountsIncludingLeadIn)
{
    // From minute 90 on, 450,150 is subtracted: 90:00:00 is 405,000 - 450,150 = -45,150, and
    // 89:59:74 is the highest positive count.
    struct Case {
        int m, s, f;
        std::int32_t frames;
    } cases[] = {
        {0, 0, 0, 0},         {0, 2, 0, 150},     {79, 59, 74, 359999},
        {89, 59, 74, 404999}, {90, 0, 0, -45150}, {99, 59, 74, -151},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MSFToFrames(c.m, c.s, c.f), c.frames) << c.m << ":" << c.s << ":" << c.f;
        EXPECT_EQ(MSFToFrames(MSF(c.m, c.s, c.f)), c.frames);
    }
}

TEST(MSFTest, FromFramesAppliesOffset)
{
    ExpectMsf(MSF::FromFrames(0, 150), 0, 2, 0);
    // 359,849 + 150 = 359,999 frames, the last frame of minute 79.
    ExpectMsf(MSF::FromFrames(359849, 150), 79, 59, 74);
    ExpectMsf(MSF::FromFrames(4500 * 3 + 75 * 2 + 2, 0), 3, 2, 2);

    // Starting from 9 shows that the zero fields are really written; 74 + 1 frames make exactly
    // one second.
    std::uint8_t m = 9, s = 9, f = 9;
    FramesToMSF(74, m, s, f, 1);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(f, 0);
    // The minute is kept to 8 bits.
    ExpectMsf(MSF::FromFrames(256 * 4500 + 5, 0), 0, 0, 5);
}

TEST(MSFTest, BlockAddressesAndLeadIn)
{
    // An address gains 150 frames, and below -150 another 450,000: -151 becomes 449,999, which is
    // 99:59:74.
    struct Case {
        std::int32_t lba;
        int m, s, f;
    } cases[] = {
        {0, 0, 2, 0},       {16, 0, 2, 16},     {-1, 0, 1, 74},       {-150, 0, 0, 0},
        {-151, 99, 59, 74}, {-45150, 90, 0, 0}, {404849, 89, 59, 74},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lba);
        ExpectMsf(MSF::FromLba(c.lba), c.m, c.s, c.f);
        EXPECT_EQ(MSF(c.m, c.s, c.f).ToLba(), c.lba);
    }
    // Addresses count 100 minutes: past them the minutes wrap, and minutes
    // 90 and up read back as the lead-in.
    ExpectMsf(MSF::FromLba(449849), 99, 59, 74);
    ExpectMsf(MSF::FromLba(449850), 0, 0, 0);
}

TEST(MSFTest, TextHasTwoDigitFields)
{
    EXPECT_TRUE(MSFText(4500 * 3 + 75 * 2 + 2) == u"03:02:02");
    EXPECT_TRUE(MSFText(0) == u"00:00:00");
    EXPECT_TRUE(MSFText(99 * 4500 + 59 * 75 + 74) == u"99:59:74");
}

TEST(MSFTest, IncrementAndDecrementCarryAndWrap)
{
    // Frames carry at 75, seconds at 60, and the minute wraps between 99 and 0 in both directions.
    MSF a(0, 0, 74);
    ++a;
    ExpectMsf(a, 0, 1, 0);
    MSF b(0, 59, 74);
    ++b;
    ExpectMsf(b, 1, 0, 0);
    MSF c(99, 59, 74);
    ++c;
    ExpectMsf(c, 0, 0, 0);

    MSF d(0, 0, 0);
    --d;
    ExpectMsf(d, 99, 59, 74);
    MSF e(1, 0, 0);
    --e;
    ExpectMsf(e, 0, 59, 74);
}

TEST(MSFTest, SumAndDifference)
{
    // 8,995 + 10 = 9,005 frames, which is 120 seconds and 5 frames.
    ExpectMsf(MSF(1, 59, 70) + MSF(0, 0, 10), 2, 0, 5);
    // The sum's minute is not wrapped at 100.
    ExpectMsf(MSF(99, 59, 74) + MSF(0, 0, 1), 100, 0, 0);
    MSF acc(0, 30, 40);
    acc += MSF(0, 30, 40);
    ExpectMsf(acc, 1, 1, 5);

    ExpectMsf(MSF(2, 0, 5) - MSF(1, 59, 70), 0, 0, 10);
    // From the last lead-in frame (-151) to 00:00:00 is 151 frames.
    ExpectMsf(MSF(0, 0, 0) - MSF(99, 59, 74), 0, 2, 1);
    // A negative difference wraps as an unsigned frame count: 4294967295
    // frames are minute 954437 (69 in 8 bits), second 10, frame 45.
    ExpectMsf(MSF(0, 0, 0) - MSF(0, 0, 1), 69, 10, 45);
}

TEST(MSFTest, ComparisonsAndZero)
{
    EXPECT_TRUE(MSF(1, 2, 3) == MSF(1, 2, 3));
    EXPECT_FALSE(MSF(1, 2, 3) == MSF(1, 2, 4));
    EXPECT_TRUE(MSF(1, 59, 74) < MSF(2, 0, 0));
    EXPECT_TRUE(MSF(1, 2, 3) < MSF(1, 3, 0));
    EXPECT_FALSE(MSF(1, 2, 3) < MSF(1, 2, 3));
    EXPECT_TRUE(MSF(1, 2, 3) <= MSF(1, 2, 3));
    EXPECT_FALSE(MSF(1, 2, 4) <= MSF(1, 2, 3));

    EXPECT_TRUE(MSF().IsZero());
    EXPECT_FALSE(static_cast<bool>(MSF()));
    EXPECT_TRUE(static_cast<bool>(MSF(0, 0, 1)));
}

TEST(MSFTest, ToBCD)
{
    MSF m(79, 59, 74);
    // Converts in place: 79 becomes 0x79, which is 121 as a number, so arithmetic on the time has
    // to come first.
    m.ToBCD();
    EXPECT_EQ(m.minute, 0x79);
    EXPECT_EQ(m.second, 0x59);
    EXPECT_EQ(m.frame, 0x74);
    MSF z(0, 2, 5);
    z.ToBCD();
    ExpectMsf(z, 0x00, 0x02, 0x05);
}

} // namespace
