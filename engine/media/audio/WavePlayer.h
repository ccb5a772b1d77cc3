// Plays CD audio on the default sound device through a fixed ring of
// buffers: a write waits while every buffer is queued, so a caller feeding
// it runs at playing speed. Without a sound device it plays silently in
// time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/media/audio/SoundSink.h"

namespace Media {

class WavePlayer {
public:
    WavePlayer(int bufferCount, int bufferBytes, const SoundDevice& device = SoundDevice());
    ~WavePlayer();
    WavePlayer(const WavePlayer&) = delete;
    WavePlayer& operator=(const WavePlayer&) = delete;

    // Bytes placed in buffers that went to the device.
    unsigned Write(const void* data, unsigned length);
    // Sends what the current buffer holds and waits until all has played.
    void Flush();
    // Stops at once; queued buffers are dropped.
    void Reset();
    // Whole seconds played.
    unsigned GetPosition();
    // No sound device: playing is silent.
    bool Silent() const { return m_silent; }

private:
    std::unique_ptr<ISoundSink> m_sink;
    bool m_silent = false;
    std::vector<std::uint8_t> m_buffer; // the buffer being filled
    std::size_t m_fill = 0;
};

} // namespace Media
