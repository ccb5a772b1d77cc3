// MDF images, described by the MDS file beside them.
#include "discformat/ByteFields.h"
#include "engine/drive/image/ImageFormatParts.h"
#include "engine/drive/image/ImageFormatReaders.h"

namespace DrvLib::ImageFormat {

namespace {

// Returns false for a code outside the table and leaves out unset, so a caller may use the layout
// only after a true result.
bool ModeCodeLayout(uint32_t code, StoredLayout& out)
{
    switch (code) {
    case 0xA9: out = kAudio; return true;
    case 0xAA: out = kRawMode1; return true;
    case 0xAB: out = kRawMode2Formless; return true;
    case 0xAC:
    case 0xEC: out = kRawMode2Form1; return true;
    case 0xAD:
    case 0xED: out = kRawMode2Form2; return true;
    default: return false;
    }
}

} // namespace

bool ReadMdf(const KString& path, uint64_t size, DiscLayout& layout)
{
    std::vector<uint8_t> mds;
    // The 88 bytes are the header in front of the session blocks, so the fixed offsets up to 20
    // used below are inside the buffer.
    if (!InputFile(SideFile(path, u"mds")).ReadAll(mds, kMaxDescriptionBytes) || mds.size() < 88)
        return false;
    if (std::memcmp(mds.data(), "MEDIA DESCRIPTOR", 16) != 0 || mds[16] != 0x01 || mds[17] != 0x03)
        return false;
    if (mds[18] == 0x12) {
        OneTrack(layout, kCooked, 0, size);
        return true;
    }
    if (mds[18] != 0x00)
        return false;
    const uint32_t sessions = mds[20];
    if (sessions == 0)
        return false;
    Cursor sessionBlocks(mds.data(), mds.size(), 88);
    std::vector<uint32_t> entriesPerSession;
    uint32_t totalEntries = 0;
    for (uint32_t s = 0; s < sessions; ++s) {
        // The position is kept before Skip moves on, and the count at byte 10 is read only once
        // the whole 24-byte block is known to be there.
        const size_t at = sessionBlocks.Position();
        if (!sessionBlocks.Skip(24))
            return false;
        entriesPerSession.push_back(mds[at + 10]);
        totalEntries += mds[at + 10];
    }
    const size_t entriesAt = 88 + size_t(sessions) * 24;
    // One 8-byte extra per entry follows all the 80-byte entries. With one session of 4 entries,
    // the entries start at 112, the extras at 432, and the file needs 464 bytes.
    const size_t extrasAt = entriesAt + size_t(totalEntries) * 80;
    if (extrasAt + size_t(totalEntries) * 8 > mds.size())
        return false;
    layout.tracks.clear();
    layout.sessions.clear();
    uint32_t entry = 0;
    for (uint32_t s = 0; s < sessions; ++s) {
        const uint16_t first = uint16_t(layout.tracks.size() + 1);
        for (uint32_t e = 0; e < entriesPerSession[s]; ++e, ++entry) {
            const uint8_t* block = mds.data() + entriesAt + size_t(entry) * 80;
            const uint32_t code = Bytes::GetLE16(block);
            // An entry without a mode code is no track, but entry still counts it, which keeps the
            // later entries paired with their extras.
            if (code == 0)
                continue;
            StoredLayout stored;
            if (!ModeCodeLayout(code, stored) || layout.tracks.size() >= kMaxTracks)
                return false;
            LayoutTrack track;
            Apply(track, stored);
            const uint16_t storedSize = Bytes::GetLE16(block + 16);
            // A stored size of 2448 on a 2352-byte layout adds 96 bytes to the tail.
            if (storedSize > stored.size)
                track.tailBytes = uint16_t(track.tailBytes + storedSize - stored.size); // sub-channel after the sector
            track.storedSectorSize = storedSize;
            track.start = int32_t(Bytes::GetLE32(block + 36));
            track.session = int32_t(s + 1);
            track.length = int32_t(ClampSectors(Bytes::GetLE32(mds.data() + extrasAt + size_t(entry) * 8 + 4)));
            layout.tracks.push_back(std::move(track));
        }
        // A session that gave no track gets no range, since its first would lie past its last.
        if (layout.tracks.size() >= first)
            layout.sessions.push_back(SessionRange{first, uint16_t(layout.tracks.size())});
    }
    return !layout.tracks.empty();
}

} // namespace DrvLib::ImageFormat
