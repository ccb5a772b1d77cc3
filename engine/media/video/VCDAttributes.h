// What a Video CD project keeps on each file of its tree: the sub-header
// of the file's sectors, the play time and scan points of an MPEG stream,
// its playback-control targets, and which of its sectors carry audio.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/filesys/IAttribute.h"
#include "engine/support/text/MSF.h"

namespace FileSys {
class File;
}

namespace Projects {

inline constexpr FileSys::AttributeKey kVCDAttributesKey{"VCDAttributes"};
inline constexpr FileSys::AttributeKey kVCDAVFlagsKey{"VCDAVFlags"};

// An item number that names no item: playback goes nowhere.
inline constexpr int kNoVCDTarget = 0xFFFF;
// A wait time of 255 waits for ever.
inline constexpr std::uint8_t kWaitForever = 255;

// Sub-header mode bits of CD-ROM XA sectors.
enum SubmodeBit : std::uint8_t {
    kSubmodeEndOfRecord = 0x01,
    kSubmodeVideo = 0x02,
    kSubmodeAudio = 0x04,
    kSubmodeData = 0x08,
    kSubmodeForm2 = 0x20,
    kSubmodeRealTime = 0x40,
    kSubmodeEndOfFile = 0x80,
};

class VCDAttributes : public FileSys::IAttribute {
public:
    std::unique_ptr<FileSys::IAttribute> Clone() const override { return std::make_unique<VCDAttributes>(*this); }

    // File number, channel, submode and coding, written twice.
    void SetSubheader(std::uint8_t file, std::uint8_t channel, std::uint8_t submode, std::uint8_t coding);

    std::uint8_t subheader[8] = {};
    std::uint16_t playMinutes = 0;
    std::uint16_t playSeconds = 0;
    std::uint16_t playFrames = 0;
    std::uint8_t pal = 0;
    std::uint8_t mpeg = 0; // Mode 2 form 2 data
    std::uint8_t endOfFile = 0;
    std::uint8_t endOfRecord = 0;
    // Half a second apart, relative to the stream's first sector.
    std::vector<MSF> scanPoints;
    // Numeric keys 1..99 to item numbers.
    std::map<int, int> keyTargets;
    int defaultTarget = kNoVCDTarget;
    int returnTarget = kNoVCDTarget;
    int nextTarget = kNoVCDTarget;
    int previousTarget = kNoVCDTarget;
    int timeOutTarget = kNoVCDTarget;
    std::uint8_t waitTime = kWaitForever;
};

// One bit per 2324-byte sector of an MPEG file: true for video, false for
// audio.
class VCDAVFlags : public FileSys::IAttribute {
public:
    std::unique_ptr<FileSys::IAttribute> Clone() const override { return std::make_unique<VCDAVFlags>(*this); }

    std::vector<bool> bits;
};

// The file's attributes, made when it has none.
VCDAttributes& GetVCDAttributes(FileSys::File& file);
// Null when the file was not scanned.
const VCDAVFlags* FindVCDAVFlags(const FileSys::File& file);

} // namespace Projects
