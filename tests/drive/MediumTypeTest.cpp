/*
 * Pins down the numeric medium type values, the predicates and names built on them, the mapping
 * from drive profiles, and the tolerant comparison of drive speeds. The predicate and profile
 * tests work on raw numbers, so renumbering a medium type breaks them. The speed list relies on
 * the same tolerance as the comparison operators.
 */
#include <gtest/gtest.h>

#include "engine/drive/device/DriveSpeed.h"
#include "engine/drive/disc/MediumType.h"
#include "engine/support/errors/KException.h"

using DrvLib::DriveSpeed;
using DrvLib::MediumType;
using DrvLib::SpeedList;

TEST(MediumTypeTest, Predicates)
{
    // Each predicate as the set of values it is true for.
    auto set = [](bool (MediumType::*pred)() const) {
        std::vector<int> values;
        for (int v = 0; v < MediumType::kCount; ++v)
            if ((MediumType(uint8_t(v)).*pred)())
                values.push_back(v);
        return values;
    };
    EXPECT_EQ(set(&MediumType::IsCD), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(set(&MediumType::IsDVD), (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17}));
    EXPECT_EQ(set(&MediumType::IsBD), (std::vector<int>{18, 19, 20, 21}));
    EXPECT_EQ(set(&MediumType::IsHDDVD), (std::vector<int>{22, 23, 24}));
    EXPECT_EQ(set(&MediumType::IsOverwritable), (std::vector<int>{6, 10, 16, 19}));
    EXPECT_EQ(set(&MediumType::IsRewritable), (std::vector<int>{3, 6, 7, 8, 9, 10, 16, 19}));
    std::vector<int> recordable;
    // Recordable is checked by its exceptions. Value 0, which unmapped profiles yield, counts as
    // recordable.
    for (int v = 0; v < MediumType::kCount; ++v)
        if (v != 1 && v != 4 && v != 20 && v != 24)
            recordable.push_back(v);
    EXPECT_EQ(set(&MediumType::IsRecordable), recordable);
}

TEST(MediumTypeTest, UnitSpeedAndNames)
{
    EXPECT_DOUBLE_EQ(MediumType(MediumType::DVDPlusRDL).GetUnitSpeed(), 1385.0);
    EXPECT_DOUBLE_EQ(MediumType(MediumType::BDRE).GetUnitSpeed(), 4495.5);
    EXPECT_DOUBLE_EQ(MediumType(MediumType::HDDVDR).GetUnitSpeed(), 176.4);
    EXPECT_DOUBLE_EQ(MediumType(MediumType::Unknown).GetUnitSpeed(), 176.4);
    EXPECT_EQ(MediumType(9).GetName(), KString(u"DVD-RW Sequential Recording"));
    EXPECT_EQ(MediumType(27).GetName(), KString(u"HD DVD-RW DL"));
    // Caught by hand because the code and the empty message are checked too; EXPECT_THROW would
    // check only the type.
    try {
        MediumType(28).GetName();
        FAIL() << "no name beyond 27";
    } catch (const KException& e) {
        EXPECT_EQ(e.code, 4);
        EXPECT_TRUE(e.message.IsEmpty());
    }
}

TEST(MediumTypeTest, CurrentProfiles)
{
    // Several profiles may share a type, as 0x0015 and 0x0016 do with 17. A profile without a
    // mapping gives 0 instead of an error.
    const std::pair<uint16_t, int> cases[] = {
        {0x0008, 1},  {0x000A, 3},  {0x0012, 6},  {0x0013, 7},  {0x0014, 9},  {0x001A, 10}, {0x002B, 15},
        {0x002A, 16}, {0x0015, 17}, {0x0016, 17}, {0x0040, 20}, {0x0041, 18}, {0x0042, 21}, {0x0043, 19},
        {0x0050, 24}, {0x0053, 23}, {0x005A, 27}, {0x0000, 0},  {0x0002, 0},  {0x0017, 0},  {0xFFFF, 0},
    };
    for (auto [profile, type] : cases)
        EXPECT_EQ(MediumType::FromProfile(profile).value, type) << std::hex << profile;
}

TEST(DriveSpeedTest, ComparesWithinTwo)
{
    // A difference of 2 is still equal and 3 is not. Equality therefore does not chain: 4232
    // equals 4234 and 4234 equals 4236, yet 4232 and 4236 differ.
    EXPECT_TRUE(DriveSpeed(4232) == DriveSpeed(4234));
    EXPECT_FALSE(DriveSpeed(4232) == DriveSpeed(4235));
    EXPECT_TRUE(DriveSpeed(4232) < DriveSpeed(4235));
    EXPECT_FALSE(DriveSpeed(4232) < DriveSpeed(4234));
    EXPECT_TRUE(DriveSpeed(4235) > DriveSpeed(4232));
    EXPECT_TRUE(DriveSpeed(4232) >= DriveSpeed(4234)) << "equal within the tolerance";
    EXPECT_FALSE(DriveSpeed(4230) >= DriveSpeed(4235));
    EXPECT_FALSE(DriveSpeed(2) > DriveSpeed(0)) << "2 KB/s counts as no speed";
    EXPECT_TRUE(DriveSpeed(3) > DriveSpeed(0));
}

TEST(DriveSpeedTest, ListKeepsOneEntryPerSpeed)
{
    SpeedList list;
    EXPECT_TRUE(list.Insert(4234));
    // 4232 is within 2 of 4234 and is refused, while 4237 is 3 away and gets its own entry. 1385
    // goes in last but is listed first, as the list is kept ascending.
    EXPECT_FALSE(list.Insert(4232));
    EXPECT_TRUE(list.Insert(4237));
    EXPECT_TRUE(list.Insert(1385));
    ASSERT_EQ(list.Size(), 3u);
    EXPECT_EQ(list[0].kbps, 1385u);
    EXPECT_EQ(list[1].kbps, 4234u) << "the first of two equal speeds stays";
    EXPECT_EQ(list[2].kbps, 4237u);
}
