// IMG images: described by the CCD file beside them, else by a CUE sheet,
// else one track whose layout the player probes.
#include <string>

#include "discformat/ByteFields.h"
#include "engine/drive/image/ImageFormatParts.h"
#include "engine/drive/image/ImageFormatReaders.h"

namespace DrvLib::ImageFormat {

namespace {

// The decimal number after `key` from `from`, up to the next line end; the
// position after the key, or npos.
size_t FindNumber(const std::string& text, const char* key, size_t from, long long& value)
{
    // The search isn't bound to a line or a section: it takes the first occurrence of the key at
    // or after the start position, so callers control which entry they get through that position.
    const size_t at = text.find(key, from);
    if (at == std::string::npos)
        return at;
    size_t p = at + std::strlen(key);
    value = 0;
    bool negative = p < text.size() && text[p] == '-';
    if (negative)
        ++p;
    // The loop reads no further digit once the value reaches 100000000, so the result stays at or
    // below 999999999. Results, and the difference of two of them, therefore fit in the int32_t
    // fields they are later cast to.
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9' && value < 100000000; ++p)
        value = value * 10 + (text[p] - '0');
    if (negative)
        value = -value;
    // A key with no digits behind it still counts as found and gives 0. The position returned lies
    // before the digits, so a following search starts at the value.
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
        // Two hex digits must follow the eight characters of the key. A hit cut off by the end of
        // the text ends the search, as no later one could be complete.
        if (at + 10 > text.size())
            return std::string::npos;
        const int hi = HexDigit(text[at + 8]), lo = HexDigit(text[at + 9]);
        // The digits are read as hexadecimal, so "0xA2" is 10 * 16 + 2 = 162 and track 10 is found
        // as "0x0A" or "0x0a", not "0x10".
        if (hi >= 0 && lo >= 0 && hi * 16 + lo == point)
            return at;
    }
    return std::string::npos;
}

// Works in two passes: the MODE and INDEX 1 lines give the tracks and their sessions, then the
// Point entries give starts and lengths. The layout is cleared before the text is fully checked,
// so after a false return its contents must not be used.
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
        // An INDEX 1 of 0 marks the first track of a session. Values 0, 5000, 0 give a session
        // with tracks 1 to 2 and another that starts at track 3; its last track is filled in after
        // the loop.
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

    // This position only moves forward. Each session's lead-out entry must come before its track
    // entries, and those must follow in track order; that is also how the second session finds its
    // own 0xA2 entry.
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
            // A track ends where the next one starts, and the last of a session ends at the
            // lead-out. Starts 0 and 5000 with a lead-out at 12000 give lengths 5000 and 7000.
            if (n > range.firstTrack) {
                LayoutTrack& previous = layout.tracks[size_t(n - 2)];
                previous.length = int32_t(start - previous.start);
            }
            if (n == range.lastTrack)
                track.length = int32_t(leadOut - start);
        }
    }
    // Starts that don't rise give a zero or negative length and are refused here.
    for (const LayoutTrack& track : layout.tracks)
        if (track.length <= 0 || track.start < 0)
            return false;
    return true;
}

} // namespace

// A CCD file that opens decides the result alone: if it can't be parsed, the CUE sheet isn't
// tried.
bool ReadImg(const KString& path, uint64_t, DiscLayout& layout)
{
    if (InputFile(SideFile(path, u"ccd")).IsOpen())
        return ReadCcd(path, layout);
    const KString cue = SideFile(path, u"cue");
    if (InputFile(cue).IsOpen())
        return ReadBinCue(path, cue, layout);
    return InputFile(path).IsOpen() && ReadProbed(layout);
}

} // namespace DrvLib::ImageFormat
