#include "engine/drive/image/ImageFormats.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/drive/image/CueDocument.h"
#include "engine/support/files/KFile.h"

namespace DrvLib {
namespace {

constexpr int kMaxTracks = 99;
// Footers and descriptions are small; a claim of more is a damaged image.
constexpr uint64_t kMaxDescriptionBytes = 16u << 20;

struct StoredLayout {
    uint16_t size;
    uint16_t tail;
    uint16_t head;
    uint8_t dataForm; // 0 audio, 1 Mode 1, 2 Mode 2
};

constexpr StoredLayout kCooked{2048, 0, 0, 1};
constexpr StoredLayout kRawMode1{2352, 288, 16, 1};
constexpr StoredLayout kRawMode2Form1{2352, 280, 24, 2};
constexpr StoredLayout kRawMode2Form2{2352, 4, 24, 2};
constexpr StoredLayout kRawMode2Formless{2352, 0, 16, 2};
constexpr StoredLayout kAudio{2352, 0, 0, 0};
constexpr StoredLayout kMode1Sub16{2368, 304, 16, 1};
constexpr StoredLayout kMode1Sub96{2448, 384, 16, 1};
constexpr StoredLayout kSubHeader2056{2056, 0, 8, 2};
constexpr StoredLayout kSubHeader2332{2332, 0, 8, 2};
// Mode 2 sectors stored without sync and header (2336 bytes): sub-header,
// then the user data of a form 1 sector.
constexpr StoredLayout kMode2Stored2336{2336, 280, 8, 2};
// Audio with its 96 bytes of sub-channel.
constexpr StoredLayout kAudioSub96{2448, 96, 0, 0};

const uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
const uint8_t kIsoDescriptor[8] = {0x01, 'C', 'D', '0', '0', '1', 0x01, 0x00};
const uint8_t kUdfDescriptor[8] = {0x00, 'B', 'E', 'A', '0', '1', 0x01, 0x00};

void Apply(LayoutTrack& track, const StoredLayout& layout)
{
    track.storedSectorSize = layout.size;
    track.tailBytes = layout.tail;
    track.headBytes = layout.head;
    track.dataForm = layout.dataForm;
    track.unknownMode = 0;
}

void MarkUnknown(LayoutTrack& track, uint16_t storedSize)
{
    track.storedSectorSize = storedSize;
    track.tailBytes = track.headBytes = 0;
    track.unknownMode = 1;
}

uint32_t ClampSectors(uint64_t sectors)
{
    return uint32_t(std::min<uint64_t>(sectors, 0x7FFFFFFF));
}

// One session with one track from LBA 0.
LayoutTrack& OneTrack(DiscLayout& layout)
{
    layout.tracks.clear();
    layout.sessions.clear();
    layout.AddTrack(0, 0);
    return layout.tracks.back();
}

void OneTrack(DiscLayout& layout, const StoredLayout& stored, uint64_t gapBytes, uint64_t imageSize)
{
    LayoutTrack& track = OneTrack(layout);
    Apply(track, stored);
    track.gapBytes = int32_t(gapBytes);
    track.length = int32_t(imageSize > gapBytes ? ClampSectors((imageSize - gapBytes) / stored.size) : 0);
}

uint32_t LE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t LE16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t BE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint64_t BE64(const uint8_t* p)
{
    return uint64_t(BE32(p)) << 32 | BE32(p + 4);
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
        if (!m_file.IsOpen() || offset > m_size || n > m_size - offset)
            return false;
        return m_file.Seek(int64_t(offset), 0) == 0 && m_file.Read(out, unsigned(n)) == int(n);
    }
    bool Matches(uint64_t offset, const uint8_t* bytes, size_t n)
    {
        uint8_t buffer[32];
        return n <= sizeof buffer && ReadAt(offset, buffer, n) && std::memcmp(buffer, bytes, n) == 0;
    }
    bool ReadAll(std::vector<uint8_t>& out, uint64_t limit)
    {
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
        if (n > m_size - std::min(m_at, m_size))
            return Fail();
        m_at += n;
        return true;
    }
    uint32_t U8() { return Has(1) ? m_data[m_at++] : 0; }
    uint32_t U16LE() { return Take(2) ? LE16(m_data + m_at - 2) : 0; }
    uint32_t U32LE() { return Take(4) ? LE32(m_data + m_at - 4) : 0; }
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

KString Extension(const KString& path)
{
    const int dot = path.ReverseFind(u'.');
    const int slash = std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
    if (dot < 0 || dot < slash)
        return KString();
    return path.Mid(dot + 1);
}

KString SideFile(const KString& path, const char16_t* extension)
{
    const int dot = path.ReverseFind(u'.');
    return path.Left(dot + 1) + extension;
}

// ---- ISO, DMG, GI, B5I/B6I, PDI ----

bool ReadIso(const KString& path, uint64_t size, DiscLayout& layout)
{
    for (const uint16_t stored : {2048, 2352, 2056, 2332}) {
        if (size % stored != 0)
            continue;
        StoredLayout chosen = stored == 2048 ? kCooked : stored == 2056 ? kSubHeader2056 : kSubHeader2332;
        if (stored == 2352) {
            // Raw sectors: the mode byte of the first one tells Mode 1 from Mode 2.
            InputFile file(path);
            uint8_t header[16];
            chosen = file.ReadAt(0, header, 16) && header[15] == 1 ? kRawMode1 : kRawMode2Form1;
        }
        OneTrack(layout, chosen, 0, size);
        return true;
    }
    OneTrack(layout, kCooked, 0, size);
    return true;
}

bool ReadProbed(DiscLayout& layout)
{
    MarkUnknown(OneTrack(layout), 0);
    return true;
}

bool ReadGi(const KString& path, uint64_t size, DiscLayout& layout)
{
    static const uint8_t kMark[7] = {0x00, 0x00, 0x22, 0x22, 0x22, 0x22, 0x2A};
    InputFile file(path);
    if (!file.Matches(96, kMark, 7))
        return false;
    OneTrack(layout, kCooked, 152, size);
    return true;
}

bool ReadB5i(const KString& path, uint64_t size, DiscLayout& layout)
{
    InputFile file(path);
    if (file.Matches(32768, kIsoDescriptor, 8)) {
        OneTrack(layout, kCooked, 0, size);
        return true;
    }
    static const uint8_t kPregapMark[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x90, 0x00, 0x48, 0x00, 0xD8};
    const uint32_t pregap = file.Matches(2336, kPregapMark, 16) ? 150 : 0;
    uint8_t probe[16];
    if (!file.ReadAt(2352, probe, 16))
        return false;
    static const uint8_t kSub96[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0x41, 0x01, 0x00, 0x00};
    StoredLayout stored;
    if (std::memcmp(probe, kSub96, 16) == 0)
        stored = kMode1Sub96;
    else if (std::memcmp(probe, kSync, 12) == 0 && probe[12] == 0x00 && (probe[13] == 0x02 || probe[13] == 0x00) &&
             probe[14] == 0x01 && probe[15] == 0x01)
        stored = kRawMode1;
    else
        return false;
    OneTrack(layout, stored, uint64_t(pregap) * stored.size, size);
    return true;
}

bool ReadPdi(const KString& path, uint64_t size, DiscLayout& layout)
{
    constexpr uint64_t kHeader = 304;
    InputFile file(path);
    if (file.Matches(32768, kIsoDescriptor, 8))
        return false;
    static const uint8_t kSignature[16] = {'T', 'T', 'A', 'F', 'M', 'P', 'V',  'O',
                                           'B', 'C', 'D', 'I', 'M', 'G', 0x01, 0x00};
    if (!file.Matches(0, kSignature, 16))
        return false;
    auto syncThen = [&](uint64_t at, std::initializer_list<uint8_t> header) {
        uint8_t bytes[16];
        return file.ReadAt(at, bytes, 16) && std::memcmp(bytes, kSync, 12) == 0 &&
               std::equal(header.begin(), header.end(), bytes + 12);
    };
    StoredLayout stored;
    bool scrambled = false;
    if (syncThen(kHeader, {0x01, 0x82, 0x00, 0x61})) {
        scrambled = true;
        if (syncThen(kHeader + 2368, {0x01, 0x82, 0x01, 0x61}))
            stored = kMode1Sub16;
        else if (syncThen(kHeader + 2448, {0x01, 0x82, 0x01, 0x61}))
            stored = kMode1Sub96;
        else
            return false;
    } else if (syncThen(kHeader, {0x00, 0x02, 0x00, 0x01})) {
        stored = kRawMode1;
    } else if (file.Matches(kHeader + 32768, kIsoDescriptor, 8) || file.Matches(kHeader + 32768, kUdfDescriptor, 8)) {
        stored = kCooked;
    } else {
        return false;
    }
    OneTrack(layout, stored, kHeader, size);
    layout.tracks[0].scrambled = scrambled;
    return true;
}

// ---- MDF with MDS ----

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

bool ReadMdf(const KString& path, uint64_t size, DiscLayout& layout)
{
    std::vector<uint8_t> mds;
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
        const size_t at = sessionBlocks.Position();
        if (!sessionBlocks.Skip(24))
            return false;
        entriesPerSession.push_back(mds[at + 10]);
        totalEntries += mds[at + 10];
    }
    const size_t entriesAt = 88 + size_t(sessions) * 24;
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
            const uint32_t code = LE16(block);
            if (code == 0)
                continue;
            StoredLayout stored;
            if (!ModeCodeLayout(code, stored) || layout.tracks.size() >= kMaxTracks)
                return false;
            LayoutTrack track;
            Apply(track, stored);
            const uint16_t storedSize = LE16(block + 16);
            if (storedSize > stored.size)
                track.tailBytes = uint16_t(track.tailBytes + storedSize - stored.size); // sub-channel after the sector
            track.storedSectorSize = storedSize;
            track.start = int32_t(LE32(block + 36));
            track.session = int32_t(s + 1);
            track.length = int32_t(ClampSectors(LE32(mds.data() + extrasAt + size_t(entry) * 8 + 4)));
            layout.tracks.push_back(std::move(track));
        }
        if (layout.tracks.size() >= first)
            layout.sessions.push_back(SessionRange{first, uint16_t(layout.tracks.size())});
    }
    return !layout.tracks.empty();
}

// ---- CCD ----

// The decimal number after `key` from `from`, up to the next line end; the
// position after the key, or npos.
size_t FindNumber(const std::string& text, const char* key, size_t from, long long& value)
{
    const size_t at = text.find(key, from);
    if (at == std::string::npos)
        return at;
    size_t p = at + std::strlen(key);
    value = 0;
    bool negative = p < text.size() && text[p] == '-';
    if (negative)
        ++p;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9' && value < 100000000; ++p)
        value = value * 10 + (text[p] - '0');
    if (negative)
        value = -value;
    return at + std::strlen(key);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The next "Point=0xNN" naming `point`, from `from`.
size_t FindPoint(const std::string& text, int point, size_t from)
{
    for (size_t at = text.find("Point=0x", from); at != std::string::npos; at = text.find("Point=0x", at + 1)) {
        if (at + 10 > text.size())
            return std::string::npos;
        const int hi = HexDigit(text[at + 8]), lo = HexDigit(text[at + 9]);
        if (hi >= 0 && lo >= 0 && hi * 16 + lo == point)
            return at;
    }
    return std::string::npos;
}

bool ReadCcd(const KString& path, DiscLayout& layout)
{
    std::vector<uint8_t> bytes;
    if (!InputFile(SideFile(path, u"ccd")).ReadAll(bytes, kMaxDescriptionBytes) || !InputFile(path).IsOpen())
        return false;
    const std::string text(bytes.begin(), bytes.end());
    const size_t version = text.find("Version=");
    if (version == std::string::npos || version + 8 >= text.size() || text[version + 8] != '3')
        return false;
    long long sessionCount = 0;
    if (FindNumber(text, "Sessions=", 0, sessionCount) == std::string::npos || sessionCount < 1 || sessionCount > 99)
        return false;

    layout.tracks.clear();
    layout.sessions.clear();
    for (size_t at = text.find("MODE="); at != std::string::npos && layout.tracks.size() < kMaxTracks;
         at = text.find("MODE=", at + 1)) {
        const char digit = at + 5 < text.size() ? text[at + 5] : 0;
        long long index1 = 0;
        if (FindNumber(text, "INDEX 1=", at, index1) == std::string::npos)
            break;
        LayoutTrack track;
        if (digit == '0')
            Apply(track, kAudio);
        else if (digit == '1')
            Apply(track, kRawMode1);
        else if (digit == '2')
            Apply(track, StoredLayout{2352, 0, 24, 2});
        else
            MarkUnknown(track, 0);
        if (index1 == 0 || layout.sessions.empty()) {
            if (!layout.sessions.empty())
                layout.sessions.back().lastTrack = uint16_t(layout.tracks.size());
            layout.sessions.push_back(SessionRange{uint16_t(layout.tracks.size() + 1), 0});
        }
        track.session = int32_t(layout.sessions.size());
        layout.tracks.push_back(std::move(track));
    }
    if (layout.tracks.empty())
        return false;
    layout.sessions.back().lastTrack = uint16_t(layout.tracks.size());

    size_t from = 0;
    for (size_t s = 0; s < layout.sessions.size() && s < size_t(sessionCount); ++s) {
        const size_t leadOutAt = FindPoint(text, 0xA2, from);
        long long leadOut = 0;
        if (leadOutAt == std::string::npos ||
            (from = FindNumber(text, "PLBA=", leadOutAt, leadOut)) == std::string::npos)
            return false;
        const SessionRange range = layout.sessions[s];
        for (int n = range.firstTrack; n <= range.lastTrack; ++n) {
            const size_t pointAt = FindPoint(text, n, from);
            long long start = 0;
            if (pointAt == std::string::npos || (from = FindNumber(text, "PLBA=", pointAt, start)) == std::string::npos)
                return false;
            LayoutTrack& track = layout.tracks[size_t(n - 1)];
            track.start = int32_t(start);
            if (n > range.firstTrack) {
                LayoutTrack& previous = layout.tracks[size_t(n - 2)];
                previous.length = int32_t(start - previous.start);
            }
            if (n == range.lastTrack)
                track.length = int32_t(leadOut - start);
        }
    }
    for (const LayoutTrack& track : layout.tracks)
        if (track.length <= 0 || track.start < 0)
            return false;
    return true;
}

// ---- BIN with CUE ----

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

bool ReadBinCue(const KString& path, const KString& cuePath, DiscLayout& layout)
{
    if (!InputFile(cuePath).IsOpen())
        return ReadProbed(layout);
    const std::unique_ptr<CueDocument> cue = ParseCueFile(cuePath);
    if (cue->files.empty() || cue->files[0].tracks.size() > kMaxTracks)
        return false;
    layout.tracks.clear();
    layout.sessions.clear();
    // The sheet's numbers run up by one from its first; the disc keeps them.
    const std::vector<CueTrack>& cueTracks = cue->files[0].tracks;
    if (!cueTracks.empty() && cueTracks[0].number != 0) {
        if (size_t(cueTracks[0].number) + cueTracks.size() - 1 > size_t(kMaxTracks))
            return false;
        layout.firstTrackNumber = uint8_t(cueTracks[0].number);
    }
    // Gaps given by PREGAP are not in the data file: they move the track
    // on the disc, not its data in the file.
    uint32_t pregaps = 0;
    for (const CueTrack& cueTrack : cue->files[0].tracks) {
        LayoutTrack track;
        if (!CueModeLayout(cueTrack.mode, track))
            return false;
        pregaps += CueFrames(cueTrack.pregap);
        const auto index1 = cueTrack.indexes.find(1);
        const uint32_t start = index1 == cueTrack.indexes.end() ? 0 : CueFrames(index1->second);
        track.start = int32_t(ClampSectors(uint64_t(start) + pregaps));
        track.length = int32_t(ClampSectors(cueTrack.length));
        // The data file holds the sectors before the first track's index 1
        // as well: sector n of the file is the disc's sector n.
        if (layout.tracks.empty())
            track.gapBytes = int32_t(std::min<uint64_t>(uint64_t(start) * track.storedSectorSize, 0x7FFFFFFF));
        track.session = 1;
        for (const auto& [number, position] : cueTrack.indexes) {
            const uint32_t frames = CueFrames(position);
            while (track.indexes.size() <= size_t(number))
                track.indexes.push_back(frames);
        }
        layout.tracks.push_back(std::move(track));
    }
    if (layout.tracks.empty())
        return false;
    layout.sessions.push_back(SessionRange{1, uint16_t(layout.tracks.size())});
    (void)path;
    return true;
}

bool ReadImg(const KString& path, DiscLayout& layout)
{
    if (InputFile(SideFile(path, u"ccd")).IsOpen())
        return ReadCcd(path, layout);
    const KString cue = SideFile(path, u"cue");
    if (InputFile(cue).IsOpen())
        return ReadBinCue(path, cue, layout);
    return InputFile(path).IsOpen() && ReadProbed(layout);
}

// ---- CDI ----

bool ReadCdi(const KString& path, uint64_t size, DiscLayout& layout)
{
    InputFile file(path);
    uint8_t footer[8];
    if (size < 8 || !file.ReadAt(size - 8, footer, 8))
        return false;
    const uint32_t version = LE32(footer);
    const uint32_t value = LE32(footer + 4);
    uint64_t headerAt;
    if (version == 0x80000004u || version == 0x80000005u)
        headerAt = value;
    else if (version == 0x80000006u)
        headerAt = value <= size ? size - value : size;
    else
        return false;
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
        if (tracks == 0)
            break;
        if (layout.tracks.size() + tracks > kMaxTracks)
            return false;
        layout.sessions.push_back(
            SessionRange{uint16_t(layout.tracks.size() + 1), uint16_t(layout.tracks.size() + tracks)});
        for (uint32_t t = 0; t < tracks; ++t) {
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
                    MarkUnknown(track, 2352);
                break;
            case 3: Apply(track, kMode1Sub16); break;
            case 4: Apply(track, kMode1Sub96); break;
            default: Apply(track, StoredLayout{2448, 0, 0, 0}); break;
            }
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

// ---- NRG ----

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
    StoredLayout stored = kCooked;
    uint32_t ignored;
    NrgModeLayout(mode < 0x100 ? (mode << 24 | 1) : mode, stored, ignored);
    if (bytes % stored.size == 0)
        return stored;
    for (const StoredLayout& other : {kMode2Stored2336, kRawMode2Form1, kCooked})
        if (bytes % other.size == 0)
            return other;
    return stored;
}

struct NrgChunk {
    char tag[5] = {};
    const uint8_t* data = nullptr;
    uint32_t length = 0;
};

bool ReadNrg(const KString& path, uint64_t size, DiscLayout& layout)
{
    InputFile file(path);
    uint8_t tail[12];
    if (size < 12 || !file.ReadAt(size - 12, tail, 12))
        return false;
    bool version2;
    uint64_t first;
    if (std::memcmp(tail, "NER5", 4) == 0) {
        version2 = true;
        first = BE64(tail + 4);
    } else if (std::memcmp(tail + 4, "NERO", 4) == 0) {
        version2 = false;
        first = BE32(tail + 8);
    } else {
        return false;
    }
    if (first >= size || size - first > kMaxDescriptionBytes)
        return false;
    std::vector<uint8_t> data(size_t(size - first));
    if (!file.ReadAt(first, data.data(), data.size()))
        return false;

    std::vector<NrgChunk> chunks;
    for (size_t at = 0; at + 8 <= data.size();) {
        NrgChunk chunk;
        std::memcpy(chunk.tag, data.data() + at, 4);
        chunk.length = BE32(data.data() + at + 4);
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
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (std::strcmp(chunks[i].tag, "SINF") == 0) {
            if (chunks[i].length < 4)
                return false;
            sessionTracks.push_back(BE32(chunks[i].data));
        } else if (std::strcmp(chunks[i].tag, cueTag) == 0 || std::strcmp(chunks[i].tag, etnTag) == 0) {
            sources.push_back(i);
        }
    }
    if (sessionTracks.empty() || sessionTracks.size() > 99 || sources.size() < sessionTracks.size())
        return false;

    layout.tracks.clear();
    layout.sessions.clear();
    uint64_t previousEnd = 0;
    for (size_t s = 0; s < sessionTracks.size(); ++s) {
        const uint32_t count = sessionTracks[s];
        if (count == 0 || count > 99 || layout.tracks.size() + count > kMaxTracks)
            return false;
        layout.sessions.push_back(
            SessionRange{uint16_t(layout.tracks.size() + 1), uint16_t(layout.tracks.size() + count)});
        const NrgChunk& source = chunks[sources[s]];
        if (std::strcmp(source.tag, etnTag) == 0) {
            const size_t entryBytes = version2 ? 28 : 20;
            if (source.length < count * entryBytes)
                return false;
            for (uint32_t t = 0; t < count; ++t) {
                const uint8_t* e = source.data + t * entryBytes;
                const uint64_t offset = version2 ? BE64(e) : BE32(e);
                const uint64_t bytes = version2 ? BE64(e + 8) : BE32(e + 4);
                const uint8_t* rest = e + (version2 ? 16 : 8);
                const StoredLayout stored = TrackAtOnceLayout(BE32(rest), bytes);
                if (offset < previousEnd || offset - previousEnd > 0x7FFFFFFF)
                    return false;
                LayoutTrack track;
                Apply(track, stored);
                track.gapBytes = int32_t(offset - previousEnd);
                track.length = int32_t(ClampSectors(bytes / stored.size));
                // The entries count the sectors of the tracks alone; on the
                // disc each later track-at-once track follows a 2-second gap.
                track.start = int32_t(ClampSectors(uint64_t(BE32(rest + 4)) + 150ull * t));
                track.session = int32_t(s + 1);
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
        if (source.length < 8 + size_t(count) * 16 || dao.length < 22 + size_t(count) * entryBytes)
            return false;
        for (uint32_t t = 0; t < count; ++t) {
            const uint8_t* cueEntry = source.data + 8 + size_t(t) * 16 + 8;
            const int32_t start =
                version2 ? int32_t(BE32(cueEntry + 4)) : int32_t(cueEntry[5] * 4500 + cueEntry[6] * 75 + cueEntry[7]);
            // An entry: the ISRC (12 characters), the sector size (16 bits),
            // the mode, then the file offsets of index 0, index 1 and the end.
            const uint8_t* e = dao.data + 22 + size_t(t) * entryBytes;
            const uint32_t sectorSize = uint32_t(e[12] << 8 | e[13]);
            StoredLayout stored;
            uint32_t required = 0;
            LayoutTrack track;
            if (NrgModeLayout(BE32(e + 14), stored, required)) {
                if (sectorSize != required)
                    return false;
                Apply(track, stored);
            } else {
                if (sectorSize < 2048 || sectorSize > 2448)
                    return false;
                MarkUnknown(track, uint16_t(sectorSize));
            }
            const uint64_t index0 = version2 ? BE64(e + 18) : BE32(e + 18);
            const uint64_t index1 = version2 ? BE64(e + 26) : BE32(e + 22);
            const uint64_t end = version2 ? BE64(e + 34) : BE32(e + 26);
            if (index1 < previousEnd || end < index1 || index1 - previousEnd > 0x7FFFFFFF)
                return false;
            // The sectors between index 0 and index 1 (the pause before the
            // track) follow the previous track in the file: on the disc they
            // belong to its span, as the table of contents counts them.
            if (t > 0 && index0 == previousEnd && index0 <= index1) {
                LayoutTrack& previous = layout.tracks.back();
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

} // namespace

bool ProbeSectorMode(LayoutTrack& track, const uint8_t first[20])
{
    const uint16_t stored = track.storedSectorSize;
    if (stored != 2048 && stored != 2352) {
        track.storedSectorSize = 0;
        return false;
    }
    if (first[15] == 1) {
        Apply(track, stored == 2048 ? kCooked : kRawMode1);
        return true;
    }
    if (first[15] == 2) {
        Apply(track, stored == 2048 ? kCooked : (first[18] & 0x20) ? kRawMode2Form2 : kRawMode2Form1);
        track.dataForm = 2;
        return true;
    }
    track.storedSectorSize = 0;
    return false;
}

bool ReadImageLayout(const KString& path, uint64_t imageSize, DiscLayout& layout)
{
    const KString ext = Extension(path);
    if (ext.CompareNoCase(u"iso") == 0)
        return ReadIso(path, imageSize, layout);
    if (ext.CompareNoCase(u"nrg") == 0)
        return ReadNrg(path, imageSize, layout);
    if (ext.CompareNoCase(u"cdi") == 0)
        return ReadCdi(path, imageSize, layout);
    if (ext.CompareNoCase(u"gi") == 0)
        return ReadGi(path, imageSize, layout);
    if (ext.CompareNoCase(u"pdi") == 0)
        return ReadPdi(path, imageSize, layout);
    if (ext.CompareNoCase(u"mdf") == 0)
        return ReadMdf(path, imageSize, layout);
    if (ext.CompareNoCase(u"img") == 0)
        return ReadImg(path, layout);
    if (ext.CompareNoCase(u"dmg") == 0)
        return ReadProbed(layout);
    if (ext.CompareNoCase(u"bin") == 0)
        return ReadBinCue(path, SideFile(path, u"cue"), layout);
    if (ext.CompareNoCase(u"b5i") == 0 || ext.CompareNoCase(u"b6i") == 0)
        return ReadB5i(path, imageSize, layout);
    return false;
}

} // namespace DrvLib
