#include "tests/platform/RecorderHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace RecorderTest;
using Platform::MediumKind;

namespace {

Host Fresh(MediumKind kind = MediumKind::DvdPlusR, std::shared_ptr<Platform::IRecorderClock> clock = nullptr,
           bool protection = true)
{
    auto c = Host::Config(kind);
    // A test that keeps the time models a drive with a speed limit, whose
    // buffer drains as that time passes.
    c.paceWrites = clock != nullptr;
    c.clock = std::move(clock);
    c.underrunProtection = protection;
    c.bufferBytes = 64 * 2048;
    return Host::Started(c);
}

const std::vector<uint8_t> kTur{0x00, 0, 0, 0, 0, 0};

} // namespace

TEST(RecorderFaults, ScriptedSenseBusyAndSkips)
{
    Host h = Fresh();
    auto& f = h.recorder->Faults();
    f.FailCommand(0x51, {0x03, 0x02, 0x00}, 2, 1); // second and third READ DISC INFORMATION
    EXPECT_FALSE(h.DiscInfo().empty());
    EXPECT_TRUE(h.DiscInfo().empty());
    EXPECT_EQ(h.Sense(), (SenseTriple{0x03, 0x02, 0x00}));
    EXPECT_TRUE(h.DiscInfo().empty());
    EXPECT_FALSE(h.DiscInfo().empty());

    f.BusyFor(2);
    EXPECT_FALSE(h.Run(kTur));
    EXPECT_EQ(h.last.scsiStatus, 8);
    EXPECT_FALSE(h.Run(kTur));
    EXPECT_TRUE(h.Run(kTur));
}

TEST(RecorderFaults, BecomingReadyAndNeverReady)
{
    Host h = Fresh();
    h.recorder->Faults().BecomeReadyAfter(3);
    EXPECT_FALSE(h.Run(kTur));
    EXPECT_EQ(h.Sense(), (SenseTriple{0x02, 0x04, 0x01}));
    // INQUIRY answers while the unit is not ready; REQUEST SENSE reports the state.
    EXPECT_FALSE(h.In({0x12, 0, 0, 0, 36, 0}, 36).empty());
    auto rs = h.In({0x03, 0, 0, 0, 18, 0}, 18);
    ASSERT_EQ(rs.size(), 18u);
    EXPECT_EQ(rs[12], 0x04);
    EXPECT_FALSE(h.Run(kTur));
    EXPECT_TRUE(h.Run(kTur));

    h.recorder->Faults().NeverReady();
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(h.Run(kTur));
    EXPECT_EQ(h.Sense(), (SenseTriple{0x02, 0x04, 0x00}));
    h.recorder->Faults().Clear();
    EXPECT_TRUE(h.Run(kTur));
}

TEST(RecorderFaults, WriteErrorsAndUnreadableSectorsHitTheirAddresses)
{
    Host h = Fresh();
    h.recorder->Faults().WriteErrorAt(20);
    auto data = Pattern(16, 1);
    ASSERT_TRUE(h.Write(0, 16, data));
    EXPECT_FALSE(h.Write(16, 16, data));
    EXPECT_EQ(h.Sense(), (SenseTriple{0x03, 0x0C, 0x00}));
    EXPECT_EQ(h.NextWritable(), 16u);   // the failed write recorded nothing
    ASSERT_TRUE(h.Write(16, 16, data)); // the error fired once

    h.recorder->Faults().UnreadableSectors(5, 2);
    EXPECT_FALSE(h.Read(0, 4).empty());
    EXPECT_TRUE(h.Read(4, 2).empty());
    EXPECT_EQ(h.Sense(), (SenseTriple{0x03, 0x11, 0x00}));
    EXPECT_TRUE(h.Read(6, 1).empty());
    EXPECT_FALSE(h.Read(7, 8).empty());
}

TEST(RecorderBuffer, FillDrainsAtTheWriteSpeedAndUnderrunsAreCounted)
{
    auto clock = std::make_shared<ManualClock>();
    Host h = Fresh(MediumKind::DvdPlusR, clock);
    auto capacity = [&] {
        auto d = h.In({0x5C, 0, 0, 0, 0, 0, 0, 0, 12, 0}, 12);
        return std::make_pair(Bytes::GetBE32(&d[4]), Bytes::GetBE32(&d[8]));
    };
    EXPECT_EQ(capacity(), std::make_pair(64u * 2048, 64u * 2048));
    auto data = Pattern(32, 1);
    ASSERT_TRUE(h.Write(0, 32, data));
    EXPECT_EQ(capacity().second, 32u * 2048);
    // 16x DVD drains 22160 KB/s: 32 blocks take about 3 ms.
    clock->Advance(std::chrono::microseconds(1500));
    const uint32_t free = capacity().second;
    EXPECT_GT(free, 32u * 2048);
    EXPECT_LT(free, 64u * 2048);
    ASSERT_TRUE(h.Write(32, 32, data));
    EXPECT_EQ(h.recorder->Counters().underruns, 0u);
    clock->Advance(std::chrono::milliseconds(50));
    ASSERT_TRUE(h.Write(64, 32, data)); // protected: the drive waits and goes on
    EXPECT_EQ(h.recorder->Counters().underruns, 1u);
    // After SYNCHRONIZE CACHE the stream ends; a pause is no underrun.
    ASSERT_TRUE(h.Sync());
    clock->Advance(std::chrono::seconds(5));
    ASSERT_TRUE(h.Write(96, 32, data));
    EXPECT_EQ(h.recorder->Counters().underruns, 1u);
}

// A clock whose waits pass at once and are added up.
class PacingClock final : public Platform::IRecorderClock {
public:
    std::chrono::nanoseconds Now() const override { return std::chrono::nanoseconds(m_now.load()); }
    void Wait(std::chrono::nanoseconds span) const override
    {
        m_now += span.count();
        m_waited += span.count();
    }
    std::chrono::nanoseconds Waited() const { return std::chrono::nanoseconds(m_waited.load()); }

private:
    mutable std::atomic<int64_t> m_now{1'000'000'000};
    mutable std::atomic<int64_t> m_waited{0};
};

TEST(RecorderBuffer, PacedWritesWaitForRoomAtTheWriteSpeed)
{
    for (const bool paced : {false, true}) {
        auto clock = std::make_shared<PacingClock>();
        auto c = Host::Config(MediumKind::DvdPlusR);
        c.clock = clock;
        c.bufferBytes = 64 * 2048;
        c.maxWriteSpeedKBs = 1385;
        c.paceWrites = paced;
        Host h = Host::Started(c);
        auto data = Pattern(32, 1);
        for (uint32_t lba = 0; lba < 128; lba += 32)
            ASSERT_TRUE(h.Write(lba, 32, data));
        // The first 64 blocks fill the buffer; the other 64 wait until 1x
        // (1385 KB/s) has recorded room for them: about 94.6 ms.
        const double waitedMs = std::chrono::duration<double, std::milli>(clock->Waited()).count();
        EXPECT_NEAR(waitedMs, paced ? 64 * 2048 / 1385.0 : 0.0, 0.5);
        EXPECT_EQ(h.recorder->Counters().underruns, 0u);
    }
}

TEST(RecorderBuffer, UnprotectedUnderrunSpoilsTheTrack)
{
    auto clock = std::make_shared<ManualClock>();
    Host h = Fresh(MediumKind::CdR, clock, false);
    auto data = Pattern(16, 1);
    ASSERT_TRUE(h.Write(0, 16, data));
    clock->Advance(std::chrono::seconds(1));
    EXPECT_FALSE(h.Write(16, 16, data));
    EXPECT_EQ(h.Sense(), (SenseTriple{0x03, 0x0C, 0x09}));
    EXPECT_FALSE(h.Write(16, 16, data));
    EXPECT_EQ(h.TrackInfo(1)[5] & 0x20, 0x20); // damaged
}

// Overwritable discs take blocks at any pace: a pause between writes is
// no loss of streaming even without protection.
TEST(RecorderBuffer, OverwritableMediaDoNotLoseStreaming)
{
    for (MediumKind kind : {MediumKind::DvdPlusRw, MediumKind::DvdRam}) {
        SCOPED_TRACE(Platform::MediumKindName(kind));
        auto clock = std::make_shared<ManualClock>();
        Host h = Fresh(kind, clock, false);
        auto data = Pattern(32, 1);
        ASSERT_TRUE(h.Write(0, 32, data));
        clock->Advance(std::chrono::seconds(1));
        EXPECT_TRUE(h.Write(32, 32, data));
        EXPECT_EQ(h.recorder->Counters().underruns, 0u);
    }
}

// BUFE off, as hosts send page 05h for media that do not use it: a DVD+R
// still links losslessly, a DVD-R follows the page.
TEST(RecorderBuffer, BufeGovernsOnlyTheMediaThatStreamAsThePageSays)
{
    const struct {
        MediumKind kind;
        bool survives;
    } cases[] = {{MediumKind::DvdPlusR, true},
                 {MediumKind::DvdPlusRw, true},
                 {MediumKind::BdR, true},
                 {MediumKind::DvdMinusR, false}};
    for (const auto& c : cases) {
        auto clock = std::make_shared<ManualClock>();
        Host h = Fresh(c.kind, clock);
        ASSERT_TRUE(h.EditWriteParameters([](uint8_t* page) { page[2] &= uint8_t(~0x40); }));
        auto data = Pattern(16, 1);
        ASSERT_TRUE(h.Write(0, 16, data));
        clock->Advance(std::chrono::seconds(1));
        EXPECT_EQ(h.Write(16, 16, data), c.survives) << static_cast<int>(c.kind);
    }
}

TEST(RecorderConcurrency, HandlesOnSeveralThreadsShareOneRecorder)
{
    Host writer = Fresh(MediumKind::DvdPlusR);
    auto recorder = writer.recorder;
    auto data = Pattern(8, 3);
    ASSERT_TRUE(writer.Write(0, 8, data));
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&, i] {
            Host h(recorder);
            while (!stop) {
                if (h.Read(0, 8) != data)
                    ++bad;
                if (h.DiscInfo().empty())
                    ++bad;
                if (i == 0)
                    h.In({0x5C, 0, 0, 0, 0, 0, 0, 0, 12, 0}, 12);
            }
        });
    uint32_t at = 8;
    for (int i = 0; i < 200; ++i, at += 8)
        ASSERT_TRUE(writer.Write(at, 8, data));
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(writer.NextWritable(), at);
}
