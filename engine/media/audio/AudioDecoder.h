// The decoder an audio track reader pulls CD audio from, and the library
// functions around it: play time, preview playback and decoder plug-ins.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/media/audio/PcmSource.h"
#include "engine/support/threads/KCondition.h"
#include "engine/support/threads/KEvent.h"
#include "engine/support/text/KString.h"
#include "engine/support/threads/KThread.h"

class CallBacks;

namespace gBassLib {

class BDecoder {
public:
    virtual bool Open(unsigned bufferUnits) = 0;
    virtual void SetSource(const KString& path) = 0;
    virtual bool Start() = 0;
    // false at the end of the stream or when decoding failed (Failed()
    // tells which); otherwise `length` bytes of the destination are
    // cleared and *got of them hold decoded audio.
    virtual bool Read(void* destination, unsigned length, int* got) = 0;
    virtual void Stop() = 0;
    virtual void Close() = 0;
    virtual ~BDecoder() = default;

    // The source could not be decoded to its end: the caller must report
    // it, never fill the rest with silence as if the file had ended.
    virtual bool Failed() const = 0;
};

// Decodes on the calling thread; its own thread only waits for Stop and
// then frees the decoding state, so Stop leaves nothing open.
class CDecoder : public BDecoder, public KThread {
public:
    static constexpr unsigned kBytesPerUnit = 32;

    CDecoder();
    ~CDecoder() override;

    bool Open(unsigned bufferUnits) override;
    void SetSource(const KString& path) override;
    bool Start() override;
    bool Read(void* destination, unsigned length, int* got) override;
    void Stop() override;
    void Close() override;
    bool Failed() const override;

    void Run() override;

private:
    void ReleaseSource();

    KString m_path;
    unsigned m_bufferBytes = 0;
    Media::PcmSource m_source;
    bool m_failed = false;
    KCondition m_condition;
    KEvent m_stopEvent{false, false};
    KEvent m_doneEvent{false, false};
};

// The decoding library is part of the engine; only the switch below makes
// it report itself missing (for the paths that answer "library not found").
bool IsLoaded();
void SetUnavailableForTesting(bool unavailable);

// Length of the file as CD audio; the whole-second form truncates. A
// path the source refuses before decoding (not a regular file) gives
// false with the refusal, naming the path, in `refusal`.
bool GetPlayTime(const KString& path, int* seconds, KString* refusal = nullptr);
bool GetPrecisePlayTime(const KString& path, double* seconds, KString* refusal = nullptr);
// Preview on the default sound device, looping until stopped, replaced by
// the next preview or by a play-time query.
bool PlayFile(const KString& path, KString* refusal = nullptr);
void StopPlayback();
// A decoder plug-in: a shared library loaded and kept for the process.
bool LoadPlugin(const KString& path);

std::unique_ptr<BDecoder> CreateDecoder(CallBacks* callbacks);

} // namespace gBassLib
