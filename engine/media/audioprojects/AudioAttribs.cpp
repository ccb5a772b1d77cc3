/*
 * Keeps the audio settings of a disc or track as an attribute on its file system object and checks
 * values meant for them. GetAudioAttribs creates the attribute on first use, so callers get a
 * reference without testing for null. The validators change nothing and answer with an error code.
 */
#include "engine/media/audioprojects/AudioAttribs.h"

#include "discformat/DiscAddress.h"
#include "engine/drive/disc/CueSheet.h"
#include "engine/filesys/FSObject.h"
#include "engine/support/errors/EngineErrors.h"

namespace Media {

namespace {

constexpr int kMaxTrackIndexes = 98;

} // namespace

std::uint32_t AudioAttribs::PauseFrames() const
{
    // A negative pause counts as none, which also keeps the cast from turning it into a huge
    // value.
    const auto value = static_cast<std::uint32_t>(pause < 0 ? 0 : pause);
    return pauseInFrames ? value : value * DiscAddress::kFramesPerSecond;
}

AudioAttribs& GetAudioAttribs(FileSys::FSObject& object)
{
    if (auto* attribs = dynamic_cast<AudioAttribs*>(object.GetAttribute(&kAudioAttribsKey)))
        return *attribs;
    auto created = std::make_unique<AudioAttribs>();
    // The reference is taken before the move because `created` is empty afterwards.
    AudioAttribs& attached = *created;
    object.SetAttribute(&kAudioAttribsKey, std::move(created));
    return attached;
}

int ValidateTrackIndexes(const std::int32_t* indexes, int count, std::uint32_t trackSectors)
{
    if (count > kMaxTrackIndexes)
        return ErrTooManyTrackIndexes;
    std::int64_t previous = 0;
    for (int i = 0; i < count; ++i) {
        const std::int64_t at = indexes[i];
        // Starting `previous` at 0 rejects a first index of 0. In a track of 200 sectors, 100 then
        // 199 passes, while 100, 100 and 100, 200 both fail.
        if (at <= previous || at >= static_cast<std::int64_t>(trackSectors))
            return ErrAudioTrackIndex;
        previous = at;
    }
    return ErrNone;
}

int ValidateMCNOrISRC(const KString& text, bool isMCN)
{
    if (isMCN)
        return DrvLib::IsValidMCN(text) ? ErrNone : ErrCueInvalidCatalog;
    return DrvLib::IsValidISRC(text) ? ErrNone : ErrCueInvalidIsrc;
}

} // namespace Media
