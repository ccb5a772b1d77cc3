// What the host sets per audio track and for the whole disc: CD-Text, the
// disc's MCN or a track's ISRC, the pause before a track and its index
// points. Attached to the project root (the disc) and to each track file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "discformat/CdSectorCoder.h"
#include "engine/filesys/IAttribute.h"
#include "engine/media/cdtext/CDTextEntry.h"
#include "engine/support/text/KString.h"

namespace FileSys {
class FSObject;
}

namespace Media {

inline constexpr FileSys::AttributeKey kAudioAttribsKey{"AudioAttribs"};

constexpr std::uint32_t kCdAudioSectorBytes = DiscFormat::kRawSectorSize;

class AudioAttribs : public FileSys::IAttribute {
public:
    std::unique_ptr<FileSys::IAttribute> Clone() const override { return std::make_unique<AudioAttribs>(*this); }

    // The pause in frames (sectors).
    std::uint32_t PauseFrames() const;

    std::int32_t pause = 0;
    bool pauseInFrames = false;
    // In CD-Text tag order: arranger, composer, title, message, performer,
    // songwriter.
    std::array<KString, kCDTextTagCount> texts;
    KString code; // MCN on the root, ISRC on a track
    std::vector<std::int32_t> indexes;
    // The bytes of CD audio the track's file decoded to when it was added
    // (0 when not known): a burn that decodes fewer has lost audio.
    std::uint64_t sourceBytes = 0;
    // The file's size and modification time then: a burn measures again
    // only a file whose stamp changed.
    std::uint64_t sourceFileBytes = 0;
    std::int64_t sourceModifiedNs = 0;
};

// The object's attribute, attached empty when it has none.
AudioAttribs& GetAudioAttribs(FileSys::FSObject& object);

// 0, 173 for an index not above 0, not below the track length or not
// ascending, 174 for more than 98 indexes.
int ValidateTrackIndexes(const std::int32_t* indexes, int count, std::uint32_t trackSectors);
// 0, 169 for a bad MCN, 170 for a bad ISRC; an empty text is accepted.
int ValidateMCNOrISRC(const KString& text, bool isMCN);

} // namespace Media
