// Engine events onto a Qt program's GUI thread: calls from other threads
// wait for the GUI thread's event loop, calls from it run at once, and a
// closed dispatcher lets every waiting sender go.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/tools/FakeEngineKit.h"
#include "tools/framework/qt/QtEventDispatcher.h"
#include "tools/framework/qt/QtHandOff.h"

using namespace Quorvex;

namespace {

QCoreApplication& Application()
{
    static int argc = 1;
    static char name[] = "korvane-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

} // namespace

TEST(QtEventDispatcherTest, CallsFromOtherThreadsRunOnTheGuiThreadAndTheirSendersWait)
{
    Application();
    QtEventDispatcher dispatcher;
    const QThread* gui = QThread::currentThread();
    std::atomic<int> ranOnGui{0};
    bool senderSawTheCall = false;

    dispatcher.RunWhilePumping([&] {
        int value = 0;
        EXPECT_TRUE(dispatcher.Send([&] {
            if (QThread::currentThread() == gui)
                ++ranOnGui;
            value = 42;
        }));
        senderSawTheCall = value == 42;
    });
    EXPECT_EQ(ranOnGui, 1);
    EXPECT_TRUE(senderSawTheCall) << "Send returned before the call had run";

    bool direct = false;
    EXPECT_TRUE(dispatcher.Send([&] { direct = true; })) << "the GUI thread's own call";
    EXPECT_TRUE(direct);
}

TEST(QtEventDispatcherTest, CloseReleasesWaitingSendersAndRefusesLaterCalls)
{
    Application();
    QtEventDispatcher dispatcher;
    std::atomic<bool> ran{false};
    std::atomic<int> result{-1};
    // Nobody pumps the GUI thread's loop, so the call stays queued until Close.
    std::thread sender([&] { result = dispatcher.Send([&] { ran = true; }) ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(result, -1) << "the sender waits for the GUI thread";
    dispatcher.Close();
    sender.join();
    EXPECT_EQ(result, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran) << "a dropped call must never run later";
    EXPECT_FALSE(dispatcher.Send([] {}));
}

// The GUI thread is kept busy instead of sleeping in its loop, as a window
// is while it verifies a disc: nothing but the hand-off itself orders what
// the senders wrote before the calls that read it (a race detector checks).
TEST(QtHandOffTest, CallsRunOnTheOwnerThreadInOrderAndSeeWhatTheirSenderWrote)
{
    Application();
    QtHandOff handOff;
    const QThread* owner = QThread::currentThread();
    constexpr int kCalls = 50;
    std::vector<int> written(kCalls, 0);
    std::vector<int> seen;
    bool allOnOwner = true;
    std::atomic<bool> sent{false};

    std::thread sender([&] {
        for (int i = 0; i < kCalls; ++i) {
            written[i] = i + 1;
            handOff.Post([&, i] {
                allOnOwner = allOnOwner && QThread::currentThread() == owner;
                seen.push_back(written[i]);
            });
        }
        sent = true;
    });
    while (!sent || static_cast<int>(seen.size()) < kCalls)
        QCoreApplication::processEvents();
    sender.join();

    std::vector<int> expected(kCalls);
    for (int i = 0; i < kCalls; ++i)
        expected[i] = i + 1;
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(allOnOwner);
}

class WrapperOnQtTest : public FakeEngineTest {};

TEST_F(WrapperOnQtTest, EngineEventsReachHandlersOnTheGuiThread)
{
    Application();
    auto dispatcher = std::make_shared<QtEventDispatcher>();
    m_sdk = std::make_unique<TQuorvexSDK>(dispatcher);
    m_sdk->SetDLLName(FAKE_KESTROM);
    Activate();
    const QThread* gui = QThread::currentThread();
    SdkString error;
    bool onGui = false;
    m_sdk->Events().OnBurnDone.Set([&](TQuorvexSDK&, const SdkString& text) {
        error = text;
        onGui = QThread::currentThread() == gui;
    });
    dispatcher->RunWhilePumping([&] { Fire("BurnDone", u"No medium"); });
    EXPECT_EQ(error, u"No medium");
    EXPECT_TRUE(onGui);
    m_sdk.reset(); // deactivates while the dispatcher still exists
}
