/*
 * Turns the decoding library's yes-or-no answers into engine error codes and works out how much
 * disc space an audio file takes. Each operation first checks that the library is present, then
 * calls it, and a refusal text travels back to the host through the callbacks. The size
 * calculation builds on the precise play time and rounds up to whole CD frames.
 */
#include "engine/media/audio/AudioFileFunctions.h"

#include <cmath>

#include "discformat/DiscAddress.h"
#include "discformat/SectorSizes.h"
#include "engine/media/audio/AudioDecoder.h"
#include "engine/media/audio/PcmSource.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/host/EngineText.h"

namespace Media {

namespace {

constexpr std::uint64_t kSectorBytes = DiscFormat::kRawSectorSize;

// 15 for a file that does not decode; a refused path also goes to the host.
int NotDecodable(CallBacks* callbacks, const KString& refusal)
{
    // No refusal text means there is nothing to tell the host beyond the code.
    if (refusal.IsEmpty())
        return ErrInvalidFileFormat;
    return ReportFailure(callbacks, KException(ErrInvalidFileFormat, refusal));
}

} // namespace

int AudioFilePrecisePlayTime(const KString& path, double& seconds, CallBacks* callbacks)
{
    // Checked first because the query below returns false for a missing library as well, which
    // would then read as an undecodable file.
    if (!gBassLib::IsLoaded())
        return ErrBassNotFound;
    KString refusal;
    return gBassLib::GetPrecisePlayTime(path, &seconds, &refusal) ? ErrNone : NotDecodable(callbacks, refusal);
}

int AudioFilePlayTime(const KString& path, int& seconds, CallBacks* callbacks)
{
    if (!gBassLib::IsLoaded())
        return ErrBassNotFound;
    KString refusal;
    return gBassLib::GetPlayTime(path, &seconds, &refusal) ? ErrNone : NotDecodable(callbacks, refusal);
}

int AudioFileSizeOnDisc(const KString& path, std::uint64_t& bytes, CallBacks* callbacks, std::uint64_t* pcmBytes)
{
    double seconds = 0;
    // Any code but zero ends the call with bytes and pcmBytes untouched.
    if (const int code = AudioFilePrecisePlayTime(path, seconds, callbacks))
        return code;
    const auto frames = static_cast<std::uint64_t>(std::ceil(seconds * DiscAddress::kFramesPerSecond));
    // One frame fills one raw sector, so the rounded-up division gives the frame count back, and
    // the minimum of 1 covers an empty file. At 75 frames a second and 2352 bytes a sector, 10.001
    // seconds is 750.075 frames, so 751 sectors or 1766352 bytes.
    const std::uint64_t sectors = std::max<std::uint64_t>(1, (frames * kSectorBytes + kSectorBytes - 1) / kSectorBytes);
    bytes = sectors * kSectorBytes;
    // Not padded to a sector: the same 10.001 seconds gives 1764176 bytes.
    if (pcmBytes)
        *pcmBytes = static_cast<std::uint64_t>(std::llround(seconds * kCdBytesPerSecond));
    return ErrNone;
}

int AudioFilePlay(const KString& path, CallBacks* callbacks)
{
    if (!gBassLib::IsLoaded())
        return ErrBassNotFound;
    KString refusal;
    return gBassLib::PlayFile(path, &refusal) ? ErrNone : NotDecodable(callbacks, refusal);
}

int AudioFileStopPlayback()
{
    if (!gBassLib::IsLoaded())
        return ErrBassNotFound;
    gBassLib::StopPlayback();
    return ErrNone;
}

int AudioPluginLoad(const KString& path)
{
    if (!gBassLib::IsLoaded())
        return ErrBassNotFound;
    return gBassLib::LoadPlugin(path) ? ErrNone : ErrPluginLoad;
}

} // namespace Media
