// A CUE sheet in memory: the text files that say how the tracks of a disc
// image lie in one or more data files. Read by the image player and the CUE
// projects, written beside BIN images and saved tracks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/support/text/KString.h"
#include "engine/support/text/MSF.h"

namespace DrvLib {

// Index number (0..99) to its position in frames from the start of the
// data file, without the 150-frame offset.
using CueIndexMap = std::map<int, MSF>;

class CueTrack {
public:
    enum Mode : int {
        Audio = 0,
        Cdg = 1,
        Mode1_2048 = 2,
        Mode1_2352 = 3,
        Mode2_2336 = 4,
        Mode2_2352 = 5,
        Cdi_2336 = 6,
        Cdi_2352 = 7,
    };

    explicit CueTrack(int mode) : mode(mode) {}

    // Bytes per sector the mode keeps in the data file.
    static uint32_t GetSectorSize(int mode);
    uint32_t GetSectorSize() const { return GetSectorSize(mode); }

    uint8_t dcp = 0;
    uint8_t fourChannel = 0;
    uint8_t preEmphasis = 0;
    uint8_t scms = 0;
    int mode;
    // The number the sheet gives (1..99); 0 for a track numbered by its place.
    int number = 0;
    uint32_t length = 0; // sectors; filled for BINARY files
    CueIndexMap indexes;
    KString isrc;
    KString performer;
    KString songwriter;
    KString title;
    MSF pregap;
    MSF postgap;
};

struct CueFile {
    enum Type : int { Binary = 0, Motorola = 1, Aiff = 2, Wave = 3, Mp3 = 4 };

    int type = Binary;
    KString name;
    int line = 0; // of the sheet's FILE line
    std::vector<CueTrack> tracks;
};

struct CueDocument {
    KString catalog;
    KString cdTextFile;
    KString title;
    KString songwriter;
    KString performer;
    std::vector<CueFile> files;
};

// Frames of an MSF position counted from 00:00:00 (no lead-in wrap).
inline uint32_t CueFrames(const MSF& msf)
{
    return uint32_t(msf.minute) * 4500u + msf.second * 75u + msf.frame;
}

// What the reader does with a FILE line whose data file it cannot find.
enum class MissingDataFile {
    Refuse, // KException 18
    Keep,   // the name beside the sheet, for the caller to name the fault
};

// Throws KException with the CUE error codes (157-160, 169, 170, 18, 325).
std::unique_ptr<CueDocument> ParseCueFile(const KString& path, MissingDataFile missing = MissingDataFile::Refuse);
// Throws KException 1 "Can't open file." when the file cannot be created.
void WriteCueFile(const KString& path, const CueDocument& document, const KString& comment);

} // namespace DrvLib
