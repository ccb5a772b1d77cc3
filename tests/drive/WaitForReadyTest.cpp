// The ready wait: which commands it sends, how long it pauses in total
// (on a clock that moves only when slept on), and when it gives up.
#include "engine/support/time/KClock.h"
#include "tests/drive/ScriptedDeviceFixture.h"

using namespace DrvLib;

namespace {

// Every look at the poll interval moves the time on by 1 ms, so a sleep of
// n ms ends after n polls and the clock shows the sum of all pauses.
class SteppingClock : public IClock {
public:
    std::int64_t Now() override { return now; }
    std::int64_t PollInterval() override
    {
        ++now;
        return 0;
    }
    std::int64_t now = 0;
};

const std::vector<uint8_t> kTur = {0x00, 0, 0, 0, 0, 0};
const std::vector<uint8_t> kDiscInfo = {0x51, 0, 0, 0, 0, 0, 0, 0, 56, 0};
const std::vector<uint8_t> kRequestSense = {0x03, 0, 0, 0, 33, 0};
const char* kTimeOutLine = "PhysicalDevice(E: VENDOR   PRODUCT MODEL)::WaitForReady failed : time is out";
const char* kSlowProduct = "XUJDA770        ";

void ExpectProfile(ScriptedCommandChannel& channel, uint16_t profile)
{
    channel.Expect(GetConfigurationCdb(0x0000, 268)).In(268).Answer(FeatureAnswer(0x0000, {}, 0x03, profile));
}

std::vector<uint8_t> SenseBlock(uint8_t responseCode, uint8_t asc)
{
    std::vector<uint8_t> b(33);
    b[0] = responseCode;
    b[12] = asc;
    return b;
}

class WaitForReadyTest : public ScriptedDeviceTest {
protected:
    SteppingClock m_clock;
    KClockScope m_scope{m_clock};
};

} // namespace

TEST_F(WaitForReadyTest, PollsDiscInformationWhileBecomingReady)
{
    ExpectProfile(m_channel, 0x0009);
    m_channel.Expect(kDiscInfo).In(56).Fails(0x02, 0x04, 0x01);
    m_channel.Expect(kDiscInfo).In(56).Fails(0x02, 0x04, 0x01);
    m_channel.Expect(kDiscInfo).In(56);
    m_channel.Expect(kTur).Timeout(5);
    EXPECT_TRUE(m_device.WaitForReady(10000, 1000));
    EXPECT_EQ(m_clock.now, 2000);
}

TEST_F(WaitForReadyTest, GivesUpWhenThePausesUseTheTime)
{
    ExpectProfile(m_channel, 0x0011);
    for (int i = 0; i < 3; ++i)
        m_channel.Expect(kDiscInfo).In(56).Fails(0x02, 0x04, 0x07);
    EXPECT_FALSE(m_device.WaitForReady(1000, 500));
    EXPECT_EQ(m_clock.now, 1500) << "the third pause takes the counter below zero";
    const std::vector<std::string> lines = EngineLogLines();
    ASSERT_EQ(lines.size(), 4u) << "three failed commands and the time-out";
    EXPECT_EQ(lines.back(), kTimeOutLine);
}

TEST_F(WaitForReadyTest, DvdRamGoesStraightToTestUnitReady)
{
    ExpectProfile(m_channel, 0x0012);
    m_channel.Expect(kTur).Timeout(5);
    EXPECT_TRUE(m_device.WaitForReady(3000, 5000));
    EXPECT_EQ(m_clock.now, 0);
}

TEST_F(WaitForReadyTest, TestUnitReadyThenRequestSenseLoops)
{
    ExpectProfile(m_channel, 0x0009);
    m_channel.Expect(kDiscInfo).In(56).Fails(0x02, 0x3A, 0x00);
    m_channel.Expect(kTur).Timeout(5).Fails(0x02, 0x3A, 0x00);
    // Loop A: pause, then again while the unit is becoming ready.
    m_channel.Expect(kTur).Timeout(5).Fails(0x02, 0x04, 0x01);
    m_channel.Expect(kTur).Timeout(5).Fails(0x02, 0x3A, 0x00);
    // Loop B: a current error (F0h) counts as becoming ready even with ASC 0,
    // another ASC repeats at once, ASC 0 ends the wait.
    m_channel.Expect(kRequestSense).In(33).Answer(SenseBlock(0xF0, 0x00));
    m_channel.Expect(kRequestSense).In(33).Answer(SenseBlock(0x70, 0x3A));
    m_channel.Expect(kRequestSense).In(33).Answer(SenseBlock(0x70, 0x00));
    EXPECT_TRUE(m_device.WaitForReady(3000, 500));
    EXPECT_EQ(m_clock.now, 1500) << "two pauses in loop A, one after the F0h answer";
}

TEST_F(WaitForReadyTest, RequestSenseLoopCountsTheIntervalWithoutWaiting)
{
    ExpectProfile(m_channel, 0x0009);
    m_channel.Expect(kDiscInfo).In(56);
    m_channel.Expect(kTur).Timeout(5).Fails(0x06, 0x28, 0x00);
    m_channel.Expect(kTur).Timeout(5).Fails(0x06, 0x28, 0x00);
    // 1000 ms left: a zero counter still asks once more.
    for (int i = 0; i < 3; ++i)
        m_channel.Expect(kRequestSense).In(33).Answer(SenseBlock(0x70, 0x28));
    EXPECT_FALSE(m_device.WaitForReady(1500, 500));
    EXPECT_EQ(m_clock.now, 500) << "only loop A paused";
    EXPECT_EQ(EngineLogLines().back(), kTimeOutLine);
}

TEST_F(WaitForReadyTest, SlowDrivePausesFirst)
{
    struct Case {
        const char* name;
        uint16_t profile;
        bool turSucceeds;
        bool ready;
    };
    const Case cases[] = {
        {"below 1500 ms on a CD: time-out after one pause", 0x0009, false, false},
        {"below 1500 ms on a DVD-RAM: ready when TEST UNIT READY succeeds", 0x0012, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCommandChannel slowChannel;
        TargetPhysicalDevice slow(slowChannel, MakeDescriptor("E:", "VENDOR  ", kSlowProduct));
        m_clock.now = 0;
        ExpectProfile(slowChannel, c.profile);
        if (c.turSucceeds)
            slowChannel.Expect(kTur).Timeout(5);
        EXPECT_EQ(slow.WaitForReady(1000, 500), c.ready);
        EXPECT_EQ(m_clock.now, 1500);
        EXPECT_EQ(slowChannel.Remaining(), 0u);
    }

    // With time left the slow drive polls TEST UNIT READY every 1500 ms
    // while it reports 04h.
    ScriptedCommandChannel slowChannel;
    TargetPhysicalDevice slow(slowChannel, MakeDescriptor("E:", "VENDOR  ", kSlowProduct));
    m_clock.now = 0;
    slowChannel.Expect(kTur).Timeout(5).Fails(0x02, 0x04, 0x01);
    slowChannel.Expect(kTur).Timeout(5);
    ExpectProfile(slowChannel, 0x0009);
    slowChannel.Expect(kDiscInfo).In(56);
    slowChannel.Expect(kTur).Timeout(5);
    EXPECT_TRUE(slow.WaitForReady(10000, 500));
    EXPECT_EQ(m_clock.now, 3000);
    EXPECT_EQ(slowChannel.Remaining(), 0u);
}
