// Playing an audio track of the disc on the sound device, one sector at a
// time, with progress following the sound actually played.
#include <atomic>
#include <vector>

#include "discformat/DiscAddress.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/disc/DiscReader.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/media/audio/WavePlayer.h"
#include "engine/media/tasks/DiscTrackTasks.h"
#include "engine/media/tasks/TrackReading.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/threads/KThread.h"

namespace Media {

namespace {

// Feeds the track's sectors to the sound device, then keeps watching the play position, because
// the last write comes before the last sound is heard. Progress is derived from the player's
// position in whole seconds, not from the sectors read. An abort is noticed at the next sector or
// poll and leaves Play as an exception, which Run turns into a code.
constexpr int kPlayerBuffers = 5;
// Playback is followed until about a second before its end; the flush
// waits for the rest.
constexpr std::uint32_t kFollowedUntilEnd = 76;
// Also sets how soon an abort is noticed once the sectors are all written.
constexpr std::uint32_t kFollowPollMs = 35;

class AudioTrackPlayTask : public Projects::ITask, public DrvLib::IReadErrorsCallBacks {
public:
    AudioTrackPlayTask(std::uint16_t track, CallBacks* callbacks) : m_track(track), m_callbacks(callbacks) {}

    int Run(DrvLib::MMDevice* device) override
    {
        m_device = device;
        try {
            if (!device)
                throw KException(ErrGeneral);
            Play();
            return ErrNone;
        } catch (...) {
            return FailureCode(CodeOfCaughtException("playing the track", ErrUnknown));
        }
    }
    bool HasWrittenToMedium() override { return false; }
    std::uint64_t GetTotalBytes() override { return m_trackBytes; }
    void Abort() override { m_abort = true; }

    void OnReadError(std::int32_t, std::uint32_t) override {}
    void OnUnreadableSector(std::uint32_t, std::int32_t) override {}

private:
    void Play()
    {
        DrvLib::TrackInformation info;
        // A dataForm of 0 marks an audio track; other tracks are refused before a player is
        // created. A failed query is reported with the same general code.
        if (DrvLib::QueryTrackInformation(*m_device, m_track, info, DrvLib::kQueryEverything) != ErrNone ||
            info.dataForm != 0)
            throw KException(ErrGeneral);
        // GetTotalBytes returns 0 until this point.
        m_trackBytes = std::uint64_t(info.size) * kCdSectorBytes;
        WavePlayer player(kPlayerBuffers, static_cast<int>(kCdSectorBytes), PlaybackDevice());
        std::vector<std::uint8_t> sector(kCdSectorBytes);
        const DrvLib::ReadErrorCorrectionParams correction{1, 1, 20, 20};
        DrvLib::DiscReader reader(m_device, info.start, info.size, kCdSectorBytes, correction, this);
        for (std::uint32_t done = 0; done < info.size; ++done) {
            CheckAbort(player);
            std::uint32_t read = 0;
            // The buffer would otherwise still hold the previous sector. Silence of the same
            // length keeps the following sound in its place and the position in step with the
            // track.
            if (!reader.Read(sector.data(), kCdSectorBytes, 1, read) || read == 0)
                std::fill(sector.begin(), sector.end(), 0);
            player.Write(sector.data(), kCdSectorBytes);
            Report(player.GetPosition(), info.size);
        }
        // Keeps the unsigned subtraction below from wrapping. A track of 76 sectors or fewer goes
        // straight to the flush.
        if (info.size > kFollowedUntilEnd) {
            for (;;) {
                CheckAbort(player);
                const unsigned played = player.GetPosition();
                Report(played, info.size);
                // For 1000 sectors the limit is 924: at 12 seconds 900 frames are played and
                // polling goes on, at 13 seconds 975 are and it ends. The position moves in whole
                // seconds, so the margin of just over a second lets the limit be reached before
                // the sound runs out.
                if (played * DiscAddress::kFramesPerSecond >= info.size - kFollowedUntilEnd)
                    break;
                KThread::Sleep(kFollowPollMs);
            }
        }
        player.Flush();
        // The fraction is set to 1 outright, since a position in whole seconds may lie below the
        // full length: 1000 sectors last 13.3 seconds, but 13 seconds are 975 sectors.
        if (m_callbacks)
            m_callbacks->SetProgress(1.0f, 0, 0,
                                     double(player.GetPosition()) * DiscAddress::kFramesPerSecond * kCdSectorBytes,
                                     double(m_trackBytes));
    }

    void CheckAbort(WavePlayer& player)
    {
        if (!m_abort)
            return;
        // The reset comes before the throw because the player is a local of Play and is destroyed
        // as the exception leaves it. The flush is skipped on this path.
        player.Reset();
        throw KException(ErrAbortedByUser);
    }

    void Report(unsigned played, std::uint32_t sectors)
    {
        if (!m_callbacks)
            return;
        // Ten seconds of a 3000-sector track are 750 frames, a fraction of 0.25 and 1764000 bytes.
        // The division below has no zero to fear, as both calls are reached just for tracks with
        // sectors.
        const double frames = double(played) * DiscAddress::kFramesPerSecond;
        m_callbacks->SetProgress(static_cast<float>(frames / sectors), 0, 0, frames * kCdSectorBytes,
                                 double(m_trackBytes));
    }

    std::uint16_t m_track;
    CallBacks* m_callbacks;
    DrvLib::MMDevice* m_device = nullptr;
    std::atomic<bool> m_abort{false};
    std::uint64_t m_trackBytes = 0;
};

} // namespace

std::unique_ptr<Projects::ITask> CreateAudioTrackPlayTask(std::uint16_t track, CallBacks* callbacks)
{
    return std::make_unique<AudioTrackPlayTask>(track, callbacks);
}

} // namespace Media
