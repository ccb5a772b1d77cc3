// The CUE sheets the audio tools write and read: the image CUE beside a BIN
// image of an audio CD, the track CUE "Selvaro.cue" that lists ripped
// files, and the titles and performers a reader takes back out of either.
// Text is UTF-8, every line ends with CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Quorvex {

// One track as the writers need it.
struct CueTrack {
    int number = 0;               // the track's number on the disc
    std::string title, performer; // its CD-Text, may be empty
    std::int64_t startSector = 0; // image CUE: the track's start on the disc
    std::string file;             // track CUE: the file written for it
};

// "mm:ss:ff" of a sector count at 75 frames per second, with no pregap
// offset; the minutes take a third digit from 100 on.
std::string FormatMSF(std::int64_t sectors);

// The image path with its extension replaced by ".cue" (appended when it
// has none).
std::string ImageCuePath(const std::string& imagePath);

// Writes the image CUE beside imagePath. Tracks are written in the order of
// their numbers, each with its own start, whatever order the caller holds
// them in. False when the file could not be written.
bool WriteImageCue(const std::string& imagePath, std::vector<CueTrack> tracks, const std::string& discTitle,
                   const std::string& discPerformer);

// The track CUE's file name.
inline constexpr const char* kTrackCueName = "Selvaro.cue";

// Writes "Selvaro.cue" into folder: one FILE (the file each track was
// written to, in that folder) and one TRACK per entry; titles and
// performers only when withTexts. False when it could not be written.
bool WriteTrackCue(const std::string& folder, const std::vector<CueTrack>& tracks, const std::string& discTitle,
                   const std::string& discPerformer, bool withTexts);

// The CUE sheet the engine wrote beside a BIN image of an audio CD, with
// the disc's title and performer put before its FILE line and each track's
// under its TRACK line (tracks by their number); TRACK lines are indented
// by two blanks.
std::string WithCdText(const std::string& engineCue, const std::string& discTitle, const std::string& discPerformer,
                       const std::vector<CueTrack>& tracks);

// WithCdText on the file at cuePath, replaced in one step; false when it
// could not be read or written.
bool InsertCdText(const std::string& cuePath, const std::string& discTitle, const std::string& discPerformer,
                  const std::vector<CueTrack>& tracks);

// What a reader takes from a CUE sheet.
struct CueTexts {
    std::string title, performer;
    struct Track {
        int number = 0; // 0 when the sheet's FILE line had no TRACK yet
        std::string file, title, performer;
    };
    std::vector<Track> tracks;
};

CueTexts ReadCueTexts(const std::string& text);

// The data files a CUE sheet names in its FILE lines, each with its line
// number, or the sheet's first fault: its line (0 for the sheet as a
// whole) and what is wrong, in words.
struct CueDataFiles {
    struct File {
        std::string name; // as the sheet writes it
        int line = 0;
    };
    std::vector<File> files;
    int errorLine = 0;
    std::string error; // empty when the sheet reads
};

CueDataFiles ReadCueDataFiles(const std::string& text);

// Where a FILE name of the sheet at cuePath lies, as the engine looks for
// it: an absolute name as written, a relative one beside the sheet (never
// one that climbs out of its folder), then the bare name beside the sheet,
// matched exactly and then without regard to case. Empty when none is a
// regular file.
std::string CueDataFilePath(const std::string& cuePath, const std::string& name);

} // namespace Quorvex
