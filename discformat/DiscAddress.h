// CD addresses: minutes, seconds and frames (75 frames a second), block
// addresses (LBA, 150 frames after 00:00:00) and their BCD form. Shared by
// the engine and the software recorder, so both count alike.
#pragma once

#include <cstdint>
#include <string>

namespace DiscAddress {

inline constexpr std::int32_t kFramesPerSecond = 75;
inline constexpr std::int32_t kSecondsPerMinute = 60;
inline constexpr std::int32_t kFramesPerMinute = kSecondsPerMinute * kFramesPerSecond;
// The pause before a CD's first track, two seconds, is also the usual
// pause before each audio track.
inline constexpr std::int32_t kPregapSectors = 2 * kFramesPerSecond;
// 00:02:00 is block 0: the first track's pregap lies before it.
inline constexpr std::int32_t kLbaZeroFrames = kPregapSectors;
// Addresses count 100 minutes and wrap; minutes 90 to 99 are the lead-in,
// which lies before block 0.
inline constexpr std::int32_t kWrapFrames = 100 * kFramesPerMinute;
inline constexpr std::uint8_t kFirstLeadInMinute = 90;
// The track number the TOC, the cue sheet and the Q sub-channel give the
// lead-out.
inline constexpr std::uint8_t kLeadOutTrack = 0xAA;

// Two decimal digits in one byte (values of 100 and up keep their last two
// digits).
constexpr std::uint8_t ToBcd(std::uint8_t value)
{
    return static_cast<std::uint8_t>(((value / 10) % 10) << 4 | (value % 10));
}
constexpr std::uint8_t FromBcd(std::uint8_t bcd)
{
    return static_cast<std::uint8_t>((bcd >> 4) * 10 + (bcd & 0x0F));
}

} // namespace DiscAddress

// A CD address or duration in minutes, seconds and frames. Minutes 90 to
// 99 stand for the lead-in area, which lies before block 0.
struct MSF {
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint8_t frame = 0;

    MSF() = default;
    MSF(std::uint8_t m, std::uint8_t s, std::uint8_t f) : minute(m), second(s), frame(f) {}

    // An offset of 150 turns a block address into an absolute address;
    // 0 keeps a duration. Every field is kept to 8 bits.
    static MSF FromFrames(std::uint32_t frames, std::uint32_t offset);
    // The absolute address of a block; negative blocks are lead-in
    // addresses (-1 is 99:59:74) and the minutes wrap at 100.
    static MSF FromLba(std::int32_t lba);
    // The block of an absolute address (the inverse of FromLba).
    std::int32_t ToLba() const;

    MSF& operator++();
    MSF& operator--();
    MSF& operator+=(const MSF& b);

    bool IsZero() const { return minute == 0 && second == 0 && frame == 0; }
    explicit operator bool() const { return !IsZero(); }

    // Each field becomes its two-digit binary-coded-decimal form.
    void ToBCD();
    // Minute, second and frame into three bytes, as answers carry them.
    void Store(std::uint8_t* out) const
    {
        out[0] = minute;
        out[1] = second;
        out[2] = frame;
    }
};

static_assert(sizeof(MSF) == 3);

// minute * 4500 + second * 75 + frame, less 450150 for minutes 90 and up
// (the lead-in: 90:00:00 is -45150, 99:59:74 is -151).
std::int32_t MSFToFrames(std::uint8_t minute, std::uint8_t second, std::uint8_t frame);
std::int32_t MSFToFrames(const MSF& msf);
void FramesToMSF(std::uint32_t frames, std::uint8_t& minute, std::uint8_t& second, std::uint8_t& frame,
                 std::uint32_t offset);
// "mm:ss:ff" of a frame count (the minutes kept to 8 bits).
std::string MSFString(std::uint32_t frames);

// Field-wise sum with carries; the minute is not wrapped at 100.
MSF operator+(const MSF& a, const MSF& b);
// Difference of the frame counts as a duration (a negative one wraps).
MSF operator-(const MSF& a, const MSF& b);
bool operator==(const MSF& a, const MSF& b);
bool operator<(const MSF& a, const MSF& b);
bool operator<=(const MSF& a, const MSF& b);
