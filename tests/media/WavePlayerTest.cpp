// The player: on ALSA's file PCM it writes exactly the audio it was given;
// without a sound device it keeps CD time silently, a full ring holding the
// writer until a buffer has played.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "engine/media/audio/WavePlayer.h"
#include "engine/support/time/KManualClock.h"
#include "tests/media/AudioFixtures.h"
#include "tests/testkit/RandomBytes.h"

using namespace Media;

namespace {

SoundDevice FilePcm(const std::string& file)
{
    return {"capture", "pcm.capture { type file slave { pcm { type null } } file \"" + file + "\" format \"raw\" }"};
}

} // namespace

TEST(WavePlayer, OnAlsasFilePcmItWritesExactlyThePcmItWasGiven)
{
    TempDir dir;
    const std::string out = dir.File("played.raw");
    const std::string text = RandomBytes(176400 + 4 * 1234, 11); // whole stereo samples
    {
        WavePlayer player(5, 2352, FilePcm(out));
        ASSERT_FALSE(player.Silent());
        std::size_t at = 0;
        for (std::size_t chunk = 1000; at < text.size(); chunk = chunk * 7 % 9000 + 4)
            at += chunk = std::min(chunk - chunk % 4, text.size() - at),
                  player.Write(text.data() + at - chunk, static_cast<unsigned>(chunk));
        player.Flush();
        EXPECT_EQ(player.GetPosition(), 1u);
    }
    const auto written = ReadWholeFile(out);
    ASSERT_EQ(written.size(), text.size());
    EXPECT_EQ(std::memcmp(written.data(), text.data(), text.size()), 0);
}

TEST(WavePlayer, ADeviceThatDoesNotOpenPlaysSilentlyInCdTime)
{
    KManualClock clock;
    KClockScope scope(clock);
    WavePlayer player(5, 2352, SoundDevice{"no-such-device-here", ""});
    ASSERT_TRUE(player.Silent());
    const std::vector<std::uint8_t> sector(2352, 1);
    // Five buffers go out without waiting; the sixth waits for the first to
    // have played (1/75 s).
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(player.Write(sector.data(), 2352), 2352u);
    std::atomic<bool> sixthDone{false};
    std::thread sixth([&] {
        player.Write(sector.data(), 2352);
        sixthDone = true;
    });
    ASSERT_TRUE(KManualClock::AwaitWaiters(1));
    EXPECT_FALSE(sixthDone);
    clock.Advance(14);
    sixth.join();
    EXPECT_TRUE(sixthDone);
    EXPECT_EQ(player.GetPosition(), 0u);

    // Flush waits until the last buffer has played: 6/75 s in all.
    std::atomic<bool> flushed{false};
    std::thread flushing([&] {
        player.Flush();
        flushed = true;
    });
    ASSERT_TRUE(KManualClock::AwaitWaiters(1));
    EXPECT_FALSE(flushed);
    clock.Advance(1000);
    flushing.join();
    EXPECT_TRUE(flushed);
    // A second of audio played once 75 sectors are through.
    for (int i = 0; i < 69; ++i) {
        std::thread writer([&] { player.Write(sector.data(), 2352); });
        clock.Advance(14);
        writer.join();
    }
    clock.Advance(100);
    player.Flush();
    EXPECT_EQ(player.GetPosition(), 1u);
    player.Reset();
}
