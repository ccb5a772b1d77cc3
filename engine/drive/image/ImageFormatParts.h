// What the readers of the image formats share: the sector layouts images
// store, the track helpers, and bounds-checked reads of the image, its side
// files and their descriptions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "discformat/ByteFields.h"
#include "discformat/SectorSizes.h"
#include "engine/drive/disc/DiscLayout.h"
#include "engine/support/files/KFile.h"
#include "engine/support/text/KString.h"

namespace DrvLib::ImageFormat {

inline constexpr int kMaxTracks = 99;
// Footers and descriptions are small; a claim of more is a damaged image.
inline constexpr uint64_t kMaxDescriptionBytes = 16u << 20;

// One sector as the image stores it: head bytes come before the user data and tail bytes after it,
// so the user data is size - head - tail. For kMode1Sub16 that is 2368 - 16 - 304 = 2048 bytes.
struct StoredLayout {
    uint16_t size;
    uint16_t tail;
    uint16_t head;
    uint8_t dataForm; // 0 audio, 1 Mode 1, 2 Mode 2
};

inline constexpr StoredLayout kCooked{DiscFormat::kDataSectorSize, 0, 0, 1};
inline constexpr StoredLayout kRawMode1{DiscFormat::kRawSectorSize, 288, 16, 1};
inline constexpr StoredLayout kRawMode2Form1{DiscFormat::kRawSectorSize, 280, 24, 2};
inline constexpr StoredLayout kRawMode2Form2{DiscFormat::kRawSectorSize, 4, 24, 2};
inline constexpr StoredLayout kRawMode2Formless{DiscFormat::kRawSectorSize, 0, 16, 2};
inline constexpr StoredLayout kAudio{DiscFormat::kRawSectorSize, 0, 0, 0};
// The tail covers the 288 bytes that end a raw Mode 1 sector and 16 more stored behind them, which
// makes 304.
inline constexpr StoredLayout kMode1Sub16{2368, 304, 16, 1};
inline constexpr StoredLayout kMode1Sub96{DiscFormat::kRawWithSubchannelSize, 384, 16, 1};
inline constexpr StoredLayout kSubHeader2056{DiscFormat::kForm1WithSubHeaderSize, 0, 8, 2};
inline constexpr StoredLayout kSubHeader2332{DiscFormat::kForm2WithSubHeaderSize, 0, 8, 2};
// Mode 2 sectors stored without sync and header (2336 bytes): sub-header,
// then the user data of a form 1 sector.
inline constexpr StoredLayout kMode2Stored2336{DiscFormat::kMode2SectorSize, 280, 8, 2};
// Audio with its 96 bytes of sub-channel.
inline constexpr StoredLayout kAudioSub96{DiscFormat::kRawWithSubchannelSize, 96, 0, 0};

inline constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
inline constexpr uint8_t kIsoDescriptor[8] = {0x01, 'C', 'D', '0', '0', '1', 0x01, 0x00};
inline constexpr uint8_t kUdfDescriptor[8] = {0x00, 'B', 'E', 'A', '0', '1', 0x01, 0x00};

// Sets the sector layout only; start, length and gap of the track stay as they are. Clearing
// unknownMode marks the layout as settled, the reverse of MarkUnknown.
inline void Apply(LayoutTrack& track, const StoredLayout& layout)
{
    track.storedSectorSize = layout.size;
    track.tailBytes = layout.tail;
    track.headBytes = layout.head;
    track.dataForm = layout.dataForm;
    track.unknownMode = 0;
}

inline void MarkUnknown(LayoutTrack& track, uint16_t storedSize)
{
    track.storedSectorSize = storedSize;
    track.tailBytes = track.headBytes = 0;
    track.unknownMode = 1;
}

// The cap is the largest int32_t, so the casts to the signed track length cannot turn a huge image
// into a negative length.
inline uint32_t ClampSectors(uint64_t sectors)
{
    return uint32_t(std::min<uint64_t>(sectors, 0x7FFFFFFF));
}

// One session with one track from LBA 0.
inline LayoutTrack& OneTrack(DiscLayout& layout)
{
    // Whatever an earlier attempt left in the layout is dropped first. The returned reference
    // points into layout.tracks, so use it before adding further tracks.
    layout.tracks.clear();
    layout.sessions.clear();
    layout.AddTrack(0, 0);
    return layout.tracks.back();
}

inline void OneTrack(DiscLayout& layout, const StoredLayout& stored, uint64_t gapBytes, uint64_t imageSize)
{
    LayoutTrack& track = OneTrack(layout);
    Apply(track, stored);
    track.gapBytes = int32_t(gapBytes);
    // The division drops a partial sector at the end: 5000 bytes with a gap of 200 and 2368-byte
    // sectors give 4800 / 2368 = 2 sectors. An image no longer than its gap gets length 0, which
    // also keeps the unsigned subtraction from wrapping.
    track.length = int32_t(imageSize > gapBytes ? ClampSectors((imageSize - gapBytes) / stored.size) : 0);
}

// An image or side file opened for reading with exact reads at offsets.
class InputFile {
public:
    explicit InputFile(const KString& path) : m_file(path, "rb")
    {
        if (m_file.IsOpen())
            m_size = m_file.GetSize();
    }
    bool IsOpen() const { return m_file.IsOpen(); }
    uint64_t Size() const { return m_size; }
    bool ReadAt(uint64_t offset, void* out, uint64_t n)
    {
        // Compares n with what remains instead of adding offset and n, since that sum could wrap
        // for offsets taken from a damaged image. With a size of 100 and an offset of 90, reading
        // 10 bytes passes and 11 fails.
        if (!m_file.IsOpen() || offset > m_size || n > m_size - offset)
            return false;
        return m_file.Seek(int64_t(offset), 0) == 0 && m_file.Read(out, unsigned(n)) == int(n);
    }
    bool Matches(uint64_t offset, const uint8_t* bytes, size_t n)
    {
        uint8_t buffer[32];
        // A pattern longer than the 32-byte buffer counts as no match and nothing is read.
        return n <= sizeof buffer && ReadAt(offset, buffer, n) && std::memcmp(buffer, bytes, n) == 0;
    }
    bool ReadAll(std::vector<uint8_t>& out, uint64_t limit)
    {
        // The limit is checked before the resize, so an oversized file costs no allocation and
        // leaves out unchanged.
        if (m_size > limit)
            return false;
        out.resize(size_t(m_size));
        return ReadAt(0, out.data(), m_size);
    }

private:
    KFile m_file;
    uint64_t m_size = 0;
};

// A bounds-checked cursor over bytes read from a description.
class Cursor {
public:
    Cursor(const uint8_t* data, size_t size, size_t at = 0) : m_data(data), m_size(size), m_at(at) {}
    bool Skip(size_t n)
    {
        // The constructor accepts a start beyond the end; the min keeps the remaining size at 0 in
        // that case instead of letting it wrap.
        if (n > m_size - std::min(m_at, m_size))
            return Fail();
        m_at += n;
        return true;
    }
    uint32_t U8() { return Has(1) ? m_data[m_at++] : 0; }
    // Take has already moved the position when the value is read, hence the step back: from
    // position 4 it moves to 6 and bytes 4 and 5 are read.
    uint32_t U16LE() { return Take(2) ? Bytes::GetLE16(m_data + m_at - 2) : 0; }
    uint32_t U32LE() { return Take(4) ? Bytes::GetLE32(m_data + m_at - 4) : 0; }
    bool Ok() const { return m_ok; }
    size_t Position() const { return m_at; }

private:
    bool Has(size_t n) { return (m_at <= m_size && n <= m_size - m_at) || Fail(); }
    bool Take(size_t n)
    {
        if (!Has(n))
            return false;
        m_at += n;
        return true;
    }
    // Failure is sticky: the position jumps to the end and m_ok is never set again, so later reads
    // return 0. A caller can therefore read a run of fields and check Ok once, but must not take a
    // 0 as data before that.
    bool Fail()
    {
        m_ok = false;
        m_at = m_size;
        return false;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_at;
    bool m_ok = true;
};

inline KString Extension(const KString& path)
{
    const int dot = path.ReverseFind(u'.');
    const int slash = std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
    // A dot before the last slash belongs to a directory name: "a.b/c" has no extension.
    if (dot < 0 || dot < slash)
        return KString();
    return path.Mid(dot + 1);
}

inline KString SideFile(const KString& path, const char16_t* extension)
{
    // Keeps everything through the last dot, so "disc.bin" with "cue" becomes "disc.cue". The path
    // must have an extension; IsCueSheetImage checks that first.
    const int dot = path.ReverseFind(u'.');
    return path.Left(dot + 1) + extension;
}

} // namespace DrvLib::ImageFormat
