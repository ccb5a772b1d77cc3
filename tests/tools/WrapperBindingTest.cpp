// Loading the engine library by name, activation, and the error model.
#include <dlfcn.h>

#include "tests/tools/FakeEngineKit.h"

using namespace Quorvex;

namespace {

std::string Narrow(const SdkString& text)
{
    return std::string(text.begin(), text.end());
}

TEST_F(FakeEngineTest, ActivationRunsItsStepsInOrder)
{
    sdk->SetTempPath(u"/tmp/k");
    sdk->SetActive(true);
    ASSERT_TRUE(sdk->Active());
    EXPECT_EQ(sdk->LastError(), 0);
    const std::vector<std::string> calls = Calls();
    ASSERT_GE(calls.size(), 26u);
    EXPECT_EQ(calls[0], "Initialize(0,0)");
    EXPECT_EQ(calls[1], "SetTmpPath(/tmp/k)");
    EXPECT_EQ(calls[2], "EnableImageDevice(0)");
    // The notification stays on unless the wrapper lets the engine switch it off.
    EXPECT_EQ(calls[3], "EnableMCNDisabling(1)");
    EXPECT_EQ(calls[4], "SetInfoTextEventCallback(3)");
    EXPECT_EQ(calls[23], "SetCompareFilesForArrangementEventCallback()");
    EXPECT_EQ(calls[24], "GetBurnDevice(26)");
    EXPECT_EQ(calls[25], "DeleteProject()");   // no project type yet

    sdk->SetActive(false);
    EXPECT_FALSE(sdk->Active());
    EXPECT_EQ(Calls().back(), "DeInitialize()");
}

TEST_F(FakeEngineTest, LibraryFailuresLeaveTheWrapperInactive)
{
    struct Case {
        const char* library;
        std::int32_t code;
        const char* text;
    } cases[] = {
        {"/nonexistent/libKestrom.so", 4097, "SDK DLL file not found"},
        {FAKE_KESTROM_INCOMPLETE, 4098, "Structure error in SDK DLL: functions not found"},
    };
    for (const Case& c : cases) {
        sdk->SetDLLName(c.library);
        sdk->SetActive(true);
        EXPECT_FALSE(sdk->Active()) << c.library;
        EXPECT_EQ(sdk->LastError(), c.code);
        EXPECT_EQ(Narrow(sdk->LastErrorText()), c.text);
    }
    // The library that lacked an export was unloaded again.
    EXPECT_EQ(dlopen(FAKE_KESTROM_INCOMPLETE, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(FakeEngineTest, EngineRefusingToStartIsAFailedActivation)
{
    SetResult("Initialize", 1);
    sdk->SetActive(true);
    EXPECT_FALSE(sdk->Active());
    EXPECT_EQ(sdk->LastError(), 1);
    // A later activation may succeed: the one-instance flag was not taken.
    SetResult("Initialize", 0);
    sdk->SetActive(true);
    EXPECT_TRUE(sdk->Active());
}

TEST_F(FakeEngineTest, OnlyOneActiveInstancePerProcess)
{
    Activate();
    TQuorvexSDK second;
    second.SetDLLName(FAKE_KESTROM);
    try {
        second.SetActive(true);
        FAIL() << "second activation did not raise";
    } catch (const EQuorvexSDK& error) {
        EXPECT_STREQ(error.what(), "Only one instance of internal module can be active at a time");
    }
    EXPECT_FALSE(second.Active());
    EXPECT_TRUE(sdk->Active());
}

TEST_F(FakeEngineTest, EngineCallWhileInactiveRaisesAndKeeps4096)
{
    try {
        sdk->Prepare();
        FAIL() << "no exception";
    } catch (const EQuorvexSDK& error) {
        EXPECT_STREQ(error.what(), "internal module must be active for this function");
    }
    EXPECT_EQ(sdk->LastError(), 4096);
    EXPECT_EQ(Narrow(sdk->LastErrorText()), "SDK DLL is not initialized");
}

TEST_F(FakeEngineTest, LastErrorTextAsksTheEngineOnlyWhileActive)
{
    EXPECT_TRUE(sdk->LastErrorText().empty());
    Activate();
    EXPECT_EQ(Narrow(sdk->LastErrorText()), "text of 0");
    SetResult("Prepare", 145);
    EXPECT_FALSE(sdk->Prepare());
    EXPECT_EQ(sdk->LastError(), 145);
    EXPECT_EQ(Narrow(sdk->LastErrorText()), "text of 145");
    SetResult("GetText", 25);
    EXPECT_TRUE(sdk->LastErrorText().empty());
}

TEST_F(FakeEngineTest, SettingsPushedWhileActive)
{
    // Language without a language file is only stored.
    sdk->SetLanguage(u"Deutsch");
    Activate();
    EXPECT_TRUE(Calls().empty());

    // A folder the engine refuses keeps the previous one.
    SetResult("SetTmpPath", 7);
    sdk->SetTempPath(u"/refused");
    EXPECT_EQ(sdk->LastError(), 7);
    EXPECT_TRUE(sdk->TempPath().empty());

    sdk->SetLanguageFile(u"de.lng");
    sdk->SetMediaChangeNotification(true);
    const std::vector<std::string> expected = {"SetTmpPath(/refused)", "SetLanguage(Deutsch,de.lng)",
                                               "EnableMCNDisabling(0)"};
    EXPECT_EQ(Calls(), expected);
}

} // namespace
