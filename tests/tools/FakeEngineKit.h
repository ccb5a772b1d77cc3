// The wrapper over the test-only engine library, with the fake's control
// functions at hand.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fakeengine/FakeEngineControl.h"
#include "tools/framework/QuorvexSDK.h"

// The last call of that name in a call log, empty when none.
inline std::string Last(const std::vector<std::string>& calls, const std::string& name)
{
    // The newest match wins because the walk starts at the end. The name is compared together with
    // its opening bracket, so "AudioFile" does not match "AudioFileStop()".
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->rfind(name + "(", 0) == 0)
            return *it;
    return {};
}

// Gives each test a wrapper bound to the fake engine. Tests drive the fake through its control
// functions, act through m_sdk and compare the text of Calls().
class FakeEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Held open here too, so the fake's state outlives each activation.
        m_module = dlopen(FAKE_KESTROM, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_module, nullptr) << dlerror();
        m_reset = Symbol<FakeEngine_Reset_t>("FakeEngine_Reset");
        m_setResult = Symbol<FakeEngine_SetResult_t>("FakeEngine_SetResult");
        m_callLog = Symbol<FakeEngine_CallLog_t>("FakeEngine_CallLog");
        m_setDevices = Symbol<FakeEngine_SetDevices_t>("FakeEngine_SetDevices");
        m_fire = Symbol<FakeEngine_Fire_t>("FakeEngine_Fire");
        m_fireDetached = Symbol<FakeEngine_FireDetached_t>("FakeEngine_FireDetached");
        m_reset();
        // Made after the reset, so nothing the wrapper does is wiped by it.
        m_sdk = std::make_unique<Quorvex::TQuorvexSDK>();
        m_sdk->SetDLLName(FAKE_KESTROM);
    }

    void TearDown() override
    {
        // The wrapper goes first, while this fixture's handle still keeps the library loaded.
        // TearDown also runs when SetUp stopped at its assertion, hence the null check on the
        // handle.
        m_sdk.reset();
        if (m_module)
            dlclose(m_module);
    }

    void Activate()
    {
        m_sdk->SetActive(true);
        ASSERT_TRUE(m_sdk->Active()) << m_sdk->LastError();
        // Drops the calls of the activation itself, so tests list only what they cause.
        ClearLog();
    }

    // Nothing is erased: the current length of the log becomes the start for Calls(). The log may
    // only grow after this, since substr throws when m_seen lies past the end.
    void ClearLog() { m_seen = std::string(m_callLog()).size(); }

    // The calls since the last ClearLog.
    std::vector<std::string> Calls() const
    {
        std::istringstream lines(std::string(m_callLog()).substr(m_seen));
        std::vector<std::string> calls;
        for (std::string line; std::getline(lines, line);)
            calls.push_back(line);
        return calls;
    }

    void SetResult(const char* name, std::int32_t code) { m_setResult(name, code); }
    void SetDevices(const char* names, const char* burnDevice) { m_setDevices(names, burnDevice); }
    std::int32_t Fire(const char* event, const char16_t* text = nullptr, std::int32_t number = 0)
    {
        return m_fire(event, text, number);
    }
    void FireDetached(const char* event, const char16_t* text = nullptr, std::int32_t number = 0)
    {
        m_fireDetached(event, text, number);
    }

    // Open to the tests, which may replace it, for example with one built on another dispatcher.
    std::unique_ptr<Quorvex::TQuorvexSDK> m_sdk;

private:
    template <class T>
    T Symbol(const char* name)
    {
        return reinterpret_cast<T>(dlsym(m_module, name));
    }

    void* m_module = nullptr;
    FakeEngine_Reset_t m_reset = nullptr;
    FakeEngine_SetResult_t m_setResult = nullptr;
    FakeEngine_CallLog_t m_callLog = nullptr;
    FakeEngine_SetDevices_t m_setDevices = nullptr;
    FakeEngine_Fire_t m_fire = nullptr;
    FakeEngine_FireDetached_t m_fireDetached = nullptr;
    std::size_t m_seen = 0;
};
