/*
 * Cuts writes of any length into buffers of one fixed size and passes each full one to a sink,
 * whose blocking sets the caller's pace. Bytes that don't fill a buffer stay in m_buffer until a
 * later Write completes it, Flush sends it short, or Reset discards it. The constructor falls back
 * to the silent sink, so the other methods use m_sink without testing it. The playback device
 * setting is shared by the process and guarded by a lock.
 */
#include "engine/media/audio/WavePlayer.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/media/audio/PcmSource.h"

namespace Media {

namespace {

std::mutex g_playbackLock;
SoundDevice g_playbackDevice;

} // namespace

SoundDevice PlaybackDevice()
{
    // The copy is made under the lock, so the caller's strings don't change when another thread
    // sets the device.
    std::lock_guard<std::mutex> guard(g_playbackLock);
    return g_playbackDevice;
}

void SetPlaybackDevice(const SoundDevice& device)
{
    std::lock_guard<std::mutex> guard(g_playbackLock);
    g_playbackDevice = device;
}

WavePlayer::WavePlayer(int bufferCount, int bufferBytes, const SoundDevice& device)
    : m_buffer(static_cast<std::size_t>(std::max(bufferBytes, kCdFrameBytes)))
{
    // The minimum of one CD frame per buffer and one buffer keeps sizes above zero; Write would
    // never advance with an empty buffer.
    const std::size_t queue = m_buffer.size() * static_cast<std::size_t>(std::max(bufferCount, 1));
    m_sink = OpenAlsaSink(device, m_buffer.size(), queue);
    if (!m_sink) {
        m_sink = MakeSilentSink(queue);
        m_silent = true;
    }
}

WavePlayer::~WavePlayer()
{
    Reset();
}

unsigned WavePlayer::Write(const void* data, unsigned length)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    unsigned sent = 0;
    unsigned placed = 0;
    while (placed < length) {
        const std::size_t n = std::min<std::size_t>(m_buffer.size() - m_fill, length - placed);
        std::memcpy(m_buffer.data() + m_fill, bytes + placed, n);
        m_fill += n;
        placed += static_cast<unsigned>(n);
        if (m_fill < m_buffer.size())
            break;
        m_sink->Send(m_buffer.data(), m_fill);
        m_fill = 0;
        // Counts only this call's bytes that have left the buffer. With a 10000-byte buffer
        // holding 6000, a write of 8000 sends one buffer and returns 4000, while the other 4000
        // stay behind.
        sent = placed;
    }
    return sent;
}

void WavePlayer::Flush()
{
    if (m_fill > 0)
        m_sink->Send(m_buffer.data(), m_fill);
    m_fill = 0;
    m_sink->Drain();
}

void WavePlayer::Reset()
{
    m_sink->Drop();
    m_fill = 0;
}

unsigned WavePlayer::GetPosition()
{
    return static_cast<unsigned>(m_sink->PlayedBytes() / kCdBytesPerSecond);
}

} // namespace Media
