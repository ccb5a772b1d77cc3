// Small MPEG program streams written byte by byte for the analyser's
// tests, and ffmpeg's Video CD and Super Video CD streams with ffprobe's
// view of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

class MpegStreamWriter {
public:
    void StartCode(std::uint8_t code) { Bytes({0x00, 0x00, 0x01, code}); }
    void Bytes(std::initializer_list<std::uint8_t> bytes) { m_bytes.insert(m_bytes.end(), bytes); }
    void Filler(std::size_t n) { m_bytes.insert(m_bytes.end(), n, 0xAA); }

    void Append(const std::string& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }

    // An MPEG-1 pack header.
    void Pack() { StartCode(0xBA), Bytes({0x21}), Filler(7); }
    void SystemHeader() { StartCode(0xBB), Bytes({0x00, 0x06}), Filler(6); }
    void Padding(std::uint16_t length)
    {
        StartCode(0xBE), Bytes({std::uint8_t(length >> 8), std::uint8_t(length)}), Filler(length);
    }
    void AudioPacket(const std::string& payload = "....")
    {
        const auto length = payload.size();
        StartCode(0xC0), Bytes({std::uint8_t(length >> 8), std::uint8_t(length)}), Append(payload);
    }
    // A video packet of exactly these bytes after its length.
    void RawVideoPacket(const std::string& bytes)
    {
        const auto length = bytes.size();
        StartCode(0xE0), Bytes({std::uint8_t(length >> 8), std::uint8_t(length)}), Append(bytes);
    }
    // An MPEG-2 video packet with a time stamp in 90 kHz ticks.
    void VideoPacket(std::uint32_t pts, const std::string& payload = std::string())
    {
        const auto length = 8 + payload.size();
        StartCode(0xE0);
        Bytes({std::uint8_t(length >> 8), std::uint8_t(length), 0x80, 0x80, 0x05});
        Bytes({std::uint8_t(0x21 | ((pts >> 29) & 0x0E)), std::uint8_t(pts >> 22), std::uint8_t((pts >> 14) | 1),
               std::uint8_t(pts >> 7), std::uint8_t((pts << 1) | 1)});
        Append(payload);
    }
    // width x height, aspect code, frame-rate code, bit-rate value (400 bit/s
    // units), VBV value.
    void SequenceHeader(unsigned width, unsigned height, unsigned aspect, unsigned rate, unsigned bitRate, unsigned vbv)
    {
        StartCode(0xB3);
        Bytes({std::uint8_t(width >> 4), std::uint8_t((width << 4) | (height >> 8)), std::uint8_t(height),
               std::uint8_t((aspect << 4) | rate), std::uint8_t(bitRate >> 10), std::uint8_t(bitRate >> 2),
               std::uint8_t(((bitRate & 3) << 6) | 0x20 | (vbv >> 5)), std::uint8_t((vbv << 3) & 0xF8)});
    }
    // One picture header of the type I, P or B.
    void Picture(char type)
    {
        const unsigned t = type == 'I' ? 1 : type == 'P' ? 2 : 3;
        StartCode(0x00);
        // temporal reference 10, type 3, VBV delay 16, vectors, no extra bit
        const std::uint64_t bits = (std::uint64_t(t) << 35) | (0xFFFFull << 19);
        for (int shift = 40; shift >= 0; shift -= 8)
            m_bytes.push_back(std::uint8_t(bits >> shift));
    }
    void Pictures(const std::string& types)
    {
        for (char type : types)
            Picture(type);
    }

    std::string Text() const { return std::string(m_bytes.begin(), m_bytes.end()); }

private:
    std::vector<std::uint8_t> m_bytes;
};

// A clip ffmpeg made for the target (pal-vcd, ntsc-vcd, pal-svcd,
// ntsc-svcd); empty when ffmpeg failed.
inline std::string MakeVideoCdClip(const TempDir& dir, const std::string& target, double seconds = 3.0,
                                   const std::string& extra = std::string())
{
    const std::string path = dir.File(target + ".mpg");
    const std::string duration = std::to_string(seconds);
    const CommandResult made = RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=duration=" + duration +
                                          ":size=320x240:rate=25 -f lavfi -i sine=duration=" + duration + " -target " +
                                          target + " " + extra + " " + ShellQuote(path) + " 2>&1");
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return made.exitCode == 0 ? path : std::string();
}

// ffprobe's "key=value" lines of the first video stream (frames counted).
inline std::map<std::string, std::string> ProbeVideo(const std::string& path)
{
    const CommandResult probe =
        RunCommand("ffprobe -v error -select_streams v:0 -count_frames -show_streams -of default=nw=1 " +
                   ShellQuote(path) + " 2>&1");
    EXPECT_EQ(probe.exitCode, 0) << probe.output;
    std::map<std::string, std::string> values;
    std::istringstream lines(probe.output);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            values.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return values;
}
