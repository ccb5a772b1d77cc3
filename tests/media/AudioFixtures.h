// Audio files made by ffmpeg at test time, and ffmpeg's own decoding of a
// file to CD audio, for comparisons with ours.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/media/audio/PcmSource.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

// A file of `seconds` of a tone (left and right apart when stereo), made by
// ffmpeg with the output options given; empty when ffmpeg fails.
inline std::string MakeAudioFixture(const TempDir& dir, const std::string& name, const std::string& outputOptions,
                                    double seconds = 3.0, int rate = 44100)
{
    const std::string path = dir.File(name);
    const std::string tone =
        "sine=frequency=440:sample_rate=" + std::to_string(rate) + ":duration=" + std::to_string(seconds);
    const std::string other =
        "sine=frequency=660:sample_rate=" + std::to_string(rate) + ":duration=" + std::to_string(seconds);
    const CommandResult made =
        RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i " + tone + " -f lavfi -i " + other +
                   " -filter_complex amerge=inputs=2 " + outputOptions + " " + ShellQuote(path) + " 2>&1");
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return made.exitCode == 0 ? path : std::string();
}

inline std::vector<std::uint8_t> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// ffmpeg's decoding of the file to 44,100 Hz 16-bit stereo.
inline std::vector<std::uint8_t> FfmpegPcm(const TempDir& dir, const std::string& path)
{
    const std::string out = dir.File("ffmpeg.pcm");
    const CommandResult run = RunCommand("ffmpeg -nostdin -v error -y -i " + ShellQuote(path) +
                                         " -f s16le -acodec pcm_s16le -ar 44100 -ac 2 " + ShellQuote(out) + " 2>&1");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return ReadWholeFile(out);
}

// The largest difference between two 16-bit sample streams of equal length.
inline int LargestSampleDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    int largest = 0;
    for (std::size_t i = 0; i + 1 < std::min(a.size(), b.size()); i += 2) {
        const int x = static_cast<std::int16_t>(a[i] | a[i + 1] << 8);
        const int y = static_cast<std::int16_t>(b[i] | b[i + 1] << 8);
        largest = std::max(largest, std::abs(x - y));
    }
    return largest;
}

// Our decoding of the file, padded with silence to `bytes`.
inline std::string DecodedPadded(const std::string& path, std::uint64_t bytes)
{
    Media::PcmSource source;
    EXPECT_TRUE(source.Open(KString::FromUtf8(path.c_str())));
    std::string pcm;
    std::vector<std::uint8_t> block(65536);
    while (const std::size_t n = source.Read(block.data(), block.size()))
        pcm.append(reinterpret_cast<const char*>(block.data()), n);
    EXPECT_TRUE(source.Ended());
    EXPECT_LE(pcm.size(), bytes);
    pcm.resize(bytes, '\0');
    return pcm;
}
