/*
 * Reads the text of a drive-set file into drive specifications and a list of problems, carrying on
 * after mistakes. ReadDriveSetFile loads the content and works out the folder, ParseDriveSet cuts
 * the text into numbered lines, and Parser keeps the state between them. A section header opens a
 * drive, settings fill it, and the next header or the end of the text closes it. A drive with a
 * refused setting is left out as a whole. Finish has to come last, because it closes the final
 * section and moves the set out.
 */
#include "platform/emulated/DriveSetFile.h"

#include "platform/DriveString.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace Platform {

namespace {

// The blanks removed include a carriage return, so lines ending in CR LF parse like the others.
// The casts are needed because isspace is undefined for negative char values.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The largest speed in kB/s a drive reports.
constexpr uint32_t kLargestSpeedKBs = 0xFFFF;

std::optional<uint32_t> ParseNumber(std::string_view text)
{
    uint32_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end pointer must reach the end of the text, so "12x" is refused instead of read as 12. A
    // number beyond 32 bits sets the error code.
    if (ec != std::errc{} || ptr != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<bool> ParseFlag(std::string_view text)
{
    if (text == "1" || Lower(text) == "yes" || Lower(text) == "on")
        return true;
    if (text == "0" || Lower(text) == "no" || Lower(text) == "off")
        return false;
    return std::nullopt;
}

// Narrows the bus types to the four recorder buses used here; those without a case of their own,
// such as Fibre or Unknown, become Scsi.
RecorderBus RecorderBusOf(BusType bus)
{
    switch (bus) {
    case BusType::Atapi:
    case BusType::Ata: return RecorderBus::Atapi;
    case BusType::Usb: return RecorderBus::Usb;
    case BusType::Sata: return RecorderBus::SerialAtapi;
    default: return RecorderBus::Scsi;
    }
}

// An empty path stays empty instead of turning into the folder itself. Base "/sets" with "a.img"
// gives "/sets/a.img".
std::string Resolve(std::string_view base, std::string_view path)
{
    if (path.empty() || path.front() == '/' || base.empty())
        return std::string(path);
    std::string joined(base);
    if (joined.back() != '/')
        joined += '/';
    return joined + std::string(path);
}

// Keeps views of the file name and folder, so the strings behind them must outlive the parser.
// m_current holds a value only while an accepted section is open; m_skipping marks a refused one.
class Parser {
public:
    Parser(std::string_view fileName, std::string_view baseFolder) : m_fileName(fileName), m_base(baseFolder) {}

    void Line(size_t number, std::string_view line)
    {
        m_line = number;
        line = Trim(line);
        if (line.empty() || line.front() == '#' || line.front() == ';')
            return;
        if (line.front() == '[') {
            Section(line);
            return;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            Problem("expected key = value");
            return;
        }
        // The header of a refused section was already reported, so its settings are dropped
        // silently. Lines without "=" have been reported above even there.
        if (m_skipping)
            return;
        if (!m_current) {
            Problem("setting outside a drive section");
            return;
        }
        // The cut is at the first "=", so a value may contain more of them. Keys lose their case
        // here, while values keep theirs.
        Setting(Lower(Trim(line.substr(0, eq))), Trim(line.substr(eq + 1)));
    }

    DriveSet Finish()
    {
        Close();
        // Sections may stand in any order in the text. Letters are unique among the drives, so
        // sorting by them gives one definite order.
        std::sort(m_set.drives.begin(), m_set.drives.end(),
                  [](const EmulatedDriveSpec& a, const EmulatedDriveSpec& b) { return a.letter < b.letter; });
        return std::move(m_set);
    }

private:
    void Section(std::string_view line)
    {
        // Closing comes before the checks, so even a faulty header ends the previous drive and the
        // settings after it cannot reach that drive.
        Close();
        if (line.back() != ']') {
            Problem("unterminated section header");
            m_skipping = true;
            return;
        }
        // The line starts with "[" and ends with "]", so it has at least two characters and the
        // subtraction cannot wrap.
        const auto letter = LetterOfDriveRoot(Trim(line.substr(1, line.size() - 2)));
        m_skipping = false;
        if (!letter) {
            Problem("section name must be a drive letter such as [E:]");
            m_skipping = true;
            return;
        }
        if (std::find(m_letters.begin(), m_letters.end(), *letter) != m_letters.end()) {
            Problem(std::string("drive ") + *letter + ": declared twice");
            m_skipping = true;
            return;
        }
        // The letter stays claimed even if this drive is left out later, so a second section for
        // it is still refused.
        m_letters.push_back(*letter);
        m_current = EmulatedDriveSpec{};
        m_current->letter = *letter;
        m_current->recorder.bus = RecorderBusOf(m_current->bus);
        m_sectionIndex = m_letters.size() - 1;
        m_currentBad = false;
    }

    void Close()
    {
        if (m_current && !m_currentBad) {
            // The default address can only be chosen once the section has ended without an address
            // key. The target is the section's position among the accepted headers: the third gets
            // 0:0:2:0. Drives left out still count, so the ones after them keep their addresses.
            // With 26 letters at most, the index fits the byte.
            if (!m_addressSet)
                m_current->address = ScsiAddress{0, 0, static_cast<uint8_t>(m_sectionIndex), 0};
            m_set.drives.push_back(std::move(*m_current));
        }
        // Moving the value out leaves the optional engaged; the reset is what marks that no
        // section is open.
        m_current.reset();
        m_addressSet = false;
    }

    // Needs an open section, which Line checks before calling. Repeating a key replaces its
    // earlier value, except for unreadable, which adds a range. Settings after a refused one are
    // still parsed, so their mistakes are reported too.
    void Setting(const std::string& key, std::string_view value)
    {
        EmulatedDriveSpec& d = *m_current;
        RecorderConfig& r = d.recorder;
        if (key == "vendor") {
            r.vendor = value;
        } else if (key == "product") {
            r.product = value;
        } else if (key == "revision") {
            r.revision = value;
        } else if (key == "serial") {
            r.serialNumber = value;
        } else if (key == "bus") {
            const auto bus = BusTypeFromName(value);
            if (!bus)
                return Bad("unknown bus type \"" + std::string(value) + "\"");
            d.bus = *bus;
            r.bus = RecorderBusOf(*bus);
        } else if (key == "address") {
            // Set for "none" as well; otherwise Close would replace the missing address with the
            // default one.
            m_addressSet = true;
            if (Lower(value) == "none") {
                d.address.reset();
            } else if (auto address = ParseScsiAddress(value)) {
                d.address = address;
            } else {
                return Bad("address must be h:c:t:l or none");
            }
        } else if (key == "pio") {
            const auto flag = ParseFlag(value);
            if (!flag)
                return Bad("pio must be 0 or 1");
            d.usesPio = *flag;
        } else if (key == "writes") {
            // The list replaces the previous one instead of adding to it, and an empty value
            // leaves no writable media.
            r.writableMedia.clear();
            std::string list(value);
            std::replace(list.begin(), list.end(), ',', ' ');
            std::istringstream words(list);
            std::string word;
            while (words >> word) {
                MediumKind kind{};
                if (!MediumKindFromName(word, kind) || kind == MediumKind::None)
                    return Bad("unknown medium \"" + word + "\"");
                r.writableMedia.push_back(kind);
            }
        } else if (key == "medium") {
            if (!MediumKindFromName(value, r.loadedMedium))
                return Bad("unknown medium \"" + std::string(value) + "\"");
        } else if (key == "state") {
            if (!MediumStateFromName(value, r.initialState))
                return Bad("unknown medium state \"" + std::string(value) + "\"");
        } else if (key == "backing") {
            r.backingFile = Resolve(m_base, value);
        } else if (key == "capacity" || key == "read-speed" || key == "write-speed" || key == "buffer-kb") {
            const auto number = ParseNumber(value);
            // Speeds go to the drive's 16-bit speed fields.
            const bool speed = key == "read-speed" || key == "write-speed";
            // The buffer limit is checked before the multiplication below: 1048576 * 1024 is
            // 1073741824, which still fits in 32 bits.
            if (!number || (key == "buffer-kb" && (*number == 0 || *number > 1024 * 1024)) ||
                (speed && *number > kLargestSpeedKBs))
                return Bad(key + " must be a number" +
                           (key == "buffer-kb" ? " from 1 to 1048576"
                            : speed            ? " from 0 to 65535"
                                               : ""));
            if (key == "capacity")
                r.capacityBlocks = *number;
            else if (key == "read-speed")
                r.maxReadSpeedKBs = *number;
            else if (key == "write-speed") {
                r.maxWriteSpeedKBs = *number;
                // A write speed of 0 turns pacing off, and other values turn it on.
                r.paceWrites = *number != 0;
            } else
                r.bufferBytes = *number * 1024;
        } else if (key == "unreadable") {
            // "first count": a damaged range of blocks; the key may repeat.
            std::istringstream words{std::string(value)};
            // A missing count stays empty and is refused by ParseNumber, and a third word lands in
            // extra. "100 5" marks five blocks starting at 100.
            std::string first, count, extra;
            words >> first >> count >> extra;
            const auto from = ParseNumber(first);
            const auto blocks = ParseNumber(count);
            if (!from || !blocks || *blocks == 0 || !extra.empty())
                return Bad("unreadable must be a first block and a count of blocks");
            r.unreadable.push_back({*from, *blocks});
        } else if (key == "underrun-protection") {
            const auto flag = ParseFlag(value);
            if (!flag)
                return Bad("underrun-protection must be 0 or 1");
            r.underrunProtection = *flag;
        } else {
            Bad("unknown key \"" + key + "\"");
        }
    }

    // Flags the whole drive, which Close then drops. It reads the letter from m_current, so it may
    // be called only while a section is open.
    void Bad(const std::string& text)
    {
        Problem(text + "; drive " + m_current->letter + ": left out");
        m_currentBad = true;
    }

    void Problem(const std::string& text)
    {
        m_set.problems.push_back(std::string(m_fileName) + ":" + std::to_string(m_line) + ": " + text);
    }

    std::string_view m_fileName;
    std::string_view m_base;
    DriveSet m_set;
    std::optional<EmulatedDriveSpec> m_current;
    std::vector<char> m_letters;
    size_t m_sectionIndex = 0;
    size_t m_line = 0;
    bool m_skipping = false;
    bool m_currentBad = false;
    bool m_addressSet = false;
};

} // namespace

DriveSet ParseDriveSet(std::string_view text, std::string_view fileName, std::string_view baseFolder)
{
    Parser parser(fileName, baseFolder);
    size_t number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // Counting starts at 1, as in editors. A newline at the very end of the text adds no
        // further line.
        parser.Line(++number, text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return parser.Finish();
}

DriveSet ReadDriveSetFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // An unreadable file gives a set without drives and with one problem, not an exception.
    if (!in) {
        DriveSet set;
        set.problems.push_back(path + ": cannot be read");
        return set;
    }
    std::ostringstream content;
    content << in.rdbuf();
    const size_t slash = path.rfind('/');
    // The slash is kept, so "/a.set" gives "/" and not an empty folder, which Resolve would treat
    // as none. A path without a slash gives ".", the current folder.
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    return ParseDriveSet(content.str(), path, folder);
}

} // namespace Platform
