// Where the player's buffers go: ALSA on a sound device, or a silent sink
// that only keeps time when no sound device exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Media {

// An ALSA device name; `configuration`, when given, is ALSA configuration
// text that defines the name (a file PCM in tests), read instead of the
// system's.
struct SoundDevice {
    std::string name = "default";
    std::string configuration;
};

// The device the engine plays on ("default" until set; a test points it at
// a file PCM).
SoundDevice PlaybackDevice();
void SetPlaybackDevice(const SoundDevice& device);

class ISoundSink {
public:
    virtual ~ISoundSink() = default;
    // Queues whole stereo samples; blocks while `queueBytes` are still to
    // be played.
    virtual bool Send(const std::uint8_t* data, std::size_t bytes) = 0;
    // Waits until everything queued has played.
    virtual void Drain() = 0;
    // Drops what is queued at once.
    virtual void Drop() = 0;
    // Bytes the device has played so far.
    virtual std::uint64_t PlayedBytes() = 0;
};

// ALSA playback of CD audio with a queue of about `queueBytes`; null when
// the device cannot be opened or set up.
std::unique_ptr<ISoundSink> OpenAlsaSink(const SoundDevice& device, std::size_t periodBytes, std::size_t queueBytes);

// Plays nothing at the pace of the engine's clock.
std::unique_ptr<ISoundSink> MakeSilentSink(std::size_t queueBytes);

} // namespace Media
