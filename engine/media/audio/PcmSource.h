// Any audio file FFmpeg's libraries decode, delivered as CD audio: 44,100 Hz,
// 16-bit signed little-endian, two interleaved channels. Every source is
// resampled and mixed down (or up) by the resampler; nothing reaches a
// caller at its own rate or channel count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/support/text/KString.h"

namespace Media {

constexpr int kCdSampleRate = 44100;
constexpr int kCdChannels = 2;
constexpr int kCdFrameBytes = 4;                                 // one stereo sample of 16 bits
constexpr int kCdBytesPerSecond = kCdSampleRate * kCdFrameBytes; // 176,400

class PcmSource {
public:
    PcmSource();
    ~PcmSource();
    PcmSource(const PcmSource&) = delete;
    PcmSource& operator=(const PcmSource&) = delete;

    // False when the file cannot be opened or holds no decodable audio.
    // Every audio file is opened here, and only as a regular file: a FIFO
    // or a device is refused at once instead of waiting for a writer.
    bool Open(const KString& path);
    void Close();
    bool IsOpen() const;
    // Why the last Open refused the path before decoding, naming it; empty
    // when it opened or failed for another reason.
    const KString& Refusal() const { return m_refusal; }

    // Up to `length` bytes (whole stereo samples); fewer only at the end.
    // 0 at the end of the stream or after a failure.
    std::size_t Read(std::uint8_t* destination, std::size_t length);
    // The stream ended normally (every sample delivered).
    bool Ended() const;
    // Decoding stopped on damaged or unreadable data: what was delivered
    // is not the whole file.
    bool Failed() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
    KString m_refusal;
};

// Seconds of CD audio the file decodes to, counted sample by sample (a
// container's duration is only an estimate for variable-rate MP3); false
// when the file cannot be opened or fails to decode to its end, with the
// source's refusal in `refusal` when there is one.
bool CountPlayTime(const KString& path, double& seconds, KString* refusal = nullptr);

} // namespace Media
