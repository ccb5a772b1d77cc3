// BIN images, described by the CUE sheet beside them.
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "engine/drive/image/CueDocument.h"
#include "engine/drive/image/ImageFormatParts.h"
#include "engine/drive/image/ImageFormatReaders.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/files/KStat.h"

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

// A data file that is missing, or ends before its last track's first
// sector, is named with its FILE line.
void CheckDataFile(const CueFile& file)
{
    KString fault;
    struct stat status {};
    if (KStat(file.name, &status) != 0 || !S_ISREG(status.st_mode))
        fault = KString(u"is missing");
    else if (!InputFile(file.name).IsOpen())
        fault = KString(u"cannot be read");
    else if (file.tracks.back().length == 0)
        fault = KString::Formatted("ends before its track %02d: it holds %llu bytes", file.tracks.back().number,
                                   static_cast<unsigned long long>(status.st_size));
    if (!fault.IsEmpty())
        throw KException::WithValues(ErrCueDataFile, {file.name, KString::Formatted("%d", file.line), fault});
}

} // namespace

bool ReadBinCue(const KString& path, const KString& cuePath, DiscLayout& layout)
{
    if (!InputFile(cuePath).IsOpen())
        return ReadProbed(layout);
    const std::unique_ptr<CueDocument> cue = ParseCueFile(cuePath, MissingDataFile::Keep);
    if (cue->files.empty() || cue->files.size() > kMaxTracks)
        return false;
    layout.tracks.clear();
    layout.sessions.clear();
    layout.dataFiles.clear();
    // The sheet's numbers run up by one from its first; the disc keeps them.
    const CueFile& firstFile = cue->files[0];
    if (!firstFile.tracks.empty() && firstFile.tracks[0].number != 0)
        layout.firstTrackNumber = uint8_t(firstFile.tracks[0].number);
    // Gaps given by PREGAP are not in the data files: they move the track
    // on the disc, not its data in the file.
    uint32_t pregaps = 0;
    // The disc's sector of the current file's first one: each file follows
    // the one before.
    uint64_t fileBase = 0;
    for (const CueFile& file : cue->files) {
        // Only BINARY files hold sectors as the disc carries them.
        if (file.type != CueFile::Binary || file.tracks.empty())
            return false;
        CheckDataFile(file);
        const auto dataFile = uint16_t(layout.dataFiles.size());
        layout.dataFiles.push_back(file.name);
        uint32_t fileFrames = 0;
        for (const CueTrack& cueTrack : file.tracks) {
            if (size_t(layout.firstTrackNumber) + layout.tracks.size() > size_t(kMaxTracks))
                return false;
            LayoutTrack track;
            if (!CueModeLayout(cueTrack.mode, track))
                return false;
            pregaps += CueFrames(cueTrack.pregap);
            const auto index1 = cueTrack.indexes.find(1);
            const uint32_t start = index1 == cueTrack.indexes.end() ? 0 : CueFrames(index1->second);
            track.start = int32_t(ClampSectors(fileBase + start + pregaps));
            track.length = int32_t(ClampSectors(cueTrack.length));
            track.dataFile = dataFile;
            // Each data file holds the sectors before its first track's
            // index 1 as well: sector n of the file is the disc's sector n
            // counted from the file's first.
            if (&cueTrack == &file.tracks.front())
                track.gapBytes = int32_t(std::min<uint64_t>(uint64_t(start) * track.storedSectorSize, 0x7FFFFFFF));
            track.session = 1;
            for (const auto& [number, position] : cueTrack.indexes) {
                const uint32_t frames = ClampSectors(fileBase + CueFrames(position));
                while (track.indexes.size() <= size_t(number))
                    track.indexes.push_back(frames);
            }
            fileFrames = start + cueTrack.length;
            layout.tracks.push_back(std::move(track));
        }
        fileBase += fileFrames;
    }
    layout.sessions.push_back(SessionRange{1, uint16_t(layout.tracks.size())});
    (void)path;
    return true;
}

bool ReadBin(const KString& path, uint64_t, DiscLayout& layout)
{
    return ReadBinCue(path, SideFile(path, u"cue"), layout);
}

} // namespace DrvLib::ImageFormat
