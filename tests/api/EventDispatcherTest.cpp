#include "engine/api/EventDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/support/EngineErrors.h"

using RavIZA::EventDispatcher;
using Event = EventDispatcher::Event;

namespace {

// What the host saw, in order.
struct Host {
    std::vector<std::string> events;
    std::vector<float> percents;
    EventDispatcher* dispatcher = nullptr;
};

std::string Narrow(const char16_t* text)
{
    return text ? KString(text).Utf8Str() : "<null>";
}

template <class Fn>
EventDispatcher::AnyCallback Any(Fn fn)
{
    return reinterpret_cast<EventDispatcher::AnyCallback>(fn);
}

void OnProcess(float percent, float, float, double, double, void* user)
{
    static_cast<Host*>(user)->percents.push_back(percent);
}

void OnBurnDone(const char16_t* text, void* user)
{
    static_cast<Host*>(user)->events.push_back("burn:" + Narrow(text));
}

void OnEraseDone(const char16_t* text, void* user)
{
    static_cast<Host*>(user)->events.push_back("erase:" + Narrow(text));
}

void OnInfoText(const char16_t* text, int32_t level, void* user)
{
    static_cast<Host*>(user)->events.push_back("info:" + Narrow(text) + ":" + std::to_string(level));
}

// Queues a follow-up event from inside a delivery.
void OnJobDoneQueueMore(void* user)
{
    auto* host = static_cast<Host*>(user);
    host->events.push_back("job");
    host->dispatcher->OnInfoText(u"after job", 2);
}

void OnVideoScanner(float percent, const char16_t*, void* user)
{
    static_cast<Host*>(user)->percents.push_back(percent);
}

void OnVideoScanDone(const char16_t* name, const char16_t* error, int32_t code, VideoFormat format, void* user)
{
    static_cast<Host*>(user)->events.push_back("scan:" + Narrow(name) + ":" + Narrow(error) + ":" +
                                               std::to_string(code) + ":" + std::to_string(format.Width));
}

class EventDispatcherTest : public ::testing::Test {
protected:
    EventDispatcherTest() { host.dispatcher = &events; }
    EventDispatcher events;
    Host host;
};

} // namespace

TEST_F(EventDispatcherTest, ProgressIsClampedAndCoalescedPerTick)
{
    events.SetProgress(0.5f, 0, 0, 1, 2);  // no callback yet: nothing stored
    events.DeliverPending();
    events.Register(Event::Process, Any(OnProcess), &host);
    events.DeliverPending();
    EXPECT_TRUE(host.percents.empty());

    events.SetProgress(1.5f, 0, 0, 1, 2);
    events.SetProgress(1.5f, 0, 0, 1, 2);
    events.DeliverPending();
    events.SetProgress(-0.2f, 0, 0, 1, 2);
    events.DeliverPending();
    events.SetProgress(-0.2f, 0, 0, 1, 2);  // unchanged: no new report
    events.DeliverPending();
    EXPECT_EQ(host.percents, (std::vector<float>{100.0f, 0.0f}));
}

TEST_F(EventDispatcherTest, VideoScannerProgressMovesInSteps)
{
    events.Register(Event::VideoScanner, Any(OnVideoScanner), &host);
    for (float done : {0.10f, 0.105f, 0.111f}) {
        events.OnVideoScanProgress(done, u"a.mpg");
        events.DeliverPending();
    }
    ASSERT_EQ(host.percents.size(), 2u);
    EXPECT_FLOAT_EQ(host.percents[1], 11.1f);
}

TEST_F(EventDispatcherTest, QueuedEventsArriveInOrderWithEmptyTextsAsNull)
{
    events.Register(Event::BurnDone, Any(OnBurnDone), &host);
    events.Register(Event::EraseDone, Any(OnEraseDone), &host);
    events.Register(Event::InfoText, Any(OnInfoText), &host);
    events.Register(Event::JobDone, Any(OnJobDoneQueueMore), &host);

    events.OnBurnDone(u"");
    events.OnEraseDone(u"Medium error");
    events.OnInfoText(u"level three", 3);
    events.OnJobDone();
    EXPECT_TRUE(host.events.empty());  // nothing before the event thread's pass
    events.DeliverPending();
    EXPECT_EQ(host.events, (std::vector<std::string>{"burn:<null>", "erase:Medium error", "info:level three:3",
                                                     "job", "info:after job:2"}));
}

TEST_F(EventDispatcherTest, EventsWithoutCallbackAreDroppedAndResetClearsEverything)
{
    events.OnBurnDone(u"lost");
    events.DeliverPending();
    events.Register(Event::BurnDone, Any(OnBurnDone), &host);
    events.DeliverPending();
    EXPECT_TRUE(host.events.empty());

    void* user = nullptr;
    EXPECT_EQ(events.Registered(Event::BurnDone, &user), Any(OnBurnDone));
    EXPECT_EQ(user, &host);
    events.ResetCallbacks();
    EXPECT_EQ(events.Registered(Event::BurnDone, &user), nullptr);
    EXPECT_EQ(user, nullptr);
}

TEST_F(EventDispatcherTest, VideoScanDoneCarriesTheTextOfItsCodeAndTheFormat)
{
    events.Register(Event::VideoScanDone, Any(OnVideoScanDone), &host);
    VideoFormat format{};
    format.Width = 352;
    events.OnVideoScanDone(u"b.mpg", ErrNoMedium, format);
    events.DeliverPending();
    EXPECT_EQ(host.events, (std::vector<std::string>{"scan:b.mpg:No medium:23:352"}));
}
