/*
 * Plays CD audio through ALSA behind the ISoundSink interface. Opening a sink quiets the library's
 * messages, opens the device by name or from its own configuration text, and agrees the format
 * before the sink is handed out. The sink then counts frames as it writes them, and the played
 * position is that count less what the device still holds. Counters are in frames while the
 * interface speaks in bytes.
 */
#include <alsa/asoundlib.h>

#include <cstdarg>
#include <mutex>

#include "engine/media/audio/PcmSource.h"
#include "engine/media/audio/SoundSink.h"

namespace Media {

namespace {

// ALSA prints its complaints (no sound card, unknown device) to standard
// error by default; the engine's host decides what its users see.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaMessages()
{
    // The handler is global to the library, so installing it once per process is enough, whichever
    // thread comes first.
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&QuietAlsa); });
}

snd_pcm_t* OpenPcm(const SoundDevice& device)
{
    snd_pcm_t* pcm = nullptr;
    if (device.configuration.empty()) {
        if (snd_pcm_open(&pcm, device.name.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0)
            return nullptr;
        return pcm;
    }
    // The name is looked up in a private configuration tree built from the device's text. Each
    // exit below releases whatever was created before it.
    snd_config_t* top = nullptr;
    snd_input_t* input = nullptr;
    if (snd_config_top(&top) < 0)
        return nullptr;
    if (snd_input_buffer_open(&input, device.configuration.data(), static_cast<ssize_t>(device.configuration.size())) <
        0) {
        snd_config_delete(top);
        return nullptr;
    }
    const int loaded = snd_config_load(top, input);
    snd_input_close(input);
    if (loaded < 0 || snd_pcm_open_lconf(&pcm, device.name.c_str(), SND_PCM_STREAM_PLAYBACK, 0, top) < 0)
        pcm = nullptr;
    snd_config_delete(top);
    return pcm;
}

class AlsaSink : public ISoundSink {
public:
    explicit AlsaSink(snd_pcm_t* pcm) : m_pcm(pcm) {}
    ~AlsaSink() override
    {
        snd_pcm_drop(m_pcm);
        snd_pcm_close(m_pcm);
    }

    bool SetUp(std::size_t periodBytes, std::size_t queueBytes)
    {
        snd_pcm_hw_params_t* hw = nullptr;
        snd_pcm_hw_params_alloca(&hw);
        unsigned rate = kCdSampleRate;
        snd_pcm_uframes_t period = periodBytes / kCdFrameBytes;
        snd_pcm_uframes_t buffer = queueBytes / kCdFrameBytes;
        // Order matters: the full configuration space is loaded first, each call narrows it, and
        // snd_pcm_hw_params installs the result before the device is prepared. The near forms take
        // the closest value the device offers. With 4-byte frames, a periodBytes of 2352 asks for
        // 588 frames.
        return snd_pcm_hw_params_any(m_pcm, hw) >= 0 &&
               snd_pcm_hw_params_set_access(m_pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
               snd_pcm_hw_params_set_format(m_pcm, hw, SND_PCM_FORMAT_S16_LE) >= 0 &&
               snd_pcm_hw_params_set_channels(m_pcm, hw, kCdChannels) >= 0 &&
               snd_pcm_hw_params_set_rate_near(m_pcm, hw, &rate, nullptr) >= 0 &&
               snd_pcm_hw_params_set_period_size_near(m_pcm, hw, &period, nullptr) >= 0 &&
               snd_pcm_hw_params_set_buffer_size_near(m_pcm, hw, &buffer) >= 0 && snd_pcm_hw_params(m_pcm, hw) >= 0 &&
               snd_pcm_prepare(m_pcm) >= 0;
    }

    bool Send(const std::uint8_t* data, std::size_t bytes) override
    {
        snd_pcm_uframes_t left = bytes / kCdFrameBytes;
        while (left > 0) {
            snd_pcm_sframes_t n = snd_pcm_writei(m_pcm, data, left);
            if (n < 0) {
                // An underrun (the queue ran dry) or a suspend: start again.
                if (snd_pcm_recover(m_pcm, static_cast<int>(n), 1) < 0)
                    return false;
                continue;
            }
            // A write may take fewer frames than asked, so the loop advances by what was accepted.
            left -= static_cast<snd_pcm_uframes_t>(n);
            data += n * kCdFrameBytes;
            m_written += static_cast<std::uint64_t>(n);
        }
        return true;
    }

    void Drain() override
    {
        snd_pcm_drain(m_pcm);
        m_drained = m_written;
        // Draining leaves the device stopped; it must be prepared before the next Send.
        snd_pcm_prepare(m_pcm);
    }

    void Drop() override
    {
        snd_pcm_drop(m_pcm);
        // Frames thrown away here count as played from now on.
        m_drained = m_written;
        snd_pcm_prepare(m_pcm);
    }

    std::uint64_t PlayedBytes() override
    {
        snd_pcm_sframes_t delay = 0;
        std::uint64_t queued = 0;
        // The delay is capped at the frames written since the last drain or drop. With 1000
        // written, 400 of them before the drain, and a delay of 700, 600 are queued and 400
        // played.
        if (m_written > m_drained && snd_pcm_delay(m_pcm, &delay) == 0 && delay > 0)
            queued = std::min<std::uint64_t>(static_cast<std::uint64_t>(delay), m_written - m_drained);
        return (m_written - queued) * kCdFrameBytes;
    }

private:
    snd_pcm_t* m_pcm;
    std::uint64_t m_written = 0; // frames
    std::uint64_t m_drained = 0; // frames written before the last drain or drop
};

} // namespace

std::unique_ptr<ISoundSink> OpenAlsaSink(const SoundDevice& device, std::size_t periodBytes, std::size_t queueBytes)
{
    SilenceAlsaMessages();
    snd_pcm_t* pcm = OpenPcm(device);
    if (!pcm)
        return nullptr;
    auto sink = std::make_unique<AlsaSink>(pcm);
    // On failure the sink's destructor closes the handle.
    if (!sink->SetUp(periodBytes, queueBytes))
        return nullptr;
    return sink;
}

} // namespace Media
