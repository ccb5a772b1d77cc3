/*
 * Converts disc positions between frame counts, signed block addresses and minute:second:frame
 * triples, and does arithmetic and ordering on the triples. Work in plain frames splits through
 * FramesToMSF, while FromLba and ToLba add or remove the block-zero offset and fold the lead-in,
 * whose high minutes stand for negative blocks. Fields are taken as binary throughout; ToBCD
 * changes them in place, so it belongs after any arithmetic.
 */
#include "discformat/DiscAddress.h"

#include <cstdio>

using namespace DiscAddress;

MSF MSF::FromFrames(std::uint32_t frames, std::uint32_t offset)
{
    MSF r;
    FramesToMSF(frames, r.minute, r.second, r.frame, offset);
    return r;
}

// With 75 frames to the second, 4650 frames and no offset give 01:02:00: 4650 / 4500 is 1, and
// 4650 / 75 is 62, which leaves 2 seconds.
void FramesToMSF(std::uint32_t frames, std::uint8_t& minute, std::uint8_t& second, std::uint8_t& frame,
                 std::uint32_t offset)
{
    const std::uint32_t n = frames + offset;
    minute = static_cast<std::uint8_t>(n / kFramesPerMinute);
    second = static_cast<std::uint8_t>((n / kFramesPerSecond) % kSecondsPerMinute);
    frame = static_cast<std::uint8_t>(n % kFramesPerSecond);
}

std::string MSFString(std::uint32_t frames)
{
    const MSF msf = MSF::FromFrames(frames, 0);
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned(msf.minute), unsigned(msf.second), unsigned(msf.frame));
    return text;
}

MSF MSF::FromLba(std::int32_t lba)
{
    // Widened first, so that adding the offset to an lba near the 32-bit limit cannot overflow.
    std::int64_t n = static_cast<std::int64_t>(lba) + kLbaZeroFrames;
    // Blocks before 00:00:00 move up one full wrap and come out as high lead-in minutes; ToLba
    // takes the same wrap off again.
    if (n < 0)
        n += kWrapFrames;
    MSF r;
    r.minute = static_cast<std::uint8_t>((n / kFramesPerMinute) % 100);
    r.second = static_cast<std::uint8_t>((n / kFramesPerSecond) % kSecondsPerMinute);
    r.frame = static_cast<std::uint8_t>(n % kFramesPerSecond);
    return r;
}

std::int32_t MSF::ToLba() const
{
    std::int32_t n = minute * kFramesPerMinute + second * kFramesPerSecond + frame;
    if (minute >= kFirstLeadInMinute)
        n -= kWrapFrames;
    return n - kLbaZeroFrames;
}

std::int32_t MSFToFrames(std::uint8_t minute, std::uint8_t second, std::uint8_t frame)
{
    // Lead-in addresses come out as blocks, the rest as absolute frames.
    if (minute >= kFirstLeadInMinute)
        return MSF(minute, second, frame).ToLba();
    // No block-zero offset comes off here: 00:02:00 gives 150, where ToLba gives 0.
    return minute * kFramesPerMinute + second * kFramesPerSecond + frame;
}

std::int32_t MSFToFrames(const MSF& msf)
{
    return MSFToFrames(msf.minute, msf.second, msf.frame);
}

MSF& MSF::operator++()
{
    if (++frame < kFramesPerSecond)
        return *this;
    frame = 0;
    if (++second < kSecondsPerMinute)
        return *this;
    second = 0;
    // The minute rolls over from 99 to 0, mirrored by the decrement, which takes 00:00:00 to
    // 99:59:74.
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
    second = kSecondsPerMinute - 1;
    minute = minute == 0 ? 99 : static_cast<std::uint8_t>(minute - 1);
    return *this;
}

MSF operator+(const MSF& a, const MSF& b)
{
    MSF r;
    // Summed in unsigned so carries survive the narrow fields: 00:59:74 plus 00:00:01 makes 75
    // frames, then 60 seconds, hence 01:00:00.
    unsigned f = unsigned(a.frame) + b.frame;
    r.frame = static_cast<std::uint8_t>(f % kFramesPerSecond);
    unsigned s = unsigned(a.second) + b.second + f / kFramesPerSecond;
    r.second = static_cast<std::uint8_t>(s % kSecondsPerMinute);
    r.minute = static_cast<std::uint8_t>(unsigned(a.minute) + b.minute + s / kSecondsPerMinute);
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

// Not repeatable: a second call would encode digits already in BCD.
void MSF::ToBCD()
{
    minute = ToBcd(minute);
    second = ToBcd(second);
    frame = ToBcd(frame);
}
