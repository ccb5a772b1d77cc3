#include "engine/media/audio/AudioFileFunctions.h"

#include <cmath>

#include "discformat/DiscAddress.h"
#include "discformat/SectorSizes.h"
#include "engine/media/audio/AudioDecoder.h"
#include "engine/support/errors/EngineErrors.h"

namespace Media {

namespace {

constexpr std::uint64_t kSectorBytes = DiscFormat::kRawSectorSize;

} // namespace

int AudioFilePrecisePlayTime(const KString& path, double& seconds)
{
    if (!gBassLib::IsLoaded())
        return ErrBassNotFound;
    return gBassLib::GetPrecisePlayTime(path, &seconds) ? ErrNone : ErrInvalidFileFormat;
}

int AudioFilePlayTime(const KString& path, int& seconds)
{
    if (!gBassLib::IsLoaded())
        return ErrBassNotFound;
    return gBassLib::GetPlayTime(path, &seconds) ? ErrNone : ErrInvalidFileFormat;
}

int AudioFileSizeOnDisc(const KString& path, std::uint64_t& bytes)
{
    double seconds = 0;
    if (const int code = AudioFilePrecisePlayTime(path, seconds))
        return code;
    const auto frames = static_cast<std::uint64_t>(std::ceil(seconds * DiscAddress::kFramesPerSecond));
    const std::uint64_t sectors = std::max<std::uint64_t>(1, (frames * kSectorBytes + kSectorBytes - 1) / kSectorBytes);
    bytes = sectors * kSectorBytes;
    return ErrNone;
}

int AudioFilePlay(const KString& path)
{
    if (!gBassLib::IsLoaded())
        return ErrBassNotFound;
    return gBassLib::PlayFile(path) ? ErrNone : ErrInvalidFileFormat;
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
