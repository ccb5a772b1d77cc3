// CDI images, described by the footer at their end.
#include "discformat/ByteFields.h"
#include "discformat/SectorSizes.h"
#include "engine/drive/image/ImageFormatParts.h"
#include "engine/drive/image/ImageFormatReaders.h"

namespace DrvLib::ImageFormat {

// The last eight bytes give a version and the place of the description, which is then read field
// by field. Nothing in it is looked up by name, so each skip must match the stored size exactly or
// all later fields are read from the wrong place.
bool ReadCdi(const KString& path, uint64_t size, DiscLayout& layout)
{
    InputFile file(path);
    uint8_t footer[8];
    if (size < 8 || !file.ReadAt(size - 8, footer, 8))
        return false;
    const uint32_t version = Bytes::GetLE32(footer);
    const uint32_t value = Bytes::GetLE32(footer + 4);
    uint64_t headerAt;
    // The two lower versions store an offset from the start of the file, the third a distance from
    // its end. In a file of 1000000 bytes, the value 5000 means 5000 for the former and 995000 for
    // the latter. A distance beyond the file size becomes the size itself, which the next check
    // refuses.
    if (version == 0x80000004u || version == 0x80000005u)
        headerAt = value;
    else if (version == 0x80000006u)
        headerAt = value <= size ? size - value : size;
    else
        return false;
    // The first test keeps the second subtraction from wrapping below zero; the second bounds the
    // buffer allocated next.
    if (headerAt >= size - 8 || size - 8 - headerAt > kMaxDescriptionBytes)
        return false;
    std::vector<uint8_t> header(size_t(size - 8 - headerAt));
    if (!file.ReadAt(headerAt, header.data(), header.size()))
        return false;

    Cursor c(header.data(), header.size());
    const uint32_t sessions = c.U16LE();
    if (!c.Ok() || sessions > 99)
        return false;
    layout.tracks.clear();
    layout.sessions.clear();
    for (uint32_t s = 0; s < sessions; ++s) {
        const uint32_t tracks = c.U16LE();
        if (!c.Ok() || tracks > 99)
            return false;
        // A session without tracks ends the list.
        if (tracks == 0)
            break;
        if (layout.tracks.size() + tracks > kMaxTracks)
            return false;
        // Track numbers run on across sessions: two sessions of 2 and 3 tracks become 1 to 2 and 3
        // to 5.
        layout.sessions.push_back(
            SessionRange{uint16_t(layout.tracks.size() + 1), uint16_t(layout.tracks.size() + tracks)});
        for (uint32_t t = 0; t < tracks; ++t) {
            // Optional parts are announced by the value before them, here by anything but zero.
            if (c.U32LE() != 0)
                c.Skip(8);
            c.Skip(24);
            const uint32_t nameLength = c.U8();
            c.Skip(nameLength + 19);
            if (c.U32LE() == 0x80000000u)
                c.Skip(8);
            c.Skip(2);
            const uint32_t pregap = c.U32LE();
            const uint32_t length = c.U32LE();
            c.Skip(6);
            const uint32_t mode = c.U32LE();
            c.Skip(12);
            const uint32_t start = c.U32LE();
            c.Skip(20);
            const uint32_t sizeCode = c.U32LE();
            c.Skip(29);
            if (version != 0x80000004u) {
                c.Skip(5);
                if (c.U32LE() == 0xFFFFFFFFu)
                    c.Skip(78);
            }
            // One check covers the whole record, before any of its values goes into the layout.
            if (!c.Ok())
                return false;
            LayoutTrack track;
            switch (sizeCode) {
            case 0: Apply(track, kCooked); break;
            case 1: Apply(track, kRawMode2Formless); break;
            case 2:
                if (mode == 0)
                    Apply(track, kAudio);
                else if (mode == 1)
                    Apply(track, kRawMode1);
                else if (mode == 2)
                    Apply(track, kRawMode2Form1);
                else
                    MarkUnknown(track, DiscFormat::kRawSectorSize);
                break;
            case 3: Apply(track, kMode1Sub16); break;
            case 4: Apply(track, kMode1Sub96); break;
            default: Apply(track, StoredLayout{DiscFormat::kRawWithSubchannelSize, 0, 0, 0}); break;
            }
            // The product is tested in 64 bits because gapBytes is a signed 32-bit field. A pregap
            // of 150 sectors of 2352 bytes gives 352800.
            if (uint64_t(pregap) * track.storedSectorSize > 0x7FFFFFFF)
                return false;
            track.gapBytes = int32_t(pregap * track.storedSectorSize);
            track.length = int32_t(ClampSectors(length));
            track.start = int32_t(ClampSectors(start));
            track.session = int32_t(s + 1);
            layout.tracks.push_back(std::move(track));
        }
        c.Skip(13);
    }
    return !layout.tracks.empty();
}

} // namespace DrvLib::ImageFormat
