// The recorder's write buffer: filled by WRITE commands, drained at the
// current write speed as time passes on the recorder's clock. A write that
// finds the buffer run dry while a track is being streamed is an underrun.
// A drive without a speed limit records each write as it arrives: its
// buffer stays empty and never runs dry.
#pragma once

#include <chrono>
#include <cstdint>

namespace Platform {

class DriveBuffer {
public:
    DriveBuffer(uint32_t capacityBytes, uint32_t speedKBs, bool limited = true);

    void SetSpeed(uint32_t speedKBs, std::chrono::nanoseconds now);
    // Adds a write's bytes; true when the buffer had run empty since the
    // previous write of the same stream.
    bool Accept(uint64_t bytes, std::chrono::nanoseconds now);
    // How long the drive still records before `bytes` more fit in.
    std::chrono::nanoseconds TimeUntilRoom(uint64_t bytes, std::chrono::nanoseconds now);
    // SYNCHRONIZE CACHE and closing: everything is recorded, the stream ends.
    void Drain(std::chrono::nanoseconds now);

    uint32_t Capacity() const { return m_capacity; }
    uint32_t Fill(std::chrono::nanoseconds now);

private:
    void Advance(std::chrono::nanoseconds now);

    uint32_t m_capacity;
    bool m_limited;
    double m_bytesPerNs;
    double m_fill = 0;
    bool m_streaming = false;
    bool m_ranDry = false;
    std::chrono::nanoseconds m_last{0};
};

} // namespace Platform
