/*
 * Checks how engine events reach the host's callbacks. Reports are only stored when made, and
 * callbacks run inside DeliverPending, which the tests call themselves in place of the event
 * thread, so the order is predictable. Each callback gets the fixture's Host as its user pointer
 * and records what it saw there. A callback must be registered before the report is made, or the
 * report is lost.
 */
#include "engine/api/EventDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/support/errors/EngineErrors.h"

using RavIZA::EventDispatcher;
using Event = EventDispatcher::Event;

namespace {

// What the host saw, in order.
struct Host {
    std::vector<std::string> events;
    std::vector<float> percents;
    // Lets a callback queue further events; the fixture sets it.
    EventDispatcher* dispatcher = nullptr;
};

// Writes a null pointer as a visible mark, so that a null text and an empty one can be told apart
// in the records.
std::string Narrow(const char16_t* text)
{
    return text ? KString(text).Utf8Str() : "<null>";
}

// Registration takes one general function pointer type, so the compiler cannot check that a
// callback fits its event. The signature must match exactly, because calling a function through a
// different type is undefined.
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
    // Runs while DeliverPending is still working through the queue.
    host->dispatcher->OnInfoText(u"after job", 2);
}

void OnVideoScanner(float percent, const char16_t*, void* user)
{
    static_cast<Host*>(user)->percents.push_back(percent);
}

void OnVideoScanDone(const char16_t* name, const char16_t* error, int32_t code, VideoFormat format, void* user)
{
    // Width stands for the whole format: finding it in the record shows that the structure was
    // passed along.
    static_cast<Host*>(user)->events.push_back("scan:" + Narrow(name) + ":" + Narrow(error) + ":" +
                                               std::to_string(code) + ":" + std::to_string(format.Width));
}

class EventDispatcherTest : public ::testing::Test {
protected:
    EventDispatcherTest() { m_host.dispatcher = &m_events; }
    EventDispatcher m_events;
    Host m_host;
};

} // namespace

TEST_F(EventDispatcherTest, ProgressIsClampedAndCoalescedPerTick)
{
    m_events.SetProgress(0.5f, 0, 0, 1, 2); // no callback yet: nothing stored
    m_events.DeliverPending();
    m_events.Register(Event::Process, Any(OnProcess), &m_host);
    m_events.DeliverPending();
    EXPECT_TRUE(m_host.percents.empty());

    // Progress is given as a fraction and delivered as a percentage: 1.5 is clamped to 1 and
    // arrives as 100. Two equal reports before one pass make a single callback.
    m_events.SetProgress(1.5f, 0, 0, 1, 2);
    m_events.SetProgress(1.5f, 0, 0, 1, 2);
    m_events.DeliverPending();
    m_events.SetProgress(-0.2f, 0, 0, 1, 2);
    m_events.DeliverPending();
    m_events.SetProgress(-0.2f, 0, 0, 1, 2); // unchanged: no new report
    m_events.DeliverPending();
    // Four reports after registration leave two callbacks: 1.5 twice gives 100, and -0.2 gives 0
    // once, as its repeat changes nothing.
    EXPECT_EQ(m_host.percents, (std::vector<float>{100.0f, 0.0f}));
}

TEST_F(EventDispatcherTest, VideoScannerProgressMovesInSteps)
{
    m_events.Register(Event::VideoScanner, Any(OnVideoScanner), &m_host);
    // 10.0 is delivered, 10.5 is too small a move to report, and 11.1 goes through with its
    // decimals kept. Delivering after each report rules out that the middle one was merely
    // overwritten.
    for (float done : {0.10f, 0.105f, 0.111f}) {
        m_events.OnVideoScanProgress(done, u"a.mpg");
        m_events.DeliverPending();
    }
    // Must stop the test on a mismatch, since the next line reads the second element.
    ASSERT_EQ(m_host.percents.size(), 2u);
    EXPECT_FLOAT_EQ(m_host.percents[1], 11.1f);
}

TEST_F(EventDispatcherTest, QueuedEventsArriveInOrderWithEmptyTextsAsNull)
{
    m_events.Register(Event::BurnDone, Any(OnBurnDone), &m_host);
    m_events.Register(Event::EraseDone, Any(OnEraseDone), &m_host);
    m_events.Register(Event::InfoText, Any(OnInfoText), &m_host);
    m_events.Register(Event::JobDone, Any(OnJobDoneQueueMore), &m_host);

    m_events.OnBurnDone(u"");
    m_events.OnEraseDone(u"Medium error");
    m_events.OnInfoText(u"level three", 3);
    m_events.OnJobDone();
    EXPECT_TRUE(m_host.events.empty()); // nothing before the event thread's pass
    m_events.DeliverPending();
    // The empty burn text arrives as a null pointer. The text queued by the job callback is
    // delivered last but in the same pass, so DeliverPending also handles events added while it
    // runs.
    EXPECT_EQ(m_host.events, (std::vector<std::string>{"burn:<null>", "erase:Medium error", "info:level three:3", "job",
                                                       "info:after job:2"}));
}

TEST_F(EventDispatcherTest, EventsWithoutCallbackAreDroppedAndResetClearsEverything)
{
    // Dropped at the moment it is reported: registering a callback afterwards does not bring it
    // back.
    m_events.OnBurnDone(u"lost");
    m_events.DeliverPending();
    m_events.Register(Event::BurnDone, Any(OnBurnDone), &m_host);
    m_events.DeliverPending();
    EXPECT_TRUE(m_host.events.empty());

    void* user = nullptr;
    EXPECT_EQ(m_events.Registered(Event::BurnDone, &user), Any(OnBurnDone));
    EXPECT_EQ(user, &m_host);
    m_events.ResetCallbacks();
    EXPECT_EQ(m_events.Registered(Event::BurnDone, &user), nullptr);
    // The user pointer still held the host's address from the query above, so the lookup has to
    // overwrite it with null even when nothing is registered.
    EXPECT_EQ(user, nullptr);
}

TEST_F(EventDispatcherTest, VideoScanDoneCarriesTheTextOfItsCodeAndTheFormat)
{
    m_events.Register(Event::VideoScanDone, Any(OnVideoScanDone), &m_host);
    VideoFormat format{};
    format.Width = 352;
    // Only the code is passed in. The dispatcher adds its text, which is why the record shows both
    // "No medium" and 23.
    m_events.OnVideoScanDone(u"b.mpg", ErrNoMedium, format);
    m_events.DeliverPending();
    EXPECT_EQ(m_host.events, (std::vector<std::string>{"scan:b.mpg:No medium:23:352"}));
}
