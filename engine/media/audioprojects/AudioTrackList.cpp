/*
 * Keeps the audio tracks of a folder in an ordered vector of plain pointers, while the folder owns
 * the file objects and carries their position names; adding, removing and moving change both sides
 * together. Adding measures the source and stores its length and file stamp in the track's
 * attributes, and the check before burning compares against these. Burn items, cue-sheet entries
 * and track-at-once records all take pauses and sector counts from PauseOf and SectorsOf, so they
 * agree on the layout. StoreAudioProperty fills in the codes, pauses and indexes they read.
 */
#include "engine/media/audioprojects/AudioTrackList.h"

#include <sys/stat.h>

#include <algorithm>

#include "discformat/DiscAddress.h"
#include "engine/drive/disc/CueSheet.h"
#include "engine/media/audio/AudioDecoder.h"
#include "engine/media/audio/AudioFileFunctions.h"
#include "engine/media/audio/PcmSource.h"
#include "engine/media/audioprojects/AudioAttribs.h"
#include "engine/media/audioprojects/AudioItems.h"
#include "engine/projects/items/BurnItemFactory.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/host/CallBacks.h"

namespace Media {

namespace {

constexpr std::uint8_t kAudioControl = 2; // two-channel audio, copy permitted
constexpr std::uint8_t kAudioForm = 0x00;
constexpr std::uint32_t kFirstTrackPregap = DiscAddress::kPregapSectors;

DrvLib::CueSheetEntry AudioPosition(std::uint8_t track, std::uint8_t index, std::uint32_t frames)
{
    return DrvLib::PositionEntry(kAudioControl, track, index, kAudioForm, frames);
}

KString TextOrEmpty(const char16_t* text)
{
    return text ? KString(text) : KString();
}

// The cast comes before the multiplication, so the product is formed in 64 bits; 1 s and 5 ns give
// 1000000005.
std::int64_t ModifiedNs(const struct stat& status)
{
    return std::int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

} // namespace

KString AudioSeconds(std::uint64_t pcmBytes)
{
    return KString::Formatted("%.2f s", static_cast<double>(pcmBytes) / kCdBytesPerSecond);
}

KString AudioTrackList::NameOf(std::size_t number)
{
    return KString::Formatted("%02d", static_cast<int>(number));
}

int AudioTrackList::Add(FileSys::Directory& folder, const KString& sourcePath, std::size_t maxTracks,
                        CallBacks* callbacks)
{
    if (m_tracks.size() >= maxTracks)
        return ErrTooMuchData;
    if (!gBassLib::IsLoaded())
        return ErrBassNotFound;
    std::uint64_t size = 0;
    std::uint64_t sourceBytes = 0;
    if (AudioFileSizeOnDisc(sourcePath, size, callbacks, &sourceBytes) != ErrNone)
        return ErrInvalidFileFormat;
    // Only the size on disc is raised to the minimum; sourceBytes keeps the measured length, which
    // CheckSources compares later.
    size = std::max(size, kMinTrackBytes);

    struct stat status {};
    FileSys::FileTimes times;
    times.SetNow();
    std::uint32_t mode = 0;
    // A failed stat does not refuse the track: the times stay at the present and the mode at 0.
    // The zeroed size and time stored below then differ from those of an ordinary file, so
    // CheckSources measures it again.
    if (::stat(sourcePath.Utf8Str(), &status) == 0) {
        times = FileSys::FileTimes(status.st_ctime, status.st_mtime, status.st_atime);
        mode = status.st_mode;
    }
    auto file = FileSys::NewFile(sourcePath, times, 0, size);
    AudioAttribs& attribs = GetAudioAttribs(*file);
    attribs.pause = 2;
    attribs.pauseInFrames = false;
    attribs.sourceBytes = sourceBytes;
    attribs.sourceFileBytes = static_cast<std::uint64_t>(status.st_size);
    attribs.sourceModifiedNs = ModifiedNs(status);
    const KString name = NameOf(m_tracks.size() + 1);
    FileSys::File* added = FileSys::AdoptChild(folder, name, std::move(file));
    if (!added)
        return ErrGeneral;
    // The pointer joins the list only once the folder has taken the file, so a failed adoption
    // leaves the list as it was.
    m_tracks.push_back(added);
    if (callbacks)
        callbacks->OnAddFile(sourcePath, name, KString(), KString(), times.modification, mode,
                             static_cast<std::int64_t>(size));
    return ErrNone;
}

// Takes the tracks out of the folder and puts them back under new names in list order. The objects
// themselves survive in `detached`, so the pointers in m_tracks stay valid. With `from` equal to
// the track count nothing happens.
void AudioTrackList::Renumber(FileSys::Directory& folder, std::size_t from)
{
    // Detached first, so a new name never meets an old one still there.
    std::vector<std::unique_ptr<FileSys::FSObject>> detached;
    for (std::size_t i = from; i < m_tracks.size(); ++i) {
        const auto at = std::find(folder.begin(), folder.end(), static_cast<FileSys::FSObject*>(m_tracks[i]));
        if (at != folder.end())
            detached.push_back(folder.RemoveChild(at));
    }
    // Positions count from 0 and names from 1: from 2 starts at "03".
    std::size_t number = from + 1;
    for (auto& track : detached)
        folder.AddChild(NameOf(number++), std::move(track));
}

int AudioTrackList::Remove(FileSys::Directory& folder, FileSys::Directory::iterator child)
{
    const auto position = std::find(m_tracks.begin(), m_tracks.end(), (*child)->AsFile());
    if (position == m_tracks.end())
        return ErrNotAllowedForBurner;
    // Taken before the erase, which invalidates the iterator.
    const auto at = static_cast<std::size_t>(position - m_tracks.begin());
    // The folder hands back ownership and the result is dropped, so the file object is destroyed
    // here; its pointer must leave m_tracks before anything dereferences it.
    folder.RemoveChild(child);
    m_tracks.erase(position);
    // The index now belongs to the track after the removed one: taking "02" out of four renames
    // "03" and "04" to "02" and "03".
    Renumber(folder, at);
    return ErrNone;
}

int AudioTrackList::Move(FileSys::Directory& folder, FileSys::Directory::iterator child, const KString& newName)
{
    const auto from = std::find(m_tracks.begin(), m_tracks.end(), (*child)->AsFile());
    const auto to = std::find_if(m_tracks.begin(), m_tracks.end(),
                                 [&](const FileSys::File* track) { return track->GetName() == newName; });
    if (from == m_tracks.end() || to == m_tracks.end())
        return ErrNotAllowed;
    // With A B C D, moving A to "03" rotates the first three into B C A D, and moving D to "02"
    // rotates the last three into A D B C. A track moved to its own name stays put.
    if (from < to)
        std::rotate(from, from + 1, to + 1);
    else
        std::rotate(to, from, from + 1);
    // Rotating does not reallocate, so both iterators still mark their positions; tracks before
    // the smaller one kept their place and name.
    Renumber(folder, static_cast<std::size_t>(std::min(from, to) - m_tracks.begin()));
    return ErrNone;
}

void AudioTrackList::CheckSources(CallBacks* callbacks) const
{
    for (FileSys::File* track : m_tracks) {
        const KString& path = track->GetSourcePath();
        const AudioAttribs& attribs = GetAudioAttribs(*track);
        struct stat status {};
        if (::stat(path.Utf8Str(), &status) != 0 || !S_ISREG(status.st_mode))
            throw KException::WithValues(ErrCannotOpenFile, {path});
        // An unchanged size and time spare the decoder. The stored stamp is not refreshed on a
        // mismatch, so a rewritten file is measured on each call.
        if (std::uint64_t(status.st_size) == attribs.sourceFileBytes && ModifiedNs(status) == attribs.sourceModifiedNs)
            continue;
        // Written again, perhaps with the same audio: measured again.
        std::uint64_t size = 0;
        std::uint64_t pcmBytes = 0;
        if (AudioFileSizeOnDisc(path, size, callbacks, &pcmBytes) != ErrNone)
            throw KException::WithValues(ErrSourceChanged, {path, KString(u"it no longer decodes")});
        if (pcmBytes != attribs.sourceBytes)
            throw KException::WithValues(ErrSourceChanged,
                                         {path, KString(u"it now holds ") + AudioSeconds(pcmBytes) +
                                                    u" of audio instead of " + AudioSeconds(attribs.sourceBytes)});
    }
}

// Compares the path text exactly; if one source was added twice, the earlier track is found.
FileSys::File* AudioTrackList::FindBySource(const KString& sourcePath) const
{
    for (FileSys::File* track : m_tracks)
        if (track->GetSourcePath() == sourcePath)
            return track;
    return nullptr;
}

// Rounds up, so a partly filled last sector counts: 705600 bytes are 300 sectors, one byte more
// makes 301.
std::uint32_t AudioTrackList::SectorsOf(const FileSys::File& track)
{
    return static_cast<std::uint32_t>((track.GetSize() + kCdAudioSectorBytes - 1) / kCdAudioSectorBytes);
}

// The first track of the disc ignores its own pause setting. When other content comes first on the
// disc, firstOfDisc is false and the setting counts for position 0 too. The position must lie
// within the list.
std::uint32_t AudioTrackList::PauseOf(std::size_t position, bool firstOfDisc) const
{
    if (position == 0 && firstOfDisc)
        return kFirstTrackPregap;
    return GetAudioAttribs(*m_tracks[position]).PauseFrames();
}

std::uint64_t AudioTrackList::AppendItems(const ItemSink& sink, bool discAtOnce, bool firstOfDisc,
                                          CallBacks* callbacks) const
{
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        const std::uint32_t pause = PauseOf(i, firstOfDisc);
        // Two 300-sector tracks with pauses of 150 take 900 sectors disc at once and 600
        // otherwise, where AppendTAOTracks hands over the pauses as numbers instead of items.
        if (discAtOnce && pause != 0) {
            sink(Projects::CreatePregapItem(pause, kCdAudioSectorBytes));
            total += pause;
        }
        sink(CreateAudioTrackItem(m_tracks[i], callbacks));
        total += SectorsOf(*m_tracks[i]);
    }
    return total;
}

std::uint32_t AudioTrackList::AddCueEntries(DrvLib::CueSheet& sheet, std::uint8_t firstNumber, std::uint32_t at,
                                            bool firstOfDisc) const
{
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        const auto number = static_cast<std::uint8_t>(firstNumber + i);
        const AudioAttribs& attribs = GetAudioAttribs(*m_tracks[i]);
        sheet.AddISRC(kAudioControl, number, attribs.code);
        const std::uint32_t pause = PauseOf(i, firstOfDisc);
        // Index 0 marks the start of the pause and index 1 the start of the audio. From frame 0, a
        // pause of 150 and 300 sectors put index 1 at 150 and the next track at 450.
        if (pause != 0) {
            sheet.AddEntry(AudioPosition(number, 0, at));
            at += pause;
        }
        sheet.AddEntry(AudioPosition(number, 1, at));
        // Stored indexes are offsets from index 1 and are numbered from 2: a first offset of 75
        // with index 1 at 150 becomes index 2 at 225. `at` must not yet have moved past the track.
        for (std::size_t k = 0; k < attribs.indexes.size(); ++k)
            sheet.AddEntry(AudioPosition(number, static_cast<std::uint8_t>(k + 2),
                                         at + static_cast<std::uint32_t>(attribs.indexes[k])));
        at += SectorsOf(*m_tracks[i]);
    }
    return at;
}

void AudioTrackList::AppendTAOTracks(std::vector<Projects::TAOTrack>& tracks, bool firstOfDisc) const
{
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        Projects::TAOTrack track;
        track.sectorCount = SectorsOf(*m_tracks[i]);
        // The pause goes in as frames, just as PauseOf returns it.
        track.secondCount = PauseOf(i, firstOfDisc);
        track.dataType = 0; // raw 2352-byte audio
        track.isrc = GetAudioAttribs(*m_tracks[i]).code;
        tracks.push_back(track);
    }
}

int StoreAudioProperty(FileSys::FSObject& target, bool disc, const Projects::AudioFileProperty& property)
{
    const KString code = TextOrEmpty(property.MCN_ISRC);
    // Both checks come before the first write, so a refused property leaves the target unchanged.
    if (const int refused = ValidateMCNOrISRC(code, disc))
        return refused;
    const int indexCount = property.Indexes ? property.IndexCount : 0;
    if (indexCount > 0) {
        // The disc is no file and has no length of its own, so AsFile is used for tracks only.
        const std::uint32_t sectors = disc ? 0 : AudioTrackList::SectorsOf(*target.AsFile());
        if (const int refused = ValidateTrackIndexes(property.Indexes, indexCount, sectors))
            return refused;
    }
    AudioAttribs& attribs = GetAudioAttribs(target);
    // Everything is replaced, not merged: a null text in the property clears the one stored
    // earlier.
    attribs.texts[kTagArranger] = TextOrEmpty(property.Arranger);
    attribs.texts[kTagComposer] = TextOrEmpty(property.Composer);
    attribs.texts[kTagTitle] = TextOrEmpty(property.Title);
    attribs.texts[kTagMessage] = TextOrEmpty(property.Message);
    attribs.texts[kTagPerformer] = TextOrEmpty(property.Performer);
    attribs.texts[kTagSongwriter] = TextOrEmpty(property.SongWriter);
    attribs.code = code;
    attribs.pause = property.Pause;
    attribs.pauseInFrames = property.PauseInFrames != 0;
    // A negative count passes the check above unexamined and becomes an empty range here, as does
    // a null array.
    attribs.indexes.assign(property.Indexes, property.Indexes + std::max(indexCount, 0));
    return ErrNone;
}

} // namespace Media
