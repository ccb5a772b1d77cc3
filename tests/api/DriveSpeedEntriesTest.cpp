// Speed factors and the entries of the possible-speed lists.
#include <gtest/gtest.h>

#include "engine/api/DriveSpeedEntries.h"

using DrvLib::MediumType;

TEST(DriveSpeedEntriesTest, FactorsAreRoundedToOneDecimalOfTheFamilysUnit)
{
    const struct {
        uint32_t kbps;
        MediumType type;
        float factor;
    } cases[] = {
        {7056, MediumType::CDR, 40.0f}, {1764, MediumType::Unknown, 10.0f}, {5540, MediumType::DVDPlusR, 4.0f},
        {3601, MediumType::DVDR, 2.6f}, {8991, MediumType::BDRE, 2.0f},     {0, MediumType::CDRW, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(RavIZA::SpeedFactor(c.kbps, c.type), c.factor) << c.kbps << " type " << int(c.type);
}

// DVD factors snap to the steps drives mean; odd ones are left out; other
// families keep every factor.
TEST(DriveSpeedEntriesTest, DvdFactorsSnapAndOddOnesAreLeftOut)
{
    DrvLib::SpeedList speeds;
    for (uint32_t kbps : {692u, 1385u, 2077u, 3601u, 4848u, 5817u, 11357u, 22160u, 0xFFFFFFFFu})
        speeds.Insert(kbps);
    const struct {
        MediumType type;
        std::vector<float> factors;
    } cases[] = {
        // 0.5x and 3.5x out; 1.5 -> 1, 2.6 -> 2.4, 4.2 -> 4, 8.2 -> 8.
        {MediumType::DVDPlusR, {1.0f, 1.0f, 2.4f, 4.0f, 8.0f, 16.0f}},
        {MediumType::CDR, {3.9f, 7.9f, 11.8f, 20.4f, 27.5f, 33.0f, 64.4f, 125.6f}},
    };
    for (const auto& c : cases) {
        const std::vector<SpeedEntry> entries = RavIZA::SpeedEntries(speeds, c.type);
        ASSERT_EQ(entries.size(), c.factors.size()) << int(c.type);
        for (std::size_t i = 0; i < entries.size(); ++i)
            EXPECT_FLOAT_EQ(entries[i].Factor, c.factors[i]) << int(c.type) << " entry " << i;
    }
}
