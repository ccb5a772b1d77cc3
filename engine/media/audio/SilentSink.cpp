#include <algorithm>

#include "engine/media/audio/PcmSource.h"
#include "engine/media/audio/SoundSink.h"
#include "engine/support/time/KClock.h"

namespace Media {

namespace {

// A device that plays at CD speed into nothing, so that whatever follows
// playback (progress, the end of a track) runs as it would with sound.
class SilentSink : public ISoundSink {
public:
    explicit SilentSink(std::size_t queueBytes) : m_queueBytes(queueBytes) {}

    bool Send(const std::uint8_t*, std::size_t bytes) override
    {
        Start();
        m_queued += bytes;
        while (m_queued - PlayedBytes() > m_queueBytes)
            KClock::Sleep(SleepFor(m_queued - m_queueBytes));
        return true;
    }

    void Drain() override
    {
        Start();
        while (PlayedBytes() < m_queued)
            KClock::Sleep(SleepFor(m_queued));
    }

    void Drop() override
    {
        m_played = PlayedBytes();
        m_queued = m_played;
        m_started = false;
    }

    std::uint64_t PlayedBytes() override
    {
        if (!m_started)
            return m_played;
        const std::int64_t elapsed = std::max<std::int64_t>(0, KClock::Now() - m_start);
        const std::uint64_t played = m_played + static_cast<std::uint64_t>(elapsed) * kCdBytesPerSecond / 1000;
        return std::min(played, m_queued);
    }

private:
    void Start()
    {
        if (m_started && PlayedBytes() < m_queued)
            return;
        // The queue ran dry: playing starts again from now.
        m_played = m_queued;
        m_start = KClock::Now();
        m_started = true;
    }

    std::uint32_t SleepFor(std::uint64_t untilBytes)
    {
        const std::uint64_t missing = untilBytes - std::min(untilBytes, PlayedBytes());
        return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, missing * 1000 / kCdBytesPerSecond));
    }

    std::size_t m_queueBytes;
    bool m_started = false;
    std::int64_t m_start = 0;
    std::uint64_t m_played = 0; // bytes played before m_start
    std::uint64_t m_queued = 0;
};

} // namespace

std::unique_ptr<ISoundSink> MakeSilentSink(std::size_t queueBytes)
{
    return std::make_unique<SilentSink>(queueBytes);
}

} // namespace Media
