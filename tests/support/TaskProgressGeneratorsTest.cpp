/*
 * Checks how progress generators turn a measured fraction and elapsed time into the fraction to
 * show. A manual clock replaces real time, so each test sets the second, calls Generate and
 * compares with a quotient worked out by hand. The generators keep state between calls, so the
 * order of the At and Generate calls matters in each test.
 */
#include "engine/support/time/KManualClock.h"
#include "engine/support/jobs/ProgressGenerators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

class ProgressGeneratorTest : public ::testing::Test {
protected:
    // Seconds since the generator was made.
    void At(int seconds) { m_clock.Set(1000000 + seconds * 1000LL); }

    // The clock counts milliseconds from a base of 1000000, so At(2) sets it to 1002000.
    KManualClock m_clock{1000000};
    // Declared after the clock it refers to, so it is destroyed first. Create takes no clock, so
    // the tests depend on this scope to supply it.
    KClockScope m_scope{m_clock};
};

} // namespace

TEST_F(ProgressGeneratorTest, DefaultShowsTheMeasuredFraction)
{
    auto generator = DefaultProgressGen::Create();
    EXPECT_FLOAT_EQ(generator->Generate(0.42f), 0.42f);
    EXPECT_FLOAT_EQ(generator->Generate(1.0f), 1.0f);
}

TEST_F(ProgressGeneratorTest, ShortEstimateIsTimeBasedFromTheStart)
{
    auto generator = IntelligentProgressGenerator::Create(4);
    EXPECT_FLOAT_EQ(generator->Generate(0.0f), 0.0f);
    At(2);
    // Nothing is measured yet, so time decides: 2 of 4 seconds give 0.5.
    EXPECT_FLOAT_EQ(generator->Generate(0.0f), 0.5f);
    At(3);
    // A measured 1.0 is no measurement; a measured fraction ahead of the
    // time is, and from then on it is shown as it comes.
    EXPECT_FLOAT_EQ(generator->Generate(1.0f), 0.75f);
    EXPECT_FLOAT_EQ(generator->Generate(0.9f), 0.9f);
    // The measurement has taken over, so even a step back from 0.9 is shown.
    EXPECT_FLOAT_EQ(generator->Generate(0.1f), 0.1f);
}

TEST_F(ProgressGeneratorTest, LongEstimateWaitsFiveSecondsThenCountsTheRest)
{
    auto generator = IntelligentProgressGenerator::Create(60);
    for (int second : {0, 1, 4}) {
        At(second);
        EXPECT_FLOAT_EQ(generator->Generate(0.0f), 0.0f) << second;
    }
    At(5); // estimate 60 - 5 = 55, counted from now
    EXPECT_FLOAT_EQ(generator->Generate(0.0f), 0.0f);
    At(16);
    // The count began at second 5, so second 16 is 11 seconds into the remaining 55.
    EXPECT_FLOAT_EQ(generator->Generate(0.0f), 11.0f / 55.0f);
    // Past the estimate it grows by a third: 55 + 18 = 73.
    At(5 + 56);
    // 56 seconds exceed 55, and a third of 55 in whole numbers is 18.
    EXPECT_FLOAT_EQ(generator->Generate(0.0f), 56.0f / 73.0f);
}

TEST_F(ProgressGeneratorTest, EarlyMeasurementWins)
{
    auto generator = IntelligentProgressGenerator::Create(60);
    At(1);
    EXPECT_FLOAT_EQ(generator->Generate(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(generator->Generate(0.3f), 0.3f);
    At(30);
    EXPECT_FLOAT_EQ(generator->Generate(0.35f), 0.35f);
}

TEST_F(ProgressGeneratorTest, SimpleEstimateGrowsByFortyPercent)
{
    auto generator = SimpleProgressGenerator::Create(10);
    At(5);
    // The measured 0.9 has no effect here; 5 of 10 seconds give 0.5.
    EXPECT_FLOAT_EQ(generator->Generate(0.9f), 0.5f);
    At(11);
    // Second 11 is past the estimate of 10, which grows by 4 to 14.
    EXPECT_FLOAT_EQ(generator->Generate(0.0f), 11.0f / 14.0f);
}

TEST_F(ProgressGeneratorTest, UsedUpEstimatesStayWithinZeroAndOne)
{
    struct Case {
        const char* kind;
        int estimate;
        int firstCallAt;
    };
    // 0 and negative estimates, and a first call long after a long
    // estimate (60 - 70 leaves -10).
    const Case cases[] = {
        {"intelligent", 0, 0}, {"intelligent", -3, 2}, {"intelligent", 60, 70}, {"intelligent", 2, 9},
        {"simple", 0, 0},      {"simple", -5, 3},      {"simple", 1, 50},
    };
    for (const Case& c : cases) {
        // The clock goes back before Create, as the generator counts from the moment it is made.
        At(0);
        auto generator = std::string(c.kind) == "simple" ? SimpleProgressGenerator::Create(c.estimate)
                                                         : IntelligentProgressGenerator::Create(c.estimate);
        for (int second : {c.firstCallAt, c.firstCallAt + 1, c.firstCallAt + 7, c.firstCallAt + 100}) {
            At(second);
            const float shown = generator->Generate(0.0f);
            EXPECT_TRUE(std::isfinite(shown) && shown >= 0.0f && shown <= 1.0f)
                << c.kind << " estimate " << c.estimate << " at " << second << " gives " << shown;
        }
    }
}
