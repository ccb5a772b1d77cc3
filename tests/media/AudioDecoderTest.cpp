// Audio files of any rate, channel count and sample size decode to CD audio
// with the sample count and the samples ffmpeg's own decoding gives.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/media/audio/AudioDecoder.h"
#include "tests/media/AudioFixtures.h"
#include "tests/testkit/RandomBytes.h"

namespace {

// Decodes a whole file block by block and returns the joined PCM. The block of 63,504 bytes is 27
// audio sectors of 2,352 bytes, so it holds whole 4-byte stereo frames.
std::vector<std::uint8_t> DecodeAll(const std::string& path, bool* failed = nullptr)
{
    auto decoder = gBassLib::CreateDecoder(nullptr);
    decoder->SetSource(KString(path.c_str()));
    std::vector<std::uint8_t> pcm;
    // When opening or starting fails, the result is empty and *failed keeps the caller's value. A
    // caller that expects success therefore presets it to true, and one that expects a failure
    // while reading presets it to false.
    if (!decoder->Open(63504) || !decoder->Start())
        return pcm;
    std::vector<std::uint8_t> block(63504);
    int got = 0;
    // Only the first `got` bytes count: a short read clears the rest of the block, and that
    // silence must not be added to the result.
    while (decoder->Read(block.data(), static_cast<unsigned>(block.size()), &got))
        pcm.insert(pcm.end(), block.begin(), block.begin() + got);
    // Read returns false both at the end of the file and on an error; Failed() tells the two
    // apart.
    if (failed)
        *failed = decoder->Failed();
    decoder->Stop();
    decoder->Close();
    return pcm;
}

} // namespace

TEST(AudioDecoder, AnyRateChannelsAndSampleSizeBecomeCdAudioAsFfmpegDecodesIt)
{
    REQUIRE_TOOLS("ffmpeg");
    TempDir dir;
    struct Case {
        const char* name;
        const char* options;
        int rate;
    } cases[] = {
        {"mono48k.ogg", "-ac 1 -c:a libvorbis -q:a 4", 48000},
        {"stereo22k.mp3", "-c:a libmp3lame -b:a 64k", 22050},
        {"stereo24bit.flac", "-c:a flac -sample_fmt s32", 96000},
        {"mono8bit.wav", "-ac 1 -c:a pcm_u8", 11025},
        {"cd.wav", "-c:a pcm_s16le", 44100},
    };
    for (const Case& c : cases) {
        const std::string path = MakeAudioFixture(dir, c.name, c.options, 2.5, c.rate);
        ASSERT_FALSE(path.empty()) << c.name;
        bool failed = true;
        const auto ours = DecodeAll(path, &failed);
        const auto theirs = FfmpegPcm(dir, path);
        EXPECT_FALSE(failed) << c.name;
        ASSERT_FALSE(theirs.empty()) << c.name;
        // The byte count has to match exactly, while the sample values may differ by up to 2.
        EXPECT_EQ(ours.size(), theirs.size()) << c.name;
        EXPECT_LE(LargestSampleDifference(ours, theirs), 2) << c.name;
        double seconds = 0;
        ASSERT_TRUE(gBassLib::GetPrecisePlayTime(KString(path.c_str()), &seconds)) << c.name;
        // CD audio takes 44100 * 2 channels * 2 bytes = 176400 bytes a second, so 441000 bytes are
        // 2.5 seconds.
        EXPECT_DOUBLE_EQ(seconds, static_cast<double>(theirs.size()) / 176400) << c.name;
        int whole = 0;
        ASSERT_TRUE(gBassLib::GetPlayTime(KString(path.c_str()), &whole));
        // The whole-second query gives 2 for these 2.5-second files, not 3.
        EXPECT_EQ(whole, 2) << c.name;
    }
}

TEST(AudioDecoder, FilesThatDoNotDecodeAreReportedNotEndedEarly)
{
    REQUIRE_TOOLS("ffmpeg");
    TempDir dir;
    const std::string noise = dir.Write("noise.mp3", RandomBytes(100000, 7));
    auto decoder = gBassLib::CreateDecoder(nullptr);
    decoder->SetSource(KString(noise.c_str()));
    // Here Open itself must fail, unlike the damaged FLAC below, which fails only while it is
    // read.
    EXPECT_FALSE(decoder->Open(100));
    double seconds = 0;
    EXPECT_FALSE(gBassLib::GetPrecisePlayTime(KString(noise.c_str()), &seconds));
    EXPECT_FALSE(gBassLib::GetPrecisePlayTime(KString(dir.File("missing.flac").c_str()), &seconds));
    EXPECT_FALSE(gBassLib::PlayFile(KString(noise.c_str())));

    // A FLAC file damaged in its middle opens, then stops with a failure.
    const std::string flac = MakeAudioFixture(dir, "damaged.flac", "-c:a flac", 6.0);
    ASSERT_FALSE(flac.empty());
    auto bytes = ReadWholeFile(flac);
    // Overwrites 4,000 bytes from the middle on with a pattern that is the same in each run,
    // leaving the front and the length alone. The file has to be at least 8,000 bytes long for the
    // loop to stay inside it.
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 4000; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 131);
    const std::string damaged = dir.Write("damaged.flac", std::string(bytes.begin(), bytes.end()));
    bool failed = false;
    const auto pcm = DecodeAll(damaged, &failed);
    EXPECT_TRUE(failed);
    // The audio decoded ahead of the damage is still handed out, but the play time query below
    // gives no length for such a file.
    EXPECT_GT(pcm.size(), 0u);
    EXPECT_FALSE(gBassLib::GetPrecisePlayTime(KString(damaged.c_str()), &seconds));
}

TEST(AudioDecoder, ReadAfterTheEndGivesNothingAndOpenStartsOver)
{
    REQUIRE_TOOLS("ffmpeg");
    TempDir dir;
    const std::string path = MakeAudioFixture(dir, "short.wav", "-c:a pcm_s16le", 0.5);
    ASSERT_FALSE(path.empty());
    gBassLib::CDecoder decoder;
    decoder.SetSource(KString(path.c_str()));
    ASSERT_TRUE(decoder.Open(63504));
    // The 0xEE filling makes writes visible: byte 99999 must be cleared, byte 100000, just past
    // the requested length, must be untouched.
    std::vector<std::uint8_t> block(1 << 20, 0xEE);
    int got = 0;
    ASSERT_TRUE(decoder.Read(block.data(), 100000, &got));
    // Half a second is 0.5 * 176400 = 88200 bytes, less than the 100000 asked for, and the read
    // still succeeds.
    EXPECT_EQ(got, 88200);
    EXPECT_EQ(block[99999], 0); // the rest of the length is cleared
    EXPECT_EQ(block[100000], 0xEE);
    // The -1 shows that a read after the end leaves the count alone.
    got = -1;
    EXPECT_FALSE(decoder.Read(block.data(), 100000, &got));
    EXPECT_EQ(got, -1);
    EXPECT_FALSE(decoder.Failed());
    // Opened again with no Stop or Close in between; reading then delivers data once more.
    ASSERT_TRUE(decoder.Open(63504));
    EXPECT_TRUE(decoder.Read(block.data(), 4000, &got));
    EXPECT_EQ(got, 4000);
    decoder.Stop();
    decoder.Close();
}

TEST(AudioDecoder, TheLibrarySwitchedOffAnswersAsIfMissing)
{
    REQUIRE_TOOLS("ffmpeg");
    TempDir dir;
    const std::string path = MakeAudioFixture(dir, "tone.wav", "-c:a pcm_s16le", 0.5);
    ASSERT_FALSE(path.empty());
    // The switch is global. Only EXPECT checks stand before it is turned back, since a failed
    // ASSERT would leave the test early with the library still off.
    gBassLib::SetUnavailableForTesting(true);
    double seconds = 0;
    EXPECT_FALSE(gBassLib::IsLoaded());
    EXPECT_FALSE(gBassLib::GetPrecisePlayTime(KString(path.c_str()), &seconds));
    EXPECT_FALSE(gBassLib::PlayFile(KString(path.c_str())));
    EXPECT_FALSE(gBassLib::LoadPlugin(KString("libz.so.1")));
    auto decoder = gBassLib::CreateDecoder(nullptr);
    decoder->SetSource(KString(path.c_str()));
    EXPECT_FALSE(decoder->Open(100));
    gBassLib::SetUnavailableForTesting(false);
    EXPECT_TRUE(gBassLib::GetPrecisePlayTime(KString(path.c_str()), &seconds));
    EXPECT_DOUBLE_EQ(seconds, 0.5);
}

TEST(AudioDecoder, PluginsLoadOrAreRefused)
{
    // zlib is no audio plugin and is still accepted, so the answer says that the library loaded,
    // not what it offers.
    EXPECT_TRUE(gBassLib::LoadPlugin(KString("libz.so.1")));
    EXPECT_FALSE(gBassLib::LoadPlugin(KString("/nonexistent/plugin.so")));
}

TEST(AudioDecoder, PreviewPlaysUntilStoppedOrReplacedByAPlayTimeQuery)
{
    REQUIRE_TOOLS("ffmpeg");
    TempDir dir;
    const std::string path = MakeAudioFixture(dir, "tone.flac", "-c:a flac", 0.3);
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(gBassLib::PlayFile(KString(path.c_str())));
    EXPECT_TRUE(gBassLib::PlayFile(KString(path.c_str()))); // replaces the first
    double seconds = 0;
    EXPECT_TRUE(gBassLib::GetPrecisePlayTime(KString(path.c_str()), &seconds)); // stops it
    EXPECT_TRUE(gBassLib::PlayFile(KString(path.c_str())));
    gBassLib::StopPlayback();
    // Stopping a second time, with the playback already stopped, has to be harmless.
    gBassLib::StopPlayback();
}
