#pragma once

#include <cstdint>

#include "engine/support/KString.h"

// A CD address or duration in minutes, seconds and frames (75 frames a
// second, 60 seconds a minute). Minutes 90 to 99 stand for the lead-in area,
// which lies before block 0.
struct MSF {
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint8_t frame = 0;

    MSF() = default;
    MSF(std::uint8_t m, std::uint8_t s, std::uint8_t f) : minute(m), second(s), frame(f) {}

    // An offset of 150 turns a block address into an absolute address;
    // 0 keeps a duration. Every field is kept to 8 bits.
    static MSF FromFrames(std::uint32_t frames, std::uint32_t offset);

    MSF& operator++();
    MSF& operator--();
    MSF& operator+=(const MSF& b);

    bool IsZero() const { return minute == 0 && second == 0 && frame == 0; }
    explicit operator bool() const { return !IsZero(); }

    // Each field becomes its two-digit binary-coded-decimal form.
    void ToBCD();
};

static_assert(sizeof(MSF) == 3);

// minute * 4500 + second * 75 + frame, less 450150 for minutes 90 and up
// (the lead-in: 90:00:00 is -45150, 99:59:74 is -151).
std::int32_t MSFToFrames(std::uint8_t minute, std::uint8_t second, std::uint8_t frame);
std::int32_t MSFToFrames(const MSF& msf);
void FramesToMSF(std::uint32_t frames, std::uint8_t& minute, std::uint8_t& second, std::uint8_t& frame,
                 std::uint32_t offset);
// "mm:ss:ff" of a frame count.
KString MSFText(std::uint32_t frames);

// Field-wise sum with carries; the minute is not wrapped at 100.
MSF operator+(const MSF& a, const MSF& b);
// Difference of the frame counts as a duration (a negative one wraps).
MSF operator-(const MSF& a, const MSF& b);
bool operator==(const MSF& a, const MSF& b);
bool operator<(const MSF& a, const MSF& b);
bool operator<=(const MSF& a, const MSF& b);
