// The CDDB disc id of a medium and the CDDB entries the host holds by
// handle. The tag getters and CloseNetworkTagsHandle run without the
// engine mutex; the handle registry locks itself.
#include <algorithm>
#include <optional>

#include "engine/api/exports/ExportFrame.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/support/public/kestrom.h"

using namespace RavIZA;

namespace {

// Tag ids of the getters.
enum NetworkTag : int {
    // Hosts pass these values in, so the numbers are part of the interface. IntAnswer takes the
    // first and the last of them as its range limits; an id added beyond kTagYear needs that check
    // moved along.
    kTagCategory = 0,
    kTagDiscId = 1,
    kTagArtist = 2,
    kTagTitle = 3,
    kTagSubmittedVia = 4,
    kTagGenre = 5,
    kTagExtendedInfo = 6,
    kTagDiscLength = 7,
    kTagFrameOffset = 8,
    kTagRevision = 9,
    kTagYear = 10,
};

// The number of ids 7-10 for the disc (track null) or a track.
std::optional<std::int32_t> NumberTag(const Media::DatabaseEntry& entry, const Media::DatabaseTrackEntry* track,
                                      int tag)
{
    // An empty optional is how IntAnswer learns that a tag is not a number, and how TextTag learns
    // that an id is unknown.
    switch (tag) {
    case kTagDiscLength: return entry.discLength;
    // The disc has no frame offset here and answers 0. Length, revision and year come from the
    // entry even when a track was asked for.
    case kTagFrameOffset: return track ? track->frameOffset : 0;
    case kTagRevision: return entry.revision;
    case kTagYear: return entry.year;
    default: return std::nullopt;
    }
}

// The text of a tag id; the numbers as decimal text.
std::optional<KString> TextTag(const Media::DatabaseEntry& entry, const Media::DatabaseTrackEntry* track, int tag)
{
    switch (tag) {
    case kTagCategory: return entry.category;
    case kTagDiscId: return entry.discId;
    // A track whose artist is empty falls back to the disc's artist. Title and extended info have
    // no such fallback: an empty track title is answered as empty.
    case kTagArtist: return track && !track->artist.IsEmpty() ? track->artist : entry.artist;
    case kTagTitle: return track ? track->title : entry.title;
    case kTagSubmittedVia: return entry.submittedVia;
    case kTagGenre: return entry.genre;
    case kTagExtendedInfo: return track ? track->extendedInfo : entry.extendedInfo;
    default:
        // The text ids are used up above, so what is left is a number or unknown. A year of 1999
        // becomes "1999"; id 11 gives no value and ends as ErrNotAllowed in StringAnswer.
        if (const auto number = NumberTag(entry, track, tag))
            return KString::Formatted("%d", *number);
        return std::nullopt;
    }
}

// Track numbers of the track getters start at 1; 0 would name the disc.
std::int32_t TrackPosition(std::int32_t track)
{
    // WithEntry reads 0 as the disc, so a host's track 0 must not reach it unchanged: it becomes
    // -1, which WithEntry refuses with 1.
    return track < 1 ? -1 : track;
}

// Finds the entry and the track (0: the disc) and hands them to `answer`:
// 490 for an unknown handle, 1 for a track outside the entry.
template <class Answer>
std::int32_t WithEntry(Orbisk& engine, std::int32_t handle, std::int32_t track, Answer&& answer)
{
    const auto entry = engine.NetworkTags().Find(handle);
    if (!entry)
        return ErrInvalidHandle;
    // The null track is what makes NumberTag and TextTag answer with the disc's own fields.
    if (track == 0)
        return answer(*entry, nullptr);
    // Track numbers start at 1, the list at 0: with 12 tracks, track 12 reads element 11 and track
    // 13 is refused. The test for less than 1 comes first, so a negative number is not cast to a
    // huge size.
    if (track < 1 || static_cast<std::size_t>(track) > entry->tracks.size())
        return ErrNotAllowed;
    return answer(*entry, &entry->tracks[static_cast<std::size_t>(track - 1)]);
}

// The value is set to 0 before the lookup, so an unknown handle, a track outside the entry or a
// text tag leaves 0 behind with the error code.
std::int32_t IntAnswer(Orbisk& engine, std::int32_t handle, std::int32_t track, std::int32_t tag, std::int32_t* value)
{
    if (!value)
        return ErrBadParameter;
    *value = 0;
    return WithEntry(engine, handle, track,
                     [&](const Media::DatabaseEntry& entry, const Media::DatabaseTrackEntry* trackEntry) {
                         if (tag < kTagCategory || tag > kTagYear)
                             return static_cast<std::int32_t>(ErrNotAllowed);
                         const auto number = NumberTag(entry, trackEntry, tag);
                         if (!number)
                             return static_cast<std::int32_t>(ErrNotAllowed);
                         *value = *number;
                         return static_cast<std::int32_t>(ErrNone);
                     });
}

std::int32_t StringAnswer(Orbisk& engine, std::int32_t handle, std::int32_t track, std::int32_t tag, char16_t* buffer,
                          std::int32_t* length)
{
    KString text;
    // The callback fills `text` on success alone. The code then goes to AnswerTagText together
    // with the text, so failures take the same way out as answers.
    const std::int32_t code = WithEntry(
        engine, handle, track, [&](const Media::DatabaseEntry& entry, const Media::DatabaseTrackEntry* trackEntry) {
            const auto found = TextTag(entry, trackEntry, tag);
            if (!found)
                return static_cast<std::int32_t>(ErrNotAllowed);
            text = *found;
            return static_cast<std::int32_t>(ErrNone);
        });
    return AnswerTagText(text, code, buffer, length);
}

// The 8 digits and their terminator; the buffer holds 9 characters.
std::int32_t FreedbIdAnswer(DrvLib::MMDevice& device, char16_t* buffer)
{
    KString id;
    // A nonzero code ends the call before the buffer is written.
    if (const int code = DrvLib::ComputeFreedbDiscId(device, id))
        return code;
    // The cap of 8 applies to the copy and to the terminator, so the last write is at index 8, the
    // ninth character. A shorter id is terminated right after its own end.
    std::copy_n(id.WideStr(), std::min(id.GetLength(), 8), buffer);
    buffer[std::min(id.GetLength(), 8)] = 0;
    return ErrNone;
}

} // namespace

KESTROM_API int32_t GetMediumFreedbId(int32_t device, char16_t* buffer)
{
    return Export([&](Orbisk& engine) {
        if (!buffer)
            return static_cast<int>(ErrBadParameter);
        return engine.WithDevice(device, true, [&](DrvLib::MMDevice& d) { return FreedbIdAnswer(d, buffer); });
    });
}

KESTROM_API int32_t DAGetMediumFreedbId(const char16_t* name, char16_t* buffer)
{
    return ExportChecked(!name || !buffer, [&](Orbisk& engine) {
        return engine.WithNamedDevice(Wide(name), true, [&](DrvLib::MMDevice& d) { return FreedbIdAnswer(d, buffer); });
    });
}

KESTROM_API int32_t GetNetworkDiskTagInt(int32_t handle, int32_t tag, int32_t* value)
{
    return Export([&](Orbisk& engine) { return IntAnswer(engine, handle, 0, tag, value); });
}

KESTROM_API int32_t GetNetworkDiskTagString(int32_t handle, int32_t tag, char16_t* buffer, int32_t* length)
{
    return Export([&](Orbisk& engine) { return StringAnswer(engine, handle, 0, tag, buffer, length); });
}

KESTROM_API int32_t GetNetworkTrackTagInt(int32_t handle, int32_t track, int32_t tag, int32_t* value)
{
    // TrackPosition keeps track 0 from being answered with the disc's tags; those have their own
    // getters, which pass 0 on purpose.
    return Export([&](Orbisk& engine) { return IntAnswer(engine, handle, TrackPosition(track), tag, value); });
}

KESTROM_API int32_t GetNetworkTrackTagString(int32_t handle, int32_t track, int32_t tag, char16_t* buffer,
                                             int32_t* length)
{
    return Export(
        [&](Orbisk& engine) { return StringAnswer(engine, handle, TrackPosition(track), tag, buffer, length); });
}

KESTROM_API int32_t CloseNetworkTagsHandle(int32_t handle)
{
    return Export([&](Orbisk& engine) { return engine.NetworkTags().Release(handle); });
}
