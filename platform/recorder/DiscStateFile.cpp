/*
 * Turns a Disc into lines of text and back. Save builds the whole text in memory, writes it to a
 * temporary file and renames that over the target. Load reads one key per line into a Disc of its
 * own, checks the values against each other once the end mark is reached, and only then hands the
 * result to the caller. The helpers at the top encode texts and byte strings as single words
 * without blanks, because Load splits its input at whitespace. A format change has to be made in
 * Save and Load together.
 */
#include "platform/recorder/DiscStateFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace Platform::DiscStateFile {

namespace {
constexpr const char* kMagic = "korvane-recorder-disc";
constexpr int kVersion = 1;

constexpr char kHexDigits[] = "0123456789abcdef";
// Raw Q frames go in lines of up to this many consecutive blocks.
constexpr size_t kQFramesPerLine = 64;

// A zero first byte means no Q is stored for the block. Save leaves such blocks out, and Load's
// resize fills the gaps with zeroed frames, so they read as empty again.
bool HoldsQ(const std::array<uint8_t, 12>& frame)
{
    return frame[0] != 0;
}

// High digit first: 0x2F gives 2 and 15, so "2f".
void AppendHex(std::string& s, uint8_t b)
{
    s += kHexDigits[b >> 4];
    s += kHexDigits[b & 15];
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The byte written as the two hex digits at `at`, or -1.
int HexByte(const std::string& s, size_t at)
{
    // Keeps a text that breaks off early, such as one ending in "%4", from being read past its
    // end.
    if (at + 2 > s.size())
        return -1;
    const int high = HexDigit(s[at]), low = HexDigit(s[at + 1]);
    // Valid results lie in 0 to 255, so -1 cannot be mistaken for a byte.
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string s;
    for (uint8_t b : bytes)
        AppendHex(s, b);
    // An empty value still needs a word on its line, otherwise Load's extraction would fail there.
    return s.empty() ? "-" : s;
}

bool FromHex(const std::string& s, std::vector<uint8_t>& out)
{
    out.clear();
    if (s == "-")
        return true;
    // Two digits make a byte, so an odd count means a digit was lost.
    if (s.size() % 2)
        return false;
    for (size_t i = 0; i < s.size(); i += 2) {
        const int b = HexByte(s, i);
        if (b < 0)
            return false;
        out.push_back(static_cast<uint8_t>(b));
    }
    return true;
}

// Texts are kept as one word: "-" when empty, every byte that could end
// or split the word (and '%' itself) as %XX, so any text comes back whole.
std::string Word(const std::string& s)
{
    if (s.empty())
        return "-";
    // A text that is just "-" must not look like the mark for an empty one, so its only character
    // is escaped.
    if (s == "-")
        return "%2d";
    std::string w;
    for (unsigned char c : s) {
        // Blanks, control characters and bytes from 0x7F up are escaped: "A B%" becomes
        // "A%20B%25". The loop variable is unsigned so that bytes above 0x7F do not compare as
        // negative.
        if (c > 0x20 && c < 0x7F && c != '%') {
            w += static_cast<char>(c);
        } else {
            w += '%';
            AppendHex(w, c);
        }
    }
    return w;
}

bool Unword(const std::string& w, std::string& s)
{
    s.clear();
    if (w == "-")
        return true;
    for (size_t i = 0; i < w.size(); ++i) {
        if (w[i] != '%') {
            s += w[i];
            continue;
        }
        const int b = HexByte(w, i + 1);
        if (b < 0)
            return false;
        s += static_cast<char>(b);
        // Skips the two digits; the loop's own step then passes the '%'.
        i += 2;
    }
    return true;
}
} // namespace

std::string PathFor(const std::string& backingFile)
{
    return backingFile + ".state";
}

bool Save(const std::string& path, const Disc& disc, uint32_t stride, std::string& error)
{
    std::ostringstream o;
    o << kMagic << ' ' << kVersion << '\n'
      << "kind " << MediumKindName(disc.kind) << '\n'
      << "capacity " << disc.capacity << '\n'
      << "stride " << stride << '\n'
      << "closed-sessions " << disc.closedSessions << '\n'
      << "finalized " << int(disc.finalized) << '\n'
      << "formatted " << int(disc.formatted) << '\n'
      << "extent " << disc.extent << '\n'
      << "ejected " << int(disc.ejected) << '\n'
      << "mcn " << Word(disc.mcn) << '\n'
      << "cdtext " << Hex(disc.cdText) << '\n';
    // Load extracts these fields by position, so their order must match there. The int() casts
    // print small fields as numbers, since a uint8_t would be streamed as a raw character.
    for (const auto& t : disc.tracks)
        o << "track " << t.number << ' ' << t.session << ' ' << t.start << ' ' << t.size << ' ' << t.recorded << ' '
          << int(t.closed) << ' ' << int(t.reserved) << ' ' << int(t.damaged) << ' ' << int(t.control) << ' '
          << int(t.dataMode) << ' ' << t.pregap << ' ' << Word(t.isrc) << '\n';
    // A session's points are joined without separators; Load cuts them apart again every 10 bytes.
    for (const auto& [session, points] : disc.leadInToc) {
        std::vector<uint8_t> bytes;
        for (const auto& point : points)
            bytes.insert(bytes.end(), point.begin(), point.end());
        o << "leadin-toc " << session << ' ' << Hex(bytes) << '\n';
    }
    // Each run of blocks holding Q becomes one or more lines. With Q in blocks 0 to 99 except 70,
    // the lines start at 0 (64 frames), 64 (6 frames) and 71 (29 frames). Empty frames at the end
    // are not written, so rawQ may come back shorter.
    for (size_t at = 0; at < disc.rawQ.size();) {
        if (!HoldsQ(disc.rawQ[at])) {
            ++at;
            continue;
        }
        std::vector<uint8_t> bytes;
        const size_t first = at;
        for (; at < disc.rawQ.size() && at - first < kQFramesPerLine && HoldsQ(disc.rawQ[at]); ++at)
            bytes.insert(bytes.end(), disc.rawQ[at].begin(), disc.rawQ[at].end());
        o << "raw-q " << first << ' ' << Hex(bytes) << '\n';
    }
    // Load refuses a file without this mark, which is how a cut-off file is noticed.
    o << "end\n";
    const std::string tmp = path + ".tmp";
    {
        // The enclosing block closes the stream before the file is renamed.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) {
            error = "cannot write " + tmp + ": " + std::strerror(errno);
            return false;
        }
        f << o.str();
        // Pushes out buffered bytes so that a failed write shows in the stream state now, before
        // the old file is replaced.
        f.flush();
        if (!f) {
            error = "cannot write " + tmp;
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        // The message is built before the temporary file is removed, since that call may change
        // errno.
        error = "cannot replace " + path + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool Load(const std::string& path, Disc& disc, uint32_t& stride, bool& missing, std::string& error)
{
    std::ifstream f(path, std::ios::binary);
    // Lets the caller tell a file that could not be opened from one that is damaged.
    missing = !f;
    if (!f) {
        error = "no state file " + path;
        return false;
    }
    // Returns false in every case, so a check can set the message and leave Load in one statement.
    auto bad = [&](const std::string& what) {
        error = "damaged state file " + path + ": " + what;
        return false;
    };
    std::string magic;
    int version = 0;
    if (!(f >> magic >> version) || magic != kMagic || version != kVersion)
        return bad("header");
    // Lines are collected here, so the caller's disc stays as it was when Load fails.
    Disc d;
    // Zero is no accepted stride, so a file without a stride line fails the check further down.
    stride = 0;
    bool ended = false, haveKind = false;
    std::string key;
    while (f >> key) {
        if (key == "end") {
            ended = true;
            break;
        }
        std::string line;
        // Each line gets a stream of its own, so a line with too few values cannot take them from
        // the next one.
        std::getline(f, line);
        std::istringstream in(line);
        if (key == "kind") {
            std::string name;
            in >> name;
            if (!MediumKindFromName(name, d.kind))
                return bad("kind " + name);
            haveKind = true;
        } else if (key == "capacity") {
            in >> d.capacity;
        } else if (key == "stride") {
            in >> stride;
        } else if (key == "closed-sessions") {
            in >> d.closedSessions;
        } else if (key == "finalized" || key == "formatted" || key == "ejected") {
            int v = 0;
            in >> v;
            (key == "finalized" ? d.finalized : key == "formatted" ? d.formatted : d.ejected) = v != 0;
        } else if (key == "extent") {
            in >> d.extent;
        } else if (key == "mcn") {
            std::string w;
            in >> w;
            if (!Unword(w, d.mcn))
                return bad("mcn");
        } else if (key == "cdtext") {
            std::string w;
            in >> w;
            if (!FromHex(w, d.cdText))
                return bad("cdtext");
        } else if (key == "track") {
            TrackRecord t;
            int closed = 0, reserved = 0, damaged = 0, control = 0, mode = 0;
            std::string isrc;
            in >> t.number >> t.session >> t.start >> t.size >> t.recorded >> closed >> reserved >> damaged >>
                control >> mode >> t.pregap >> isrc;
            if (!in)
                return bad("track line");
            t.closed = closed;
            t.reserved = reserved;
            t.damaged = damaged;
            t.control = static_cast<uint8_t>(control & 15);
            t.dataMode = static_cast<uint8_t>(mode);
            if (!Unword(isrc, t.isrc))
                return bad("track isrc");
            // Tracks must be listed as 1, 2, 3 and so on; after two tracks only number 3 is
            // accepted.
            if (t.number != d.tracks.size() + 1)
                return bad("track numbering");
            d.tracks.push_back(t);
        } else if (key == "leadin-toc") {
            unsigned session = 0;
            std::string w;
            std::vector<uint8_t> bytes;
            in >> session >> w;
            // Needs a session from 1 to 99 and whole 10-byte points: 30 bytes are three points, 35
            // are refused.
            if (!in || session == 0 || session > 99 || !FromHex(w, bytes) || bytes.empty() || bytes.size() % 10 ||
                bytes.size() / 10 > kMaxLeadInPoints)
                return bad("leadin-toc");
            for (const auto& toc : d.leadInToc)
                if (toc.first == session)
                    return bad("leadin-toc repeated");
            std::vector<std::array<uint8_t, 10>> points(bytes.size() / 10);
            for (size_t i = 0; i < points.size(); ++i)
                std::memcpy(points[i].data(), &bytes[i * 10], 10);
            d.leadInToc.push_back({static_cast<uint16_t>(session), std::move(points)});
        } else if (key == "raw-q") {
            uint32_t lba = 0;
            std::string w;
            std::vector<uint8_t> bytes;
            in >> lba >> w;
            if (!in || !FromHex(w, bytes) || bytes.empty() || bytes.size() % 12 || bytes.size() / 12 > kQFramesPerLine)
                return bad("raw-q");
            const size_t frames = bytes.size() / 12;
            // Added in 64 bits, so an address near the top of the 32-bit range cannot wrap past
            // the limit. The limit also bounds the resize below.
            if (uint64_t(lba) + frames > kMaxRawQBlocks)
                return bad("raw-q address");
            // Only ever grows, so raw-q lines may come in any order.
            if (d.rawQ.size() < lba + frames)
                d.rawQ.resize(lba + frames);
            for (size_t i = 0; i < frames; ++i)
                std::memcpy(d.rawQ[lba + i].data(), &bytes[i * 12], 12);
        } else {
            // Unknown keys are refused, not skipped.
            return bad("key " + key);
        }
        // Catches a value that is absent or malformed; track lines were already checked before
        // their fields were used.
        if (!in && key != "track")
            return bad(key);
    }
    // The kind is required because the checks below depend on its family. They wait until here
    // because the lines may come in any order.
    if (!ended || !haveKind)
        return bad("truncated");
    // Raw 2352-byte sectors belong to CDs only.
    const bool cd = TraitsOf(d.kind).family == MediumFamily::Cd;
    if (stride != 2048 && !(stride == 2352 && cd))
        return bad("stride");
    for (const auto& t : d.tracks) {
        // The larger of size and recorded length counts, summed in 64 bits: start 11400, size 300
        // and recorded 320 end at 11720, which must not exceed the capacity.
        const uint64_t end = uint64_t(t.start) + std::max(t.size, t.recorded);
        if (end > d.capacity)
            return bad("track beyond capacity");
    }
    if (d.extent > d.capacity)
        return bad("extent");
    // Sub-channel and lead-in belong to CDs, and Q only to blocks there are.
    if (!cd && (!d.rawQ.empty() || !d.leadInToc.empty()))
        return bad("sub-channel on a disc that is no CD");
    if (d.rawQ.size() > d.capacity)
        return bad("raw-q beyond capacity");
    disc = std::move(d);
    return true;
}

} // namespace Platform::DiscStateFile
