// BIN images, described by the CUE sheet beside them.
#include <memory>
#include <vector>

#include "engine/drive/image/CueDocument.h"
#include "engine/drive/image/ImageFormatParts.h"
#include "engine/drive/image/ImageFormatReaders.h"

namespace DrvLib::ImageFormat {

namespace {

bool CueModeLayout(int mode, LayoutTrack& track)
{
    switch (mode) {
    case CueTrack::Audio: Apply(track, kAudio); return true;
    case CueTrack::Mode1_2048: Apply(track, kCooked); return true;
    case CueTrack::Mode1_2352: Apply(track, kRawMode1); return true;
    case CueTrack::Mode2_2336:
    case CueTrack::Cdi_2336: Apply(track, kMode2Stored2336); return true;
    case CueTrack::Mode2_2352: Apply(track, kRawMode2Form1); return true;
    case CueTrack::Cdg: Apply(track, kAudioSub96); return true;
    case CueTrack::Cdi_2352: MarkUnknown(track, 2352); return true;
    default: return false;
    }
}

} // namespace

bool ReadBinCue(const KString& path, const KString& cuePath, DiscLayout& layout)
{
    if (!InputFile(cuePath).IsOpen())
        return ReadProbed(layout);
    const std::unique_ptr<CueDocument> cue = ParseCueFile(cuePath);
    if (cue->files.empty() || cue->files[0].tracks.size() > kMaxTracks)
        return false;
    layout.tracks.clear();
    layout.sessions.clear();
    // The sheet's numbers run up by one from its first; the disc keeps them.
    const std::vector<CueTrack>& cueTracks = cue->files[0].tracks;
    if (!cueTracks.empty() && cueTracks[0].number != 0) {
        if (size_t(cueTracks[0].number) + cueTracks.size() - 1 > size_t(kMaxTracks))
            return false;
        layout.firstTrackNumber = uint8_t(cueTracks[0].number);
    }
    // Gaps given by PREGAP are not in the data file: they move the track
    // on the disc, not its data in the file.
    uint32_t pregaps = 0;
    for (const CueTrack& cueTrack : cue->files[0].tracks) {
        LayoutTrack track;
        if (!CueModeLayout(cueTrack.mode, track))
            return false;
        pregaps += CueFrames(cueTrack.pregap);
        const auto index1 = cueTrack.indexes.find(1);
        const uint32_t start = index1 == cueTrack.indexes.end() ? 0 : CueFrames(index1->second);
        track.start = int32_t(ClampSectors(uint64_t(start) + pregaps));
        track.length = int32_t(ClampSectors(cueTrack.length));
        // The data file holds the sectors before the first track's index 1
        // as well: sector n of the file is the disc's sector n.
        if (layout.tracks.empty())
            track.gapBytes = int32_t(std::min<uint64_t>(uint64_t(start) * track.storedSectorSize, 0x7FFFFFFF));
        track.session = 1;
        for (const auto& [number, position] : cueTrack.indexes) {
            const uint32_t frames = CueFrames(position);
            while (track.indexes.size() <= size_t(number))
                track.indexes.push_back(frames);
        }
        layout.tracks.push_back(std::move(track));
    }
    if (layout.tracks.empty())
        return false;
    layout.sessions.push_back(SessionRange{1, uint16_t(layout.tracks.size())});
    (void)path;
    return true;
}

bool ReadBin(const KString& path, uint64_t, DiscLayout& layout)
{
    return ReadBinCue(path, SideFile(path, u"cue"), layout);
}

} // namespace DrvLib::ImageFormat
