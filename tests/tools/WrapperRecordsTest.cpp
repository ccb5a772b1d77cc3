// What the wrapper puts into the engine's records.
#include "tests/tools/FakeEngineKit.h"

using namespace Quorvex;

namespace {

TEST_F(FakeEngineTest, MediumInformationMapsTheEnginesRecord)
{
    Activate();
    ASSERT_TRUE(m_sdk->GetMediumInformation(0));
    const TMediumInfo& medium = m_sdk->MediumInformation();
    EXPECT_EQ(medium.MediumType, u"DVD+R");
    EXPECT_EQ(medium.MediumTypeCode, mtcDVD_PLUS_R);
    EXPECT_EQ(medium.ExtendedMediumType, emtDVD);
    EXPECT_EQ(medium.MediumFreeSize, 4.0e9);
    SetResult("GetMediumInformation", 23);
    EXPECT_FALSE(m_sdk->GetMediumInformation(0));
    EXPECT_EQ(m_sdk->LastError(), 23);
}

} // namespace
