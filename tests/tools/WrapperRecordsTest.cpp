// What the wrapper puts into the engine's records.
#include "tests/tools/FakeEngineKit.h"

using namespace Quorvex;

namespace {

// Checks the translation between the wrapper's types and the engine's records with a fake engine
// that notes each call as a line of text. In most tests a wrapper setter or command is called and
// the noted line is compared field by field; the medium test goes the other way and reads an
// engine record through the wrapper. The wrapper is activated first in each test, and Last picks
// the newest line of a given call, so earlier calls of the same name do not disturb the check.
TEST_F(FakeEngineTest, MediumInformationMapsTheEnginesRecord)
{
    Activate();
    ASSERT_TRUE(m_sdk->GetMediumInformation(0));
    const TMediumInfo& medium = m_sdk->MediumInformation();
    EXPECT_EQ(medium.MediumType, u"DVD+R");
    EXPECT_EQ(medium.MediumTypeCode, mtcDVD_PLUS_R);
    EXPECT_EQ(medium.ExtendedMediumType, emtDVD);
    EXPECT_EQ(medium.MediumFreeSize, 4.0e9);
    // From here the fake answers this call with 23, which the wrapper has to turn into false and
    // keep as its last error.
    SetResult("GetMediumInformation", 23);
    EXPECT_FALSE(m_sdk->GetMediumInformation(0));
    EXPECT_EQ(m_sdk->LastError(), 23);
}

TEST_F(FakeEngineTest, BurningOptionsOverlayTheEnginesRecord)
{
    Activate();
    m_sdk->Options().SetVolumeLabel(SdkString(200, u'L'));
    // The engine's write method (1), its cache size and its reserved byte
    // (90) survive a default write method and cache size; the label is cut
    // to 127 characters.
    EXPECT_EQ(Last(Calls(), "SetOptions"), "SetOptions(127,1,1,1,0,90,8388608)");
    // Only the second field changes, from 1 to 0; the label length and the rest are sent again
    // unchanged, since each setter passes on the whole record.
    m_sdk->Options().SetWriteMethod(wmTAO);
    EXPECT_EQ(Last(Calls(), "SetOptions"), "SetOptions(127,0,1,1,0,90,8388608)");
    // 64 << 20 is 67108864, which replaces the engine's own 8388608 in the last field.
    m_sdk->Options().SetCacheSize(64 << 20);
    EXPECT_EQ(Last(Calls(), "SetOptions"), "SetOptions(127,0,1,1,0,90,67108864)");
}

TEST_F(FakeEngineTest, IsoAndUdfFieldsInTheEnginesCodes)
{
    Activate();
    // The 40 characters given arrive as 30, so an identifier that is too long is cut, not refused.
    m_sdk->ISOInfo().SetIdentifierText(TISOInfo::SystemIdentifier, SdkString(40, u'S'));
    m_sdk->ISOInfo().SetLevel(ilLevelRomeo);
    // The fraction .75 is 18 hours, and the year is passed counted from 1900: 2023 becomes 123.
    m_sdk->ISOInfo().SetDate(TISOInfo::CreationDateTime, 45000.75); // 15 March 2023, 18:00
    EXPECT_EQ(Last(Calls(), "SetISOInfoEx"), "SetISOInfoEx(" + std::string(30, 'S') + ",4,123,3,15,18)");
    // 513 is 0x0201, the version with one byte for each part; the switch for file streams arrives
    // as 255, not 1.
    m_sdk->UDFOptions().SetVersion(uv201);
    m_sdk->UDFOptions().SetWriteFileStreams(true);
    EXPECT_EQ(Last(Calls(), "SetUDFOptions"), "SetUDFOptions(513,0,255)");
}

TEST_F(FakeEngineTest, CompilationRecords)
{
    Activate();
    // ftAll alone fills the mask to 127, so ftHidden adds nothing to it. In the next call hidden
    // (2) and archive (32) add up to 34.
    EXPECT_TRUE(m_sdk->AddDir(u"/src/Data", u"\\", u"*.*", TFileAttributes{ftHidden, ftAll}, true, spParentDirOnly));
    EXPECT_TRUE(
        m_sdk->AddDir(u"/src/Data", u"\\", u"*.*", TFileAttributes{ftHidden, ftArchive}, false, spDontSavePath));
    EXPECT_TRUE(m_sdk->AddFile(u"/src/a.txt", u"\\Docs", u"", false, spDontSavePath));
    const std::vector<std::string> calls = Calls();
    // Stops here on a wrong count, because the lines below index into the vector.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "AddDir(/src/Data,\\,*.*,127,1,2)");
    EXPECT_EQ(calls[1], "AddDir(/src/Data,\\,*.*,34,0,0)");
    EXPECT_EQ(calls[2], "AddFile(/src/a.txt,\\Docs,,0)");
}

TEST_F(FakeEngineTest, ImageJobFlagsFollowTheReadModes)
{
    Activate();
    // The raw mode alone (what every tool passes) creates the image and
    // nothing more; only a later mode adds the verification pass.
    const struct {
        // The expected flags are a sum: ffISO gives 1 and ffBin gives 2, so both together give 3,
        // while ffWave adds nothing.
        TImageTypes modes;
        const char* flags;
    } cases[] = {
        {TImageTypes{ffISO}, "1"},
        {TImageTypes{ffISO, ffBin}, "3"},
        {TImageTypes{ffBin}, "2"},
        {TImageTypes{ffWave}, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(m_sdk->CreateImage(u"/tmp/disc.iso", u"", ffISO, c.modes, 8, false)) << m_sdk->LastError();
        EXPECT_EQ(Last(Calls(), "CreateImage"), std::string("CreateImage(/tmp/disc.iso,1,8,") + c.flags + ")");
    }
}

} // namespace
