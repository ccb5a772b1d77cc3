// The audio tracks of one folder of a project tree, in track order and
// named "01", "02", ... after their position: what the audio CD and the
// mixed-mode CD share of adding, removing, reordering and describing them,
// and of turning them into burn items, cue-sheet entries or track-at-once
// tracks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/drive/disc/CueSheet.h"
#include "engine/filesys/FSObject.h"
#include "engine/projects/ISupportAudioProperties.h"
#include "engine/projects/tao/TAOTask.h"

class CallBacks;

namespace Projects {
class IBurnItem;
}

namespace Media {

class AudioTrackList {
public:
    // Shortest track: four seconds.
    static constexpr std::uint64_t kMinTrackBytes = 705600;

    using ItemSink = std::function<void(std::unique_ptr<Projects::IBurnItem>)>;

    const std::vector<FileSys::File*>& Files() const { return m_tracks; }
    std::size_t Count() const { return m_tracks.size(); }
    bool Empty() const { return m_tracks.empty(); }
    void Clear() { m_tracks.clear(); }

    // Measures the source as CD audio and adds it to the folder as the
    // next track with a two-second pause; 145 when maxTracks are there,
    // 164 without the decoder, 15 for a file that does not decode.
    int Add(FileSys::Directory& folder, const KString& sourcePath, std::size_t maxTracks, CallBacks* callbacks);
    // 20 when the child is not a track; later tracks move up one number.
    int Remove(FileSys::Directory& folder, FileSys::Directory::iterator child);
    // The track takes the position of the track named newName; those in
    // between shift by one. 1 when the child is not a track or no track has
    // that name.
    int Move(FileSys::Directory& folder, FileSys::Directory::iterator child, const KString& newName);

    // Before the first write: every source still decodes to the audio it
    // was measured with when added. Throws KException 139 with the path of
    // a file that is gone or no regular file, 186 with the path and the
    // change of one that changed.
    void CheckSources(CallBacks* callbacks) const;

    // The track added from that source file; null for none.
    FileSys::File* FindBySource(const KString& sourcePath) const;

    static std::uint32_t SectorsOf(const FileSys::File& track);
    // The pause before the track at the position in frames; the first
    // track of the disc always has 150.
    std::uint32_t PauseOf(std::size_t position, bool firstOfDisc) const;

    // Per track: its pause as blank sectors when disc at once, then its
    // decoded audio. The sectors these items take.
    std::uint64_t AppendItems(const ItemSink& sink, bool discAtOnce, bool firstOfDisc, CallBacks* callbacks) const;
    // ISRC, pause, start and further index entries of each track, numbered
    // from firstNumber and placed from the frame `at`; the frame after the
    // last track.
    std::uint32_t AddCueEntries(DrvLib::CueSheet& sheet, std::uint8_t firstNumber, std::uint32_t at,
                                bool firstOfDisc) const;
    void AppendTAOTracks(std::vector<Projects::TAOTrack>& tracks, bool firstOfDisc) const;

    static KString NameOf(std::size_t number);

private:
    // Gives the tracks from position `from` on the names of their positions.
    void Renumber(FileSys::Directory& folder, std::size_t from);

    std::vector<FileSys::File*> m_tracks; // in the tree, in track order
};

// A length of CD audio in seconds as the host reads it: "2.00 s".
KString AudioSeconds(std::uint64_t pcmBytes);

// Checks the property's code and indexes against the target (the disc when
// `disc`) and stores it there; 0 or the refusal.
int StoreAudioProperty(FileSys::FSObject& target, bool disc, const Projects::AudioFileProperty& property);

} // namespace Media
