// Project recreation and the assignment rules of the option objects.
#include "tests/tools/FakeEngineKit.h"

using namespace Quorvex;

namespace {

int CountCalls(const std::vector<std::string>& calls, const std::string& call)
{
    int n = 0;
    for (const std::string& c : calls)
        n += c == call;
    return n;
}

TEST_F(FakeEngineTest, ProjectTypeAndSessionRecreateTheProject)
{
    Activate();
    m_sdk->SetProjectType(ptUDFDVD);
    EXPECT_EQ(CountCalls(Calls(), "CreateProject(6,-1)"), 1);
    m_sdk->SetProjectType(ptUDFDVD); // unchanged: nothing happens
    EXPECT_EQ(CountCalls(Calls(), "CreateProject(6,-1)"), 1);
    m_sdk->SetSessionToContinue(-1); // the same session again still recreates
    EXPECT_EQ(CountCalls(Calls(), "CreateProject(6,-1)"), 2);

    // A project the engine refuses leaves no project and the engine's code.
    SetResult("CreateProject", 23);
    m_sdk->SetSessionToContinue(2);
    EXPECT_EQ(m_sdk->ProjectType(), ptNone);
    EXPECT_EQ(m_sdk->LastError(), 23);
    EXPECT_GT(CountCalls(Calls(), "DeleteProject()"), 0);
}

TEST(OptionObjectsTest, DefaultsAndAssignment)
{
    TQuorvexSDK a, b;
    EXPECT_EQ(a.Options().WriteMethod(), wmDefault);
    EXPECT_EQ(a.Options().Switches(),
              (TBurningOptionSwitches{osJolietFileSystem, osUnderrunProtection, osEjectAfterBurn}));
    EXPECT_EQ(a.BootInfo().LoadSegment(), 0x7C0);
    EXPECT_EQ(a.BootInfo().Emulation(), be144MB);
    EXPECT_TRUE(a.ReadErrorCorrectionParams().ErrorCorrection);
    EXPECT_EQ(a.ReadErrorCorrectionParams().HardwareRetryCount, 5);

    // ISO information copies the eight identifiers only.
    b.ISOInfo().SetIdentifierText(TISOInfo::SystemIdentifier, u"LINUX");
    b.ISOInfo().SetLevel(ilLevelRomeo);
    b.ISOInfo().SetFlag(TISOInfo::AddSuffix, true);
    a.ISOInfo().Assign(b.ISOInfo());
    EXPECT_EQ(a.ISOInfo().GetIdentifier(TISOInfo::SystemIdentifier), u"LINUX");
    EXPECT_EQ(a.ISOInfo().Level(), ilLevel1);
    EXPECT_FALSE(a.ISOInfo().GetFlag(TISOInfo::AddSuffix));
    EXPECT_EQ(a.ISOInfo().Owner(), &b); // takes the source's owner

    // UDF options copy three fields and leave the AVCHD flag.
    b.UDFOptions().SetVersion(uv250);
    b.UDFOptions().SetIsAvchdDisc(true);
    a.UDFOptions().Assign(b.UDFOptions());
    EXPECT_EQ(a.UDFOptions().Version(), uv250);
    EXPECT_FALSE(a.UDFOptions().IsAvchdDisc());

    // Compression settings keep their own owner.
    b.CompressEncryptInfo().SetPassword(u"secret");
    a.CompressEncryptInfo().Assign(b.CompressEncryptInfo());
    EXPECT_EQ(a.CompressEncryptInfo().Password(), u"secret");
    EXPECT_EQ(a.CompressEncryptInfo().Owner(), &a);
}

TEST(OptionObjectsTest, EngineCodesOfEnumerations)
{
    const std::int32_t codes[] = {0x102, 0x150, 0x200, 0x201, 0x250, 0x260};
    for (int v = uv102; v <= uv260; ++v)
        EXPECT_EQ(UDFVersionCode(static_cast<TUDFVersion>(v)), codes[v]);
    EXPECT_EQ(AttributesToEngine(TFileAttributes{ftReadOnly, ftDirectory, ftAdvancedHidden}), 0x51);
    EXPECT_EQ(AttributesToEngine(TFileAttributes{ftAll}), 0); // no bit of its own
}

} // namespace
