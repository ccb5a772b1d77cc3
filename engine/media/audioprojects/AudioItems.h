// The burn items of an audio CD: a track decoded from its source file at
// burn time, and the CD-Text packs repeated through the lead-in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/filesys/IBurnItem.h"
#include "engine/projects/readers/IReader.h"

class CallBacks;

namespace FileSys {
class Directory;
class File;
} // namespace FileSys

namespace gBassLib {
class BDecoder;
}

namespace Media {

// A track: its size on the disc (whole sectors) decoded from its source,
// padded with silence after the end of the source's audio.
class AudioTrackItem : public Projects::IBurnItem {
public:
    AudioTrackItem(FileSys::File* track, CallBacks* callbacks) : m_track(track), m_callbacks(callbacks) {}

    // Throws KException 139 when the source does not open as audio.
    std::unique_ptr<Projects::IReader> CreateReader(std::int32_t startSector) override;
    std::int32_t GetSectorCount() override { return -1; }
    KString GetName() override;

private:
    FileSys::File* m_track;
    CallBacks* m_callbacks;
};

class AudioReader : public Projects::IReader {
public:
    AudioReader(std::unique_ptr<gBassLib::BDecoder> decoder, FileSys::File* track, CallBacks* callbacks);
    // Closes the decoder and tells the host whether the source decoded to
    // its end.
    ~AudioReader() override;

    // Throws KException 15 when the source stops decoding on damaged data,
    // 186 when it ends before the length it had when it was added (it was
    // cut or replaced since): a track is never completed with silence in
    // place of its audio.
    std::int32_t Read(void* buffer, std::uint32_t length) override;
    std::uint32_t GetSectorSize() override { return 2352; }

private:
    // Reports the source by name (with what changed in it, for 186) and
    // throws the code.
    [[noreturn]] void Fail(int code, const KString& change = KString());

    std::unique_ptr<gBassLib::BDecoder> m_decoder;
    FileSys::File* m_track;
    std::uint64_t m_left;
    std::uint64_t m_decoded = 0;
    CallBacks* m_callbacks;
    int m_failure = 0; // the code the reading failed with
};

// The disc's CD-Text in the 24-byte sub-channel form of its packs.
class CDTextItem : public Projects::IBurnItem {
public:
    // Entries: the root's texts, firstTrack - 1 empty ones, then each track's.
    CDTextItem(FileSys::Directory& root, std::uint8_t firstTrack, bool unicode);

    // Null outside the lead-in (start at -149 or later).
    std::unique_ptr<Projects::IReader> CreateReader(std::int32_t startSector) override;
    std::int32_t GetSectorCount() override { return -1; }
    KString GetName() override { return KString(u"CD-TEXT"); }

    const std::vector<std::uint8_t>& Units() const { return m_units; }

private:
    std::vector<std::uint8_t> m_units;
};

// Repeats the pack units through the lead-in, 4 per 96-byte sector.
class CDTextReader : public Projects::IReader {
public:
    CDTextReader(std::vector<std::uint8_t> units, std::uint32_t sectors)
        : m_units(std::move(units)), m_sectorsLeft(sectors)
    {
    }

    std::int32_t Read(void* buffer, std::uint32_t length) override;
    std::uint32_t GetSectorSize() override { return 96; }

private:
    std::vector<std::uint8_t> m_units;
    std::uint32_t m_sectorsLeft;
    std::size_t m_offset = 0;
};

std::unique_ptr<Projects::IBurnItem> CreateAudioTrackItem(FileSys::File* track, CallBacks* callbacks);
std::unique_ptr<Projects::IBurnItem> CreateCDTextItem(FileSys::Directory& root, std::uint8_t firstTrack, bool unicode);

} // namespace Media
