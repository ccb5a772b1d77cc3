// Ripping: one audio track read in 27-sector blocks and encoded on the fly,
// tags from the disc's CD-Text and/or a title lookup; leading digital
// silence is left out. A process-wide spin-down stops the disc two seconds
// after a rip unless the next rip starts first.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/disc/DiscReader.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/media/audio/BassEncoder.h"
#include "engine/media/cdtext/ReadDiscCDText.h"
#include "engine/media/tasks/DiscTrackTasks.h"
#include "engine/media/tasks/TrackReading.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/threads/KThread.h"

namespace Media {

namespace {

// Rips one track on the thread that calls Run. Any waiting spin-down is dropped, the track is
// looked up and the tags are gathered before the encoder is created, because it takes the tags at
// construction. Blocks then go from the reader into the encoder until the track's sectors are used
// up. Failures travel as exceptions to Run, which discards the output and turns them into a code.
// The spin-down thread sits in a global behind a mutex and outlives the task that scheduled it, so
// the next rip or a shutdown can cancel it.
constexpr std::uint32_t kBlockSectors = 27; // 63504 bytes
constexpr std::uint32_t kSpinDownDelayMs = 2000;

// Network tag ids of a track.
constexpr int kNetworkArtist = 2;
constexpr int kNetworkTitle = 3;
constexpr int kNetworkGenre = 5;
constexpr int kNetworkComment = 6;
constexpr int kNetworkYear = 10;

// Stops the disc after the delay unless cancelled first.
class SpinDown : public KThread {
public:
    explicit SpinDown(std::unique_ptr<DrvLib::MMDevice> device) : m_device(std::move(device)) {}
    // Joining here keeps m_device alive until Run has returned, since members are destroyed after
    // this body. The wait can last as long as the rest of the delay if the cancel does not cut the
    // sleep short.
    ~SpinDown() override
    {
        Cancel();
        Join();
    }

    void Run() override
    {
        KThread::Sleep(kSpinDownDelayMs);
        // The flag is looked at once, after the sleep, so a cancel during the delay leaves the
        // disc turning.
        if (!IsCancelRequested())
            m_device->StartStopUnit(0);
    }

private:
    std::unique_ptr<DrvLib::MMDevice> m_device;
};

std::mutex g_spinDownLock;
// Holds at most one thread. One that has already stopped the disc stays here, with its device
// handle, until the next schedule or cancel takes it out.
std::unique_ptr<SpinDown> g_spinDown;

void ScheduleSpinDown(std::unique_ptr<DrvLib::MMDevice> device)
{
    if (!device)
        return;
    auto thread = std::make_unique<SpinDown>(std::move(device));
    // Declared before the guard so that it is destroyed after the lock is released: its destructor
    // joins the earlier thread, and holding the lock through that wait would block other callers.
    std::unique_ptr<SpinDown> earlier;
    std::lock_guard<std::mutex> guard(g_spinDownLock);
    earlier = std::move(g_spinDown);
    // If the thread cannot start, the global stays empty after the move above and no stop is
    // pending.
    if (thread->Start())
        g_spinDown = std::move(thread);
}

class AudioGrabbingTask : public Projects::ITask, public DrvLib::IReadErrorsCallBacks {
public:
    AudioGrabbingTask(const AudioGrabParameters& parameters, std::uint16_t track, const KString& path,
                      CallBacks* callbacks, INetworkTrackTags* networkTags,
                      std::unique_ptr<DrvLib::MMDevice> spinDownDevice)
        : m_parameters(parameters), m_track(track), m_path(path), m_callbacks(callbacks), m_networkTags(networkTags),
          m_spinDownDevice(std::move(spinDownDevice))
    {
    }

    int Run(DrvLib::MMDevice* device) override
    {
        m_device = device;
        if (!BassEncoderAvailable())
            return ErrBassEncNotFound;
        try {
            if (!device)
                throw KException(ErrNotAllowed);
            Grab();
            return ErrNone;
        } catch (...) {
            // The encoder may not exist yet, for example when the track query failed. A rip that
            // fails before its last step also schedules no spin-down.
            Discard();
            return FailureCode(CodeOfCaughtException("grabbing audio", ErrUnknown));
        }
    }
    bool HasWrittenToMedium() override { return false; }
    std::uint64_t GetTotalBytes() override { return 0; }
    // Just sets a flag. Grab looks at it before each block, so a block in progress is still read
    // and encoded.
    void Abort() override { m_abort = true; }

    void OnReadError(std::int32_t, std::uint32_t) override {}
    void OnUnreadableSector(std::uint32_t, std::int32_t) override {}

private:
    void Grab()
    {
        // A spin-down still pending from the last rip would stop this one.
        CancelPendingSpinDown();
        DrvLib::TrackInformation info;
        if (const int code = DrvLib::QueryTrackInformation(*m_device, m_track, info, DrvLib::kQueryEverything))
            throw KException(code);
        UseFastestReading(*m_device, true);
        FillTags();
        m_encoder = std::make_unique<BassEncoder>(m_parameters, m_tags);
        // The file exists before the first block is handed over.
        if (const int code = m_encoder->StartFile(m_path))
            throw KException(code);

        const DrvLib::ReadErrorCorrectionParams correction{1, 1, 20, 20};
        // The reader keeps the position itself, so the calls below pass a count and no address. It
        // reports to this object, whose two error callbacks do nothing; losses are counted from
        // the sectors returned instead.
        DrvLib::DiscReader reader(m_device, info.start, info.size, kCdSectorBytes, correction, this);
        std::vector<std::uint8_t> block(std::size_t(kBlockSectors) * kCdSectorBytes);
        const double trackBytes = double(info.size) * kCdSectorBytes;
        std::uint32_t done = 0;
        std::uint32_t unread = 0;
        bool heardSound = false;
        while (done < info.size) {
            if (m_abort)
                throw KException(ErrAbortedByUser);
            // The last block may be shorter: a track of 100 sectors is read as 27, 27, 27 and 19.
            const std::uint32_t n = std::min(kBlockSectors, info.size - done);
            std::uint32_t read = 0;
            if (!reader.Read(block.data(), static_cast<std::uint32_t>(block.size()), n, read))
                read = 0;
            // A failed read counts as zero sectors, and the min keeps the unsigned subtraction
            // from wrapping. With 27 asked for and 20 read, 7 are added.
            unread += n - std::min(read, n);
            std::size_t from = 0;
            const std::size_t bytes = std::size_t(read) * kCdSectorBytes;
            if (!heardSound) {
                // Silence means bytes that are exactly zero. A block without sound leaves from
                // equal to bytes, so the write below is skipped and the search goes on in the next
                // block; after the first sound, later zeros are kept.
                const auto first = std::find_if(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(bytes),
                                                [](std::uint8_t b) { return b != 0; });
                from = static_cast<std::size_t>(first - block.begin());
                heardSound = from < bytes;
                // Going back to the start of the frame keeps the samples aligned. With 4-byte
                // frames, a first non-zero byte at 1003 gives 1000.
                from -= from % kCdFrameBytes;
            }
            if (from < bytes && m_encoder->Write(block.data() + from, static_cast<unsigned>(bytes - from)) != ErrNone)
                throw KException(ErrGeneral);
            // Advances by the sectors asked for, not those read, so the loop ends and progress
            // reaches the full size whatever was skipped.
            done += n;
            Progress(double(done) / info.size, unread, double(done) * kCdSectorBytes, trackBytes);
        }
        Progress(1.0, unread, trackBytes, trackBytes);
        // A failure while finishing throws too, so that file is discarded like one broken off
        // earlier.
        const int finished = m_encoder->Stop();
        if (finished != ErrNone)
            throw KException(finished);
        ScheduleSpinDown(std::move(m_spinDownDevice));
    }

    void FillTags()
    {
        // In the combined modes the second source writes over the first, so the one named last
        // wins for the texts it sets and the others survive from the first.
        switch (m_parameters.TagExtraction) {
        case kTagsCDText: FillTagsFromCDText(); break;
        case kTagsNetwork: FillTagsFromNetwork(); break;
        case kTagsNetworkThenCDText:
            FillTagsFromNetwork();
            FillTagsFromCDText();
            break;
        case kTagsCDTextThenNetwork:
            FillTagsFromCDText();
            FillTagsFromNetwork();
            break;
        default: break;
        }
    }

    void FillTagsFromCDText()
    {
        CDTextEntryList entries;
        // The list is indexed by the track number as it stands, without subtracting one. A failed
        // read or a list too short for the track leaves the tags unchanged and does not fail the
        // rip.
        if (ReadDiscCDText(*m_device, entries) != ErrNone || m_track >= entries.size())
            return;
        const CDTextEntry& entry = entries[m_track];
        m_tags.artist = entry.texts[kTagPerformer];
        m_tags.title = entry.texts[kTagTitle];
        m_tags.comment = entry.texts[kTagMessage];
    }

    void FillTagsFromNetwork()
    {
        const int handle = m_parameters.NetworkTagsHandle;
        if (!m_networkTags || handle < 0)
            return;
        // The results are ignored because a tag that cannot be read leaves its text alone,
        // including one already taken from CD-Text.
        m_networkTags->GetTrackTag(handle, m_track, kNetworkArtist, m_tags.artist);
        m_networkTags->GetTrackTag(handle, m_track, kNetworkTitle, m_tags.title);
        m_networkTags->GetTrackTag(handle, m_track, kNetworkComment, m_tags.comment);
        m_networkTags->GetTrackTag(handle, m_track, kNetworkGenre, m_tags.genre);
        m_networkTags->GetTrackTag(handle, m_track, kNetworkYear, m_tags.year);
        // The rip takes over the handle the host put in the parameters and closes it once the last
        // tag is read.
        m_networkTags->CloseHandle(handle);
    }

    // A rip that did not finish leaves no file behind.
    void Discard()
    {
        if (m_encoder)
            m_encoder->Discard();
    }

    void Progress(double fraction, std::uint32_t unread, double bytesDone, double bytesTotal)
    {
        if (m_callbacks)
            m_callbacks->SetProgress(static_cast<float>(fraction), unread / 100000.0f, 0, bytesDone, bytesTotal);
    }

    AudioGrabParameters m_parameters;
    std::uint16_t m_track;
    KString m_path;
    CallBacks* m_callbacks;
    INetworkTrackTags* m_networkTags;
    // Owned here until the rip has finished, then handed to the spin-down thread. m_device below
    // is borrowed from the caller of Run.
    std::unique_ptr<DrvLib::MMDevice> m_spinDownDevice;
    DrvLib::MMDevice* m_device = nullptr;
    EncoderTags m_tags;
    std::unique_ptr<BassEncoder> m_encoder;
    std::atomic<bool> m_abort{false};
};

} // namespace

void CancelPendingSpinDown()
{
    // Declared before the guard, so the join happens outside the lock here too. When this function
    // returns the old thread has ended, and its stop command cannot arrive during a following rip.
    std::unique_ptr<SpinDown> pending;
    std::lock_guard<std::mutex> guard(g_spinDownLock);
    pending = std::move(g_spinDown);
}

std::unique_ptr<Projects::ITask> CreateAudioGrabbingTask(const AudioGrabParameters& parameters, std::uint16_t track,
                                                         const KString& outputPath, CallBacks* callbacks,
                                                         INetworkTrackTags* networkTags,
                                                         std::unique_ptr<DrvLib::MMDevice> spinDownDevice)
{
    return std::make_unique<AudioGrabbingTask>(parameters, track, outputPath, callbacks, networkTags,
                                               std::move(spinDownDevice));
}

} // namespace Media
