/*
 * Decodes audio files to CD audio for a track reader, and offers play time, a looping preview and
 * plug-in loading beside it. The reader's calls go Open, Start, Read until it returns false, then
 * Stop; decoding runs on the caller's thread while the decoder's own thread waits to close the
 * source. The preview works the other way round, decoding and playing on its own thread. One
 * preview at most is held in a global slot, and play-time queries empty that slot before they
 * count.
 */
#include "engine/media/audio/AudioDecoder.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/media/audio/WavePlayer.h"
#include "engine/support/threads/KThreadAttributes.h"
#include "engine/support/threads/KWaitForAnyEvent.h"

namespace gBassLib {

namespace {

std::atomic<bool> g_unavailable{false};

// Preview: one looping playback for the process, on its own thread.
class Preview : public KThread {
public:
    explicit Preview(const KString& path) : m_path(path) {}
    ~Preview() override
    {
        // Run uses m_path and m_source, so the thread must have ended before they are destroyed.
        Cancel();
        Join();
    }

    bool Begin(KString* refusal)
    {
        // Opening here, before the thread starts, lets a refusal reach the caller directly.
        if (!m_source.Open(m_path)) {
            if (refusal)
                *refusal = m_source.Refusal();
            return false;
        }
        return Start();
    }

    void Run() override
    {
        constexpr int kBuffers = 8;
        constexpr int kBufferBytes = 588 * Media::kCdFrameBytes; // 1/75 s, one CD sector
        Media::WavePlayer player(kBuffers, kBufferBytes, Media::PlaybackDevice());
        // Four sectors per read: 4 * 588 frames, or 9408 bytes at 4 bytes a frame.
        std::vector<std::uint8_t> block(kBufferBytes * 4);
        while (!IsCancelRequested()) {
            const std::size_t n = m_source.Read(block.data(), block.size());
            if (n == 0) {
                // Loops until stopped; a file that fails midway stops.
                if (m_source.Failed() || !m_source.Open(m_path))
                    break;
                continue;
            }
            player.Write(block.data(), static_cast<unsigned>(n));
        }
        player.Reset();
    }

private:
    KString m_path;
    Media::PcmSource m_source;
};

std::mutex g_previewLock;
std::unique_ptr<Preview> g_preview;

std::mutex g_pluginLock;
std::vector<void*> g_plugins; // kept until the process ends

void EndPreview()
{
    // Declared outside the locked scope, so the preview is destroyed, and its thread joined, after
    // the lock is released. Other callers do not wait on the lock for playback to wind down.
    std::unique_ptr<Preview> ending;
    {
        std::lock_guard<std::mutex> guard(g_previewLock);
        ending = std::move(g_preview);
    }
}

} // namespace

bool IsLoaded()
{
    return !g_unavailable.load();
}

void SetUnavailableForTesting(bool unavailable)
{
    g_unavailable = unavailable;
}

bool GetPrecisePlayTime(const KString& path, double* seconds, KString* refusal)
{
    if (!IsLoaded())
        return false;
    EndPreview();
    double counted = 0;
    if (!Media::CountPlayTime(path, counted, refusal))
        return false;
    if (seconds)
        *seconds = counted;
    return true;
}

bool GetPlayTime(const KString& path, int* seconds, KString* refusal)
{
    double precise = 0;
    if (!GetPrecisePlayTime(path, &precise, refusal))
        return false;
    // Truncates: 215.9 seconds gives 215.
    if (seconds)
        *seconds = static_cast<int>(precise);
    return true;
}

bool PlayFile(const KString& path, KString* refusal)
{
    if (!IsLoaded())
        return false;
    // The old preview ends before the new file is tried, so a refused file leaves nothing playing.
    EndPreview();
    auto preview = std::make_unique<Preview>(path);
    if (!preview->Begin(refusal))
        return false;
    std::lock_guard<std::mutex> guard(g_previewLock);
    g_preview = std::move(preview);
    return true;
}

void StopPlayback()
{
    if (IsLoaded())
        EndPreview();
}

bool LoadPlugin(const KString& path)
{
    if (!IsLoaded())
        return false;
    // RTLD_NOW makes a plug-in with unresolved symbols fail here and not at a later call;
    // RTLD_LOCAL keeps its symbols from resolving those of libraries loaded afterwards.
    void* handle = dlopen(path.Utf8Str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    std::lock_guard<std::mutex> guard(g_pluginLock);
    g_plugins.push_back(handle);
    return true;
}

std::unique_ptr<BDecoder> CreateDecoder(CallBacks*)
{
    return std::make_unique<CDecoder>();
}

CDecoder::CDecoder()
{
    // Run waits on m_condition, so the events have to be tied to it before the thread starts.
    m_stopEvent.AddWaiter(&m_condition);
    m_doneEvent.AddWaiter(&m_condition);
}

CDecoder::~CDecoder()
{
    Stop();
}

void CDecoder::SetSource(const KString& path)
{
    // Takes effect at the next Open; a source already open is left as it is.
    m_path = path;
}

bool CDecoder::Open(unsigned bufferUnits)
{
    // A decoder opened again starts over with the source.
    ReleaseSource();
    m_stopEvent.Reset();
    m_doneEvent.Reset();
    m_failed = false;
    m_bufferBytes = bufferUnits * kBytesPerUnit;
    return IsLoaded() && m_source.Open(m_path);
}

bool CDecoder::Start()
{
    KThreadAttributes attributes;
    attributes.SetPriority(KThreadAttributes::MaxPriority - 5);
    return KThread::Start(attributes);
}

bool CDecoder::Read(void* destination, unsigned length, int* got)
{
    if (!m_source.IsOpen() || m_source.Ended() || m_failed)
        return false;
    // A read never exceeds the size given to Open: with 2 units of 32 bytes, a request for 100
    // bytes is cut to 64, and the clearing below stops there too.
    length = std::min(length, m_bufferBytes);
    auto* out = static_cast<std::uint8_t*>(destination);
    const std::size_t n = m_source.Read(out, length);
    // Bytes decoded before a failure are still handed out; the next Read then returns false.
    if (m_source.Failed())
        m_failed = true;
    if (n == 0)
        return false;
    std::memset(out + n, 0, length - n);
    if (got)
        *got = static_cast<int>(n);
    return true;
}

void CDecoder::Run()
{
    // Decoding happens in Read on the caller's thread; this thread frees
    // the source once the reader is done with it.
    while (KWaitForAnyEvent({&m_stopEvent}, m_condition) != 0 && !IsCancelRequested()) {
    }
    m_source.Close();
    m_doneEvent.Set();
}

void CDecoder::Stop()
{
    // The event must be set before Join, or Run would keep waiting. Releasing the source after the
    // join also covers a decoder that was opened but whose thread never ran.
    m_stopEvent.Set();
    Join();
    ReleaseSource();
}

void CDecoder::Close()
{
    // Sets the read limit to zero until the next Open; closing the source is left to Stop.
    m_bufferBytes = 0;
}

bool CDecoder::Failed() const
{
    return m_failed;
}

void CDecoder::ReleaseSource()
{
    m_source.Close();
}

} // namespace gBassLib
