// Loading the engine library by name, activation, and the error model.
#include <dlfcn.h>

#include "tests/tools/FakeEngineKit.h"

using namespace Quorvex;

namespace {

// Copies each UTF-16 unit into one char, so just ASCII text comes through unchanged. That is
// enough for the English error texts compared here; a path or name with other characters would be
// cut to garbage.
std::string Narrow(const SdkString& text)
{
    return std::string(text.begin(), text.end());
}

// Calls are checked by position in the fake engine's log, so a step added to or removed from
// activation shifts the later indexes and this test has to move with it. Calls 5 to 22 are not
// compared.
TEST_F(FakeEngineTest, ActivationRunsItsStepsInOrder)
{
    // Set while the wrapper is still inactive, the folder is stored and reaches the engine as call
    // 1, right after Initialize.
    m_sdk->SetTempPath(u"/tmp/k");
    m_sdk->SetActive(true);
    ASSERT_TRUE(m_sdk->Active());
    EXPECT_EQ(m_sdk->LastError(), 0);
    const std::vector<std::string> calls = Calls();
    ASSERT_GE(calls.size(), 25u);
    EXPECT_EQ(calls[0], "Initialize(0,0)");
    EXPECT_EQ(calls[1], "SetTmpPath(/tmp/k)");
    EXPECT_EQ(calls[2], "EnableImageDevice(0)");
    // The notification stays on unless the wrapper lets the engine switch it off.
    EXPECT_EQ(calls[3], "EnableMCNDisabling(1)");
    EXPECT_EQ(calls[4], "SetInfoTextEventCallback(3)");
    // Without a handler the file-order callback stays unset: the engine
    // then keeps its own order without asking the host.
    EXPECT_EQ(calls[23], "SetCompareFilesForArrangementEventCallback(none)");
    EXPECT_EQ(calls[24], "GetBurnDevice(26)");
    EXPECT_EQ(calls[25], "DeleteProject()"); // no project type yet

    m_sdk->SetActive(false);
    EXPECT_FALSE(m_sdk->Active());
    EXPECT_EQ(Calls().back(), "DeInitialize()");
}

TEST_F(FakeEngineTest, FileOrderCallbackFollowsTheHandler)
{
    // The handler is in place before activation, so the registration at index 23 reads "set" where
    // the previous test sees "none".
    m_sdk->Events().OnCompareFilesForArrangement.Set(
        [](TQuorvexSDK&, const FileEntryRecord*, const FileEntryRecord*, bool& first) { first = true; });
    m_sdk->SetActive(true);
    EXPECT_EQ(Calls()[23], "SetCompareFilesForArrangementEventCallback(set)");
    // While active, changing the handler registers or clears the engine's callback at once, and a
    // null handler counts as none.
    m_sdk->Events().OnCompareFilesForArrangement.Set(nullptr);
    EXPECT_EQ(Calls().back(), "SetCompareFilesForArrangementEventCallback(none)");
    m_sdk->Events().OnCompareFilesForArrangement.Set(
        [](TQuorvexSDK&, const FileEntryRecord*, const FileEntryRecord*, bool&) {});
    EXPECT_EQ(Calls().back(), "SetCompareFilesForArrangementEventCallback(set)");
    m_sdk->SetActive(false);
}

// Neither failure raises; the caller learns of it from Active() and LastError(). The same object
// runs both cases, so a failed load must leave it ready for another library name. RTLD_NOLOAD at
// the end yields a handle just for a library still in memory, so null there proves the unload.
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
        m_sdk->SetDLLName(c.library);
        m_sdk->SetActive(true);
        EXPECT_FALSE(m_sdk->Active()) << c.library;
        EXPECT_EQ(m_sdk->LastError(), c.code);
        EXPECT_EQ(Narrow(m_sdk->LastErrorText()), c.text);
    }
    // The library that lacked an export was unloaded again.
    EXPECT_EQ(dlopen(FAKE_KESTROM_INCOMPLETE, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(FakeEngineTest, EngineRefusingToStartIsAFailedActivation)
{
    // The fake returns this value from Initialize, and the wrapper passes it on as LastError()
    // unchanged, without an exception.
    SetResult("Initialize", 1);
    m_sdk->SetActive(true);
    EXPECT_FALSE(m_sdk->Active());
    EXPECT_EQ(m_sdk->LastError(), 1);
    // A later activation may succeed: the one-instance flag was not taken.
    SetResult("Initialize", 0);
    m_sdk->SetActive(true);
    EXPECT_TRUE(m_sdk->Active());
}

TEST_F(FakeEngineTest, OnlyOneActiveInstancePerProcess)
{
    Activate();
    // Creating a second object is allowed; the limit is applied in SetActive(true), which raises
    // here instead of setting an error code.
    TQuorvexSDK second;
    second.SetDLLName(FAKE_KESTROM);
    try {
        second.SetActive(true);
        FAIL() << "second activation did not raise";
    } catch (const EQuorvexSDK& error) {
        EXPECT_STREQ(error.what(), "Only one instance of internal module can be active at a time");
    }
    EXPECT_FALSE(second.Active());
    EXPECT_TRUE(m_sdk->Active());
}

TEST_F(FakeEngineTest, EngineCallWhileInactiveRaisesAndKeeps4096)
{
    try {
        m_sdk->Prepare();
        FAIL() << "no exception";
    } catch (const EQuorvexSDK& error) {
        EXPECT_STREQ(error.what(), "internal module must be active for this function");
    }
    // The exception and the stored code are separate: after catching, a caller can still read 4096
    // and its own, different text.
    EXPECT_EQ(m_sdk->LastError(), 4096);
    EXPECT_EQ(Narrow(m_sdk->LastErrorText()), "SDK DLL is not initialized");
}

TEST_F(FakeEngineTest, LastErrorTextAsksTheEngineOnlyWhileActive)
{
    EXPECT_TRUE(m_sdk->LastErrorText().empty());
    Activate();
    // While active even code 0 is looked up in the engine, whose fake answers "text of" and the
    // number.
    EXPECT_EQ(Narrow(m_sdk->LastErrorText()), "text of 0");
    SetResult("Prepare", 145);
    EXPECT_FALSE(m_sdk->Prepare());
    EXPECT_EQ(m_sdk->LastError(), 145);
    EXPECT_EQ(Narrow(m_sdk->LastErrorText()), "text of 145");
    // When the text lookup itself fails, the result is empty, not the earlier "text of 145".
    SetResult("GetText", 25);
    EXPECT_TRUE(m_sdk->LastErrorText().empty());
}

TEST_F(FakeEngineTest, SettingsPushedWhileActive)
{
    // Language without a language file is only stored.
    m_sdk->SetLanguage(u"Deutsch");
    Activate();
    // Activation makes many calls, so an empty log means Activate() cleared it and the list below
    // starts from nothing.
    EXPECT_TRUE(Calls().empty());

    // A folder the engine refuses keeps the previous one.
    SetResult("SetTmpPath", 7);
    m_sdk->SetTempPath(u"/refused");
    EXPECT_EQ(m_sdk->LastError(), 7);
    EXPECT_TRUE(m_sdk->TempPath().empty());

    // The file name completes the pair: the stored "Deutsch" is sent together with it in one call.
    m_sdk->SetLanguageFile(u"de.lng");
    // The engine's switch is inverted: notification on is sent as disabling 0.
    m_sdk->SetMediaChangeNotification(true);
    const std::vector<std::string> expected = {"SetTmpPath(/refused)", "SetLanguage(Deutsch,de.lng)",
                                               "EnableMCNDisabling(0)"};
    EXPECT_EQ(Calls(), expected);
}

} // namespace
