// NRG images, described by the chunks at their end.
#include "discformat/ByteFields.h"
#include "discformat/DiscAddress.h"
#include "engine/drive/image/ImageFormatParts.h"
#include "engine/drive/image/ImageFormatReaders.h"

namespace DrvLib::ImageFormat {

namespace {

// On success requiredSize is the sector size that belongs to the mode, for the caller to compare
// with the size the image states. An unknown word returns false and leaves both outputs as they
// were.
bool NrgModeLayout(uint32_t word, StoredLayout& out, uint32_t& requiredSize)
{
    switch (word) {
    case 0x00000001u:
    case 0x02000001u:
        out = kCooked;
        requiredSize = 2048;
        return true;
    case 0x01000001u:
        out = kSubHeader2056;
        requiredSize = 2056;
        return true;
    case 0x03000001u:
        out = kRawMode2Formless;
        requiredSize = 2352;
        return true;
    case 0x04000001u:
        out = StoredLayout{2352, 304, 0, 2};
        requiredSize = 2352;
        return true;
    case 0x05000001u:
        out = kRawMode1;
        requiredSize = 2352;
        return true;
    case 0x06000001u:
        out = StoredLayout{2352, 0, 24, 2};
        requiredSize = 2352;
        return true;
    case 0x07000001u:
        out = kAudio;
        requiredSize = 2352;
        return true;
    case 0x09000001u:
        out = kMode1Sub16;
        requiredSize = 2368;
        return true;
    case 0x0A000001u:
    case 0x0B000001u:
        out = kMode1Sub96;
        requiredSize = 2448;
        return true;
    default: return false;
    }
}

// Track-at-once entries hold a plain mode number and no sector size: the
// size is the one of the mode's layout when it divides the track's bytes,
// else the first of the stored sizes that does (Mode 2 tracks are often
// kept as 2336-byte sectors).
StoredLayout TrackAtOnceLayout(uint32_t mode, uint64_t bytes)
{
    // Cooked sectors are the fallback: a mode that NrgModeLayout does not know leaves this value
    // in place.
    StoredLayout stored = kCooked;
    uint32_t ignored;
    // A plain mode number is moved into the top byte to form the word the table uses: mode 3
    // becomes 0x03000001.
    NrgModeLayout(mode < 0x100 ? (mode << 24 | 1) : mode, stored, ignored);
    if (bytes % stored.size == 0)
        return stored;
    // A mode 3 track of 23360 bytes is not a multiple of 2352, but it is ten sectors of 2336, so
    // the first layout here is taken.
    for (const StoredLayout& other : {kMode2Stored2336, kRawMode2Form1, kCooked})
        if (bytes % other.size == 0)
            return other;
    return stored;
}

// The fifth byte of tag stays zero, so strcmp works on it. The data pointer refers into the buffer
// ReadNrg loaded and is valid only as long as that buffer.
struct NrgChunk {
    char tag[5] = {};
    const uint8_t* data = nullptr;
    uint32_t length = 0;
};

} // namespace

bool ReadNrg(const KString& path, uint64_t size, DiscLayout& layout)
{
    InputFile file(path);
    uint8_t tail[12];
    // The newer trailer fills all 12 bytes with a tag and a 64-bit offset; the older one fills the
    // last 8 with a tag and a 32-bit offset.
    if (size < 12 || !file.ReadAt(size - 12, tail, 12))
        return false;
    bool version2;
    uint64_t first;
    if (std::memcmp(tail, "NER5", 4) == 0) {
        version2 = true;
        first = Bytes::GetBE64(tail + 4);
    } else if (std::memcmp(tail + 4, "NERO", 4) == 0) {
        version2 = false;
        first = Bytes::GetBE32(tail + 8);
    } else {
        return false;
    }
    // The offset must lie inside the file before it is subtracted, or the difference would wrap.
    // The upper bound limits what a damaged offset can make the next step allocate.
    if (first >= size || size - first > kMaxDescriptionBytes)
        return false;
    std::vector<uint8_t> data(size_t(size - first));
    if (!file.ReadAt(first, data.data(), data.size()))
        return false;

    std::vector<NrgChunk> chunks;
    for (size_t at = 0; at + 8 <= data.size();) {
        NrgChunk chunk;
        std::memcpy(chunk.tag, data.data() + at, 4);
        chunk.length = Bytes::GetBE32(data.data() + at + 4);
        // The loop condition leaves at least 8 bytes after at, so this subtraction cannot wrap. A
        // chunk that claims more than is left ends the walk, and the chunks before it are kept.
        if (chunk.length > data.size() - at - 8)
            break;
        chunk.data = data.data() + at + 8;
        chunks.push_back(chunk);
        if (std::strcmp(chunk.tag, "END!") == 0)
            break;
        at += 8 + size_t(chunk.length);
    }

    const char* cueTag = version2 ? "CUEX" : "CUES";
    const char* daoTag = version2 ? "DAOX" : "DAOI";
    const char* etnTag = version2 ? "ETN2" : "ETNF";
    std::vector<uint32_t> sessionTracks;
    std::vector<size_t> sources; // chunk index of each session's CUE or ETN chunk
    // Both lists are filled in file order, so the track count at place s belongs to the cue or
    // track-at-once chunk at place s.
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (std::strcmp(chunks[i].tag, "SINF") == 0) {
            if (chunks[i].length < 4)
                return false;
            sessionTracks.push_back(Bytes::GetBE32(chunks[i].data));
        } else if (std::strcmp(chunks[i].tag, cueTag) == 0 || std::strcmp(chunks[i].tag, etnTag) == 0) {
            sources.push_back(i);
        }
    }
    // Surplus source chunks are ignored, but a session without one makes the image unreadable.
    if (sessionTracks.empty() || sessionTracks.size() > 99 || sources.size() < sessionTracks.size())
        return false;

    layout.tracks.clear();
    layout.sessions.clear();
    // File offset where the previous track's sectors end. It runs on across sessions, because each
    // gapBytes is measured from it; for the first track that is the start of the file.
    uint64_t previousEnd = 0;
    for (size_t s = 0; s < sessionTracks.size(); ++s) {
        const uint32_t count = sessionTracks[s];
        if (count == 0 || count > 99 || layout.tracks.size() + count > kMaxTracks)
            return false;
        layout.sessions.push_back(
            SessionRange{uint16_t(layout.tracks.size() + 1), uint16_t(layout.tracks.size() + count)});
        const NrgChunk& source = chunks[sources[s]];
        if (std::strcmp(source.tag, etnTag) == 0) {
            // An entry is offset, byte count, mode and start sector, then four bytes that are not
            // read. The first two are 64-bit in version 2, which gives 28 bytes instead of 20.
            const size_t entryBytes = version2 ? 28 : 20;
            if (source.length < count * entryBytes)
                return false;
            for (uint32_t t = 0; t < count; ++t) {
                const uint8_t* e = source.data + t * entryBytes;
                const uint64_t offset = version2 ? Bytes::GetBE64(e) : Bytes::GetBE32(e);
                const uint64_t bytes = version2 ? Bytes::GetBE64(e + 8) : Bytes::GetBE32(e + 4);
                const uint8_t* rest = e + (version2 ? 16 : 8);
                const StoredLayout stored = TrackAtOnceLayout(Bytes::GetBE32(rest), bytes);
                // Tracks must follow each other in the file without overlap, and the distance
                // between them must fit the signed 32-bit gapBytes.
                if (offset < previousEnd || offset - previousEnd > 0x7FFFFFFF)
                    return false;
                LayoutTrack track;
                Apply(track, stored);
                track.gapBytes = int32_t(offset - previousEnd);
                track.length = int32_t(ClampSectors(bytes / stored.size));
                // The entries count the sectors of the tracks alone; on the
                // disc each later track-at-once track follows a 2-second gap.
                track.start = int32_t(
                    ClampSectors(uint64_t(Bytes::GetBE32(rest + 4)) + uint64_t(DiscAddress::kPregapSectors) * t));
                track.session = int32_t(s + 1);
                // Only whole sectors count. If 5000 bytes are kept as 2048-byte sectors, the track
                // has 2 of them and the other 904 bytes become part of the next track's gap.
                previousEnd = offset + uint64_t(track.length) * stored.size;
                layout.tracks.push_back(std::move(track));
            }
            continue;
        }
        // Disc-at-once: the cue entries give the starts, the DAO chunk
        // that follows gives the sector layouts and file offsets.
        const size_t daoIndex = sources[s] + 1;
        if (daoIndex >= chunks.size() || std::strcmp(chunks[daoIndex].tag, daoTag) != 0)
            return false;
        const NrgChunk& dao = chunks[daoIndex];
        const size_t entryBytes = version2 ? 42 : 30;
        // Each track takes two 8-byte cue entries after one leading entry. For 3 tracks that is 56
        // bytes, and the last entry read below covers bytes 48 to 55.
        if (source.length < 8 + size_t(count) * 16 || dao.length < 22 + size_t(count) * entryBytes)
            return false;
        for (uint32_t t = 0; t < count; ++t) {
            const uint8_t* cueEntry = source.data + 8 + size_t(t) * 16 + 8;
            // Version 2 stores a sector number; the older form stores minute, second and frame as
            // plain binary, so 1, 10, 5 gives 4500 + 750 + 5 = 5255.
            const int32_t start = version2 ? int32_t(Bytes::GetBE32(cueEntry + 4))
                                           : int32_t(cueEntry[5] * DiscAddress::kFramesPerMinute +
                                                     cueEntry[6] * DiscAddress::kFramesPerSecond + cueEntry[7]);
            // An entry: the ISRC (12 characters), the sector size (16 bits),
            // the mode, then the file offsets of index 0, index 1 and the end.
            const uint8_t* e = dao.data + 22 + size_t(t) * entryBytes;
            const uint32_t sectorSize = Bytes::GetBE16(e + 12);
            StoredLayout stored;
            uint32_t required = 0;
            LayoutTrack track;
            // A known mode must come with its own sector size. An unknown one is accepted with a
            // plausible size and marked, and CompleteLayout probes marked tracks from their first
            // bytes. Either way sectorSize is at least 2048, so the divisions below never divide
            // by zero.
            if (NrgModeLayout(Bytes::GetBE32(e + 14), stored, required)) {
                if (sectorSize != required)
                    return false;
                Apply(track, stored);
            } else {
                if (sectorSize < 2048 || sectorSize > 2448)
                    return false;
                MarkUnknown(track, uint16_t(sectorSize));
            }
            const uint64_t index0 = version2 ? Bytes::GetBE64(e + 18) : Bytes::GetBE32(e + 18);
            const uint64_t index1 = version2 ? Bytes::GetBE64(e + 26) : Bytes::GetBE32(e + 22);
            const uint64_t end = version2 ? Bytes::GetBE64(e + 34) : Bytes::GetBE32(e + 26);
            // With index 1 not before the previous end and the end not before index 1, the
            // unsigned subtractions for the gap and the length cannot wrap.
            if (index1 < previousEnd || end < index1 || index1 - previousEnd > 0x7FFFFFFF)
                return false;
            // The sectors between index 0 and index 1 (the pause before the
            // track) follow the previous track in the file: on the disc they
            // belong to its span, as the table of contents counts them.
            if (t > 0 && index0 == previousEnd && index0 <= index1) {
                LayoutTrack& previous = layout.tracks.back();
                // The pause can be counted in the previous track's sectors only if both sizes
                // agree and it is a whole number of them. A pause of 352800 bytes at 2352 adds 150
                // sectors to the previous track, and this track's gap becomes 0. Otherwise the
                // pause stays in gapBytes.
                if (previous.storedSectorSize == sectorSize && (index1 - index0) % sectorSize == 0) {
                    previous.length = int32_t(ClampSectors(uint64_t(previous.length) + (index1 - index0) / sectorSize));
                    previousEnd = index1;
                }
            }
            track.gapBytes = int32_t(index1 - previousEnd);
            track.length = int32_t(ClampSectors((end - index1) / sectorSize));
            track.start = start;
            track.session = int32_t(s + 1);
            previousEnd = index1 + uint64_t(track.length) * sectorSize;
            layout.tracks.push_back(std::move(track));
        }
    }
    return true;
}

} // namespace DrvLib::ImageFormat
