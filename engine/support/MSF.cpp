#include "engine/support/MSF.h"

#include <cstdio>

namespace {

constexpr std::int32_t kFramesPerSecond = 75;
constexpr std::int32_t kFramesPerMinute = 60 * kFramesPerSecond;
// 100 minutes of frames plus the 2-second offset of block 0.
constexpr std::int32_t kLeadInWrap = 100 * kFramesPerMinute + 150;

std::uint8_t ToBcdByte(std::uint8_t v)
{
    return static_cast<std::uint8_t>(((v / 10) % 10) << 4 | (v % 10));
}

} // namespace

MSF MSF::FromFrames(std::uint32_t frames, std::uint32_t offset)
{
    MSF r;
    FramesToMSF(frames, r.minute, r.second, r.frame, offset);
    return r;
}

void FramesToMSF(std::uint32_t frames, std::uint8_t& minute, std::uint8_t& second, std::uint8_t& frame,
                 std::uint32_t offset)
{
    const std::uint32_t n = frames + offset;
    minute = static_cast<std::uint8_t>(n / kFramesPerMinute);
    second = static_cast<std::uint8_t>((n / kFramesPerSecond) % 60);
    frame = static_cast<std::uint8_t>(n % kFramesPerSecond);
}

std::int32_t MSFToFrames(std::uint8_t minute, std::uint8_t second, std::uint8_t frame)
{
    std::int32_t n = minute * kFramesPerMinute + second * kFramesPerSecond + frame;
    if (minute >= 90)
        n -= kLeadInWrap;
    return n;
}

std::int32_t MSFToFrames(const MSF& msf)
{
    return MSFToFrames(msf.minute, msf.second, msf.frame);
}

KString MSFText(std::uint32_t frames)
{
    char text[16];
    std::snprintf(text, sizeof text, "%2.2d:%2.2d:%2.2d", static_cast<int>(static_cast<std::uint8_t>(frames / kFramesPerMinute)),
                  static_cast<int>((frames / kFramesPerSecond) % 60), static_cast<int>(frames % kFramesPerSecond));
    return KString(text);
}

MSF& MSF::operator++()
{
    if (++frame < kFramesPerSecond)
        return *this;
    frame = 0;
    if (++second < 60)
        return *this;
    second = 0;
    minute = minute >= 99 ? 0 : static_cast<std::uint8_t>(minute + 1);
    return *this;
}

MSF& MSF::operator--()
{
    if (frame > 0) {
        --frame;
        return *this;
    }
    frame = kFramesPerSecond - 1;
    if (second > 0) {
        --second;
        return *this;
    }
    second = 59;
    minute = minute == 0 ? 99 : static_cast<std::uint8_t>(minute - 1);
    return *this;
}

MSF operator+(const MSF& a, const MSF& b)
{
    MSF r;
    unsigned f = unsigned(a.frame) + b.frame;
    r.frame = static_cast<std::uint8_t>(f % kFramesPerSecond);
    unsigned s = unsigned(a.second) + b.second + f / kFramesPerSecond;
    r.second = static_cast<std::uint8_t>(s % 60);
    r.minute = static_cast<std::uint8_t>(unsigned(a.minute) + b.minute + s / 60);
    return r;
}

MSF& MSF::operator+=(const MSF& b)
{
    *this = *this + b;
    return *this;
}

MSF operator-(const MSF& a, const MSF& b)
{
    const std::uint32_t diff = static_cast<std::uint32_t>(MSFToFrames(a)) - static_cast<std::uint32_t>(MSFToFrames(b));
    return MSF::FromFrames(diff, 0);
}

bool operator==(const MSF& a, const MSF& b)
{
    return a.minute == b.minute && a.second == b.second && a.frame == b.frame;
}

bool operator<(const MSF& a, const MSF& b)
{
    if (a.minute != b.minute)
        return a.minute < b.minute;
    if (a.second != b.second)
        return a.second < b.second;
    return a.frame < b.frame;
}

bool operator<=(const MSF& a, const MSF& b)
{
    return !(b < a);
}

void MSF::ToBCD()
{
    minute = ToBcdByte(minute);
    second = ToBcdByte(second);
    frame = ToBcdByte(frame);
}
