// Audio files (length, size on a CD, preview, decoder plug-ins) and the
// CD-Text read from discs. The CD-Text calls and AudioFileStop run without
// the engine mutex.
#include <algorithm>

#include "engine/api/exports/ExportFrame.h"
#include "engine/media/audio/AudioFileFunctions.h"
#include "engine/projects/ISupportAudioProperties.h"
#include "engine/support/public/kestrom.h"

using namespace RavIZA;

namespace RavIZA {

// Lets the host ask twice: first with a null buffer for the size, then with a buffer of that size.
// For a text of 4 characters the first call stores 5 in *length. A second call with *length at 4
// gives 1, and with 5 or more it copies.
std::int32_t AnswerTagText(const KString& text, std::int32_t code, char16_t* buffer, std::int32_t* length)
{
    // Checked first because both paths below use *length.
    if (!length)
        return ErrBadParameter;
    // Counted in char16_t units with the terminator, not in bytes.
    const std::int32_t needed = text.GetLength() + 1;
    if (!buffer) {
        *length = needed;
        // A size query also returns the fetch's code, so an unknown tag gives 1 here together with
        // a length of 1 for the empty text.
        return code;
    }
    if (*length < needed)
        return ErrNotAllowed;
    // `needed` includes the terminator, so no separate write has to end the text.
    std::copy_n(text.WideStr(), needed, buffer);
    return code;
}

} // namespace RavIZA

namespace {

// A handle, entry or tag the reader does not know gives 1 and an empty text.
std::int32_t CDTextAnswer(Orbisk& engine, int handle, int entry, int tag, char16_t* buffer, std::int32_t* length)
{
    // Stays empty when the lookup throws. The error is caught here and not left to Export, because
    // AnswerTagText must still run to give the host its empty text.
    KString text;
    std::int32_t code = ErrNone;
    try {
        text = engine.CDText().GetText(handle, entry, tag);
    } catch (const CDTextUserInterface::CDTextProviderError&) {
        code = ErrNotAllowed;
    }
    return AnswerTagText(text, code, buffer, length);
}

// The current project's audio settings: 1 without a project, 27 during a
// job, 20 for a project without audio tracks.
template <class Body>
std::int32_t WithAudioProperties(Body&& body, bool badArgument = false)
{
    // The checks run in a fixed order: engine, project, argument, audio support. A bad argument
    // without a project therefore gives the project's code and not 2.
    return Export([&](Orbisk& engine) {
        return engine.WithProject([&](Projects::IProject& project) {
            if (badArgument)
                return static_cast<int>(ErrBadParameter);
            // The audio settings are a separate interface that a project may or may not implement.
            // The pointer form of the cast gives null for one that does not, where the reference
            // form would throw.
            auto* audio = dynamic_cast<Projects::ISupportAudioProperties*>(&project);
            return audio ? body(*audio) : static_cast<int>(ErrNotAllowedForBurner);
        });
    });
}

// The handle is stored even when it is negative, so the host is not left with an older one. A
// handle of 3 returns 0, while -1 is stored and returns ErrCdTextNotFound.
std::int32_t HandleAnswer(int handle, std::int32_t* out)
{
    *out = handle;
    return handle < 0 ? ErrCdTextNotFound : ErrNone;
}

} // namespace

KESTROM_API int32_t GetAudioFileSize(const char16_t* path, double* bytes)
{
    return Export([&](Orbisk& engine) {
        if (!bytes)
            return static_cast<int>(ErrBadParameter);
        return engine.CallWhenIdle([&] {
            // The size is counted as an integer and turned into a double only on success, so a
            // failure leaves the host's value alone. A double holds whole numbers exactly up to
            // 2^53.
            std::uint64_t size = 0;
            const int code = Media::AudioFileSizeOnDisc(Wide(path), size, &engine.Events());
            if (code == ErrNone)
                *bytes = static_cast<double>(size);
            return code;
        });
    });
}

KESTROM_API int32_t GetPlayTime(const char16_t* path, int32_t* seconds)
{
    return Export([&](Orbisk& engine) {
        if (!seconds)
            return static_cast<int>(ErrBadParameter);
        return engine.Call([&] {
            int whole = 0;
            const int code = Media::AudioFilePlayTime(Wide(path), whole, &engine.Events());
            if (code == ErrNone)
                *seconds = whole;
            return code;
        });
    });
}

KESTROM_API int32_t GetPrecisePlayTime(const char16_t* path, double* seconds)
{
    return Export([&](Orbisk& engine) {
        if (!seconds)
            return static_cast<int>(ErrBadParameter);
        // Unlike the two functions above, this one writes straight into the host's variable, so
        // what a failure leaves there is up to the callee.
        return engine.Call([&] { return Media::AudioFilePrecisePlayTime(Wide(path), *seconds, &engine.Events()); });
    });
}

KESTROM_API int32_t PlayAudioFile(const char16_t* path)
{
    return Export([&](Orbisk& engine) {
        return engine.CallWhenIdle([&] { return Media::AudioFilePlay(Wide(path), &engine.Events()); });
    });
}

KESTROM_API int32_t AudioFileStop(void)
{
    // Goes through neither Call nor CallWhenIdle, so stopping does not wait for a call that holds
    // the engine mutex.
    return Export([&](Orbisk&) { return Media::AudioFileStopPlayback(); });
}

KESTROM_API int32_t LoadBassPlugin(const char16_t* path)
{
    return Export(
        [&](Orbisk& engine) { return engine.CallWhenIdle([&] { return Media::AudioPluginLoad(Wide(path)); }); });
}

KESTROM_API int32_t ReadCDText(int32_t device, int32_t* handle)
{
    return Export([&](Orbisk& engine) {
        if (!handle)
            return static_cast<int>(ErrBadParameter);
        return HandleAnswer(engine.CDText().ReadByIndex(device), handle);
    });
}

KESTROM_API int32_t DAReadCDText(const char16_t* name, int32_t* handle)
{
    return ExportChecked(!name || !handle,
                         [&](Orbisk& engine) { return HandleAnswer(engine.CDText().ReadByName(Wide(name)), handle); });
}

KESTROM_API int32_t GetCDTextDiskTagString(int32_t handle, int32_t tag, char16_t* buffer, int32_t* length)
{
    // Entry 0 stands for the disc as a whole and the track export passes its track number, so
    // asking that export for track 0 reads the same entry.
    return Export([&](Orbisk& engine) { return CDTextAnswer(engine, handle, 0, tag, buffer, length); });
}

KESTROM_API int32_t GetCDTextTrackTagString(int32_t handle, int32_t track, int32_t tag, char16_t* buffer,
                                            int32_t* length)
{
    return Export([&](Orbisk& engine) { return CDTextAnswer(engine, handle, track, tag, buffer, length); });
}

KESTROM_API int32_t CloseCDTextHandle(int32_t handle)
{
    return Export([&](Orbisk& engine) {
        // Closing reports no result of its own, so the host gets 0 unless an exception escapes.
        engine.CDText().Close(handle);
        return static_cast<int>(ErrNone);
    });
}

KESTROM_API int32_t SetAudioFileProperty(AudioFileProperty property)
{
    return WithAudioProperties(
        [&](Projects::ISupportAudioProperties& audio) { return audio.SetAudioFileProperty(property); },
        property.Pause < 0);
}

KESTROM_API int32_t SetWriteCDTextInUnicode(int32_t unicode)
{
    // Only 1 switches it on.
    return WithAudioProperties([&](Projects::ISupportAudioProperties& audio) {
        // Compared with 1 and not read with Flag: 2 or 257 switch it off, though Flag would take
        // both as true.
        audio.SetWriteCDTextInUnicode(unicode == 1);
        return static_cast<int>(ErrNone);
    });
}

KESTROM_API int32_t GetWriteCDTextInUnicode(uint8_t* unicode)
{
    // Has to come before the write below. It still goes through Export so that a call without an
    // engine gives 1 and not 2.
    if (!unicode)
        return Export([](Orbisk&) { return static_cast<int>(ErrBadParameter); });
    *unicode = 0;
    // The zero stored above stays when there is no project or no audio support, so the host reads
    // "off" beside the error code.
    return WithAudioProperties([&](Projects::ISupportAudioProperties& audio) {
        *unicode = audio.GetWriteCDTextInUnicode() ? 1 : 0;
        return static_cast<int>(ErrNone);
    });
}
