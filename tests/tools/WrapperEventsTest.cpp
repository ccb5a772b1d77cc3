// Engine events: delivered on the owner thread while it waits, dropped
// without a handler, and never able to hold up the engine's shutdown.
#include <thread>

#include "tests/tools/FakeEngineKit.h"
#include "tools/framework/forms/EngineFailure.h"

using namespace Quorvex;

namespace {

// Counts what would have been sent to the owner thread.
class CountingDispatcher : public IEventDispatcher {
public:
    bool Send(const std::function<void()>& call) override
    {
        ++sent;
        call();
        return true;
    }
    void Close() override {}
    void RunWhilePumping(const std::function<void()>& work) override { work(); }
    int sent = 0;
};

TEST(OwnerThreadDispatcherTest, RunsSentCallsOnTheOwnerWhileItPumps)
{
    OwnerThreadDispatcher dispatcher;
    std::thread::id ranOn;
    bool direct = false;
    dispatcher.Send([&] { direct = true; }); // from the owner: at once
    EXPECT_TRUE(direct);
    dispatcher.RunWhilePumping([&] { dispatcher.Send([&] { ranOn = std::this_thread::get_id(); }); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(OwnerThreadDispatcherTest, CloseReleasesAWaitingSender)
{
    OwnerThreadDispatcher dispatcher;
    bool ran = false;
    bool sent = true;
    std::thread sender([&] { sent = dispatcher.Send([&] { ran = true; }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    dispatcher.Close();
    sender.join();
    EXPECT_FALSE(sent);
    EXPECT_FALSE(ran);
}

TEST_F(FakeEngineTest, MarshalledEventsRunOnTheOwnerThread)
{
    auto dispatcher = std::make_shared<OwnerThreadDispatcher>();
    m_sdk = std::make_unique<TQuorvexSDK>(dispatcher);
    m_sdk->SetDLLName(FAKE_KESTROM);
    Activate();
    std::thread::id handlerThread;
    SdkString error = u"unset";
    m_sdk->Events().OnBurnDone.Set([&](TQuorvexSDK&, const SdkString& text) {
        handlerThread = std::this_thread::get_id();
        error = text;
    });
    // A successful burn reports no error text (null from the engine).
    dispatcher->RunWhilePumping([&] { Fire("BurnDone"); });
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
    EXPECT_TRUE(error.empty());
    dispatcher->RunWhilePumping([&] { Fire("BurnDone", u"Write error"); });
    EXPECT_EQ(error, u"Write error");
}

TEST_F(FakeEngineTest, InfoTextPassesUpToTheChosenLevel)
{
    auto counting = std::make_shared<CountingDispatcher>();
    m_sdk = std::make_unique<TQuorvexSDK>(counting);
    m_sdk->SetDLLName(FAKE_KESTROM);
    Activate();
    Fire("InfoText", u"no handler", 0);
    EXPECT_EQ(counting->sent, 0); // no handler, no message

    std::vector<SdkString> seen;
    m_sdk->Events().OnInfoText.Set([&](TQuorvexSDK&, const SdkString& text, TInfoTextLevel) { seen.push_back(text); });
    struct Case {
        TInfoTextLevel limit;
        int level;
        bool delivered;
    } cases[] = {
        {ilInfo, 0, true}, {ilInfo, 1, false}, {ilLowDebug, 2, false}, {ilMediumDebug, 2, true}, {ilHighDebug, 2, true},
    };
    for (const Case& c : cases) {
        seen.clear();
        m_sdk->SetInfoTextLevel(c.limit);
        Fire("InfoText", u"text", c.level);
        EXPECT_EQ(seen.size(), c.delivered ? 1u : 0u) << int(c.limit) << " " << c.level;
    }
}

// What the engine says about a failure reaches its description once, with
// no OnInfoText handler: the last text of level 0 since the run began.
TEST_F(FakeEngineTest, TheEnginesTextAboutAFailureGoesIntoItsDescriptionOnce)
{
    Activate();
    SetResult("AddFile", 15);
    const auto addFails = [this] {
        EXPECT_FALSE(m_sdk->AddFile(u"/m/x.wav", u"\\", u"x.wav", false, spDontSavePath));
        return EngineFailureText(*m_sdk, "Cannot add track", "/m/x.wav");
    };
    Fire("InfoText", u"an earlier run's text", 0);
    m_sdk->ClearAll();
    Fire("InfoText", u"\"/m/x.wav\": it is not a regular file", 0);
    Fire("InfoText", u"debug chatter", 1);
    const std::string first = addFails();
    EXPECT_NE(first.find(" (\"/m/x.wav\": it is not a regular file) (error 15)"), std::string::npos) << first;
    const std::string second = addFails();
    EXPECT_EQ(second.find("regular file"), std::string::npos) << second;
    EXPECT_EQ(second.find("earlier run"), std::string::npos) << second;
}

TEST_F(FakeEngineTest, RawDataWithoutHandlerKeepsTheEnginesCount)
{
    Activate();
    // The fake reports answer * 1000 + bytes read back.
    EXPECT_EQ(Fire("RAWData", nullptr, 42), 42);
    auto& dispatcher = static_cast<OwnerThreadDispatcher&>(m_sdk->Dispatcher());
    m_sdk->Events().OnRawData.Set(
        [](TQuorvexSDK&, std::int32_t lba, void*, std::int32_t, std::int32_t& read, std::int32_t& returnCode) {
            EXPECT_EQ(read, 42);
            read = lba * 2;
            returnCode = 3;
        });
    std::int32_t answer = 0;
    dispatcher.RunWhilePumping([&] { answer = Fire("RAWData", nullptr, 42); });
    EXPECT_EQ(answer, 3014);
}

TEST_F(FakeEngineTest, DirectAndConvertedEvents)
{
    Activate();
    // Adding events run on the engine's calling thread, not the owner's.
    std::thread::id addThread;
    SdkString joliet;
    m_sdk->Events().OnAddFile.Set(
        [&](TQuorvexSDK&, const SdkString&, const SdkString& j, const SdkString&, const SdkString&, double, double) {
            addThread = std::this_thread::get_id();
            joliet = j;
        });
    Fire("AddFile", u"/src/a.txt");
    EXPECT_NE(addThread, std::this_thread::get_id());
    EXPECT_EQ(joliet, u"J");

    auto& dispatcher = static_cast<OwnerThreadDispatcher&>(m_sdk->Dispatcher());
    std::vector<bool> useable;
    m_sdk->Events().OnVideoScanDone.Set(
        [&](TQuorvexSDK&, const SdkString&, const SdkString& error, std::int32_t, const TVideoFormat& format) {
            EXPECT_TRUE(error.empty());
            EXPECT_EQ(format.Width, 720);
            useable.push_back(format.Useable);
        });
    dispatcher.RunWhilePumping([&] {
        Fire("VideoScanDone", u"a.mpg", 0);
        Fire("VideoScanDone", u"b.mpg", 1);
    });
    EXPECT_EQ(useable, (std::vector<bool>{true, false}));
}

TEST_F(FakeEngineTest, ShutdownDoesNotWaitForAnUnansweredEvent)
{
    Activate();
    m_sdk->Events().OnProcess.Set([](TQuorvexSDK&, float, float, float, double, double) {});
    // The engine's thread blocks in the event until someone answers it;
    // the engine's shutdown waits for that thread.
    FireDetached("Process", nullptr, 50);
    m_sdk->SetActive(false);
    EXPECT_FALSE(m_sdk->Active());
    // And with the wrapper going away while an event waits.
    Activate();
    FireDetached("Process", nullptr, 60);
    m_sdk.reset();
}

} // namespace
