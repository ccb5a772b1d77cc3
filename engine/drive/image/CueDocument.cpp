/*
 * Reads CUE sheets into a CueDocument and writes them back. ParseCueFile hands the path to a
 * CueParser, which splits each line into fields and dispatches on the first one; FILE opens a new
 * entry, TRACK adds to the last file, and the commands after it fill the last track. When the
 * lines are used up, the parser works out track lengths for the BINARY files from the INDEX 01
 * positions and the size of the data file. Bad input leaves by a thrown KException, so a
 * half-filled document does not reach the caller. WriteCueFile walks the same structure in the
 * opposite direction, one CueWriter line at a time.
 */
#include "engine/drive/image/CueDocument.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <iterator>
#include <vector>

#include "discformat/DiscAddress.h"
#include "discformat/SectorSizes.h"
#include "engine/drive/disc/CueSheet.h"
#include "engine/support/tables/CueKeywords.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/files/HostPath.h"
#include "engine/support/errors/KException.h"
#include "engine/support/files/KStat.h"
#include "engine/support/files/KStdioFile.h"

namespace DrvLib {
namespace {

// The order must match CueTrack::Mode. AddTrack stores the position found here as the track's
// mode, and WriteCueFile uses the mode to pick the word, so an entry out of place would change the
// sector size of a track as well as its text.
constexpr const char16_t* kModeWords[] = {
    CueKeyword::Audio,      CueKeyword::Cdg,        CueKeyword::Mode1_2048, CueKeyword::Mode1_2352,
    CueKeyword::Mode2_2336, CueKeyword::Mode2_2352, CueKeyword::Cdi_2336,   CueKeyword::Cdi_2352,
};
// Indexed by CueFile::Type when writing, so the order must follow that enum. The reader does not
// use this table; AddFile compares the keywords itself.
constexpr const char16_t* kFileTypeWords[] = {
    CueKeyword::Binary, CueKeyword::Motorola, CueKeyword::Aiff, CueKeyword::Wave, CueKeyword::Mp3,
};

// Marked noreturn because callers go on as if the failed check had passed, for example by
// dereferencing a pointer just tested for null.
[[noreturn]] void Fail(int code)
{
    throw KException(code);
}

// A failure whose text names what the sheet holds: the field (158) or the
// command (160).
[[noreturn]] void Fail(int code, const KString& found)
{
    throw KException::WithValues(code, {found});
}

// Only a regular file counts, so a folder that happens to bear the data file's name is passed over
// and the search goes on.
bool FileExists(const KString& path)
{
    struct stat status;
    return KStat(path, &status) == 0 && S_ISREG(status.st_mode);
}

// Splits a line into fields: quoted fields keep their blanks, only the
// space separates unquoted ones.
std::vector<KString> SplitFields(KString rest)
{
    // FILE "my disc.bin" BINARY gives three fields: FILE, my disc.bin and BINARY. An empty pair of
    // quotes gives an empty field, which still counts when a command checks how many it has.
    std::vector<KString> fields;
    while (!rest.IsEmpty()) {
        // A quote opens a quoted field only at the start of a field; inside an unquoted word it is
        // an ordinary character.
        if (rest.GetAt(0) == u'"') {
            const int close = rest.Find(u'"', 1);
            if (close < 0)
                Fail(ErrCueEndOfLine);
            fields.push_back(rest.Mid(1, close - 1));
            rest = rest.Mid(close + 1);
        } else {
            const int blank = rest.Find(u' ');
            fields.push_back(blank < 0 ? rest : rest.Left(blank));
            // The rest still begins with the blank here. The TrimLeft below removes it with any
            // further ones, so a run of blanks yields no empty fields.
            rest = blank < 0 ? KString() : rest.Mid(blank);
        }
        rest.TrimLeft();
    }
    return fields;
}

// "mm:ss:ff" with digits in place, seconds below 60 and frames below 75.
bool ParseTime(const KString& text, MSF& out)
{
    // The length is checked first, so the fixed positions read below all exist. Each part starts
    // at part * 3: offsets 0, 3 and 6.
    if (text.GetLength() != 8 || text.GetAt(2) != u':' || text.GetAt(5) != u':')
        return false;
    int values[3];
    for (int part = 0; part < 3; ++part) {
        const char16_t hi = text.GetAt(part * 3), lo = text.GetAt(part * 3 + 1);
        if (hi < u'0' || hi > u'9' || lo < u'0' || lo > u'9')
            return false;
        values[part] = (hi - u'0') * 10 + (lo - u'0');
    }
    // Minutes have no limit beyond their two digits, so 99:59:74 is the highest time accepted. On
    // failure out keeps its old value.
    if (values[1] >= DiscAddress::kSecondsPerMinute || values[2] >= DiscAddress::kFramesPerSecond)
        return false;
    out = MSF(uint8_t(values[0]), uint8_t(values[1]), uint8_t(values[2]));
    return true;
}

// One or two digits, 1..99.
bool ParseTrackNumber(const KString& text, int& number)
{
    if (text.GetLength() < 1 || text.GetLength() > 2)
        return false;
    number = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text.GetAt(i);
        if (c < u'0' || c > u'9')
            return false;
        number = number * 10 + (c - u'0');
    }
    // Only the lower bound needs a test, since two digits cannot exceed 99. "7" and "07" both give
    // 7, while "0" and "00" are refused; number may have changed even when the result is false.
    return number >= 1;
}

// Leading decimal digits, 0 without any (atoi without the sign).
int LeadingNumber(const KString& text)
{
    int value = 0;
    // Stopping after nine digits keeps the value at 999999999 or less, which fits an int. "01"
    // gives 1.
    for (int i = 0; i < text.GetLength() && i < 9; ++i) {
        const char16_t c = text.GetAt(i);
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Returns the position of the word in the table, or -1. Callers pass the word in upper case, which
// is what makes the sheet's spelling of it free.
int WordIndex(const KString& word, const char16_t* const* words, int count)
{
    for (int i = 0; i < count; ++i)
        if (word == words[i])
            return i;
    return -1;
}

KString AfterLastSeparator(const KString& path)
{
    KString folder, name;
    SplitPath(path, folder, name);
    return name;
}

// A file in `folder` whose name matches without regard to case; sheets
// written on other systems often name their data files in another case.
KString FindIgnoringCase(const KString& folder, const KString& name)
{
    // An empty folder means the sheet was named without one, so the current directory is searched.
    DIR* dir = opendir(folder.IsEmpty() ? "." : folder.Utf8Str());
    if (!dir)
        return KString();
    KString found;
    while (const dirent* entry = readdir(dir)) {
        const KString candidate = KString::FromUtf8(entry->d_name);
        if (candidate.CompareNoCase(name) == 0 && FileExists(folder + candidate)) {
            // The first match in directory order wins; if two names differ only in case, which one
            // is taken depends on the file system. Leaving by break rather than return lets
            // closedir run.
            found = folder + candidate;
            break;
        }
    }
    closedir(dir);
    return found;
}

// A relative name that climbs out of the sheet's folder ("../x.bin").
bool ClimbsOut(const KString& written)
{
    const std::string name = written.Utf8Str();
    // Compares whole path parts, so "a..b" passes while "sub/../x.bin" is refused even though it
    // ends up inside the folder. For "../x.bin" the first part is characters 0 to 1, which is ".."
    // and ends the search. Both slash kinds separate, whatever system wrote the sheet.
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return true;
        // For the last part end equals the size, so start moves past it and the loop stops.
        start = end + 1;
    }
    return false;
}

// Where the data file of a FILE line lies: an absolute name as written, a
// relative one beside the CUE file, then the bare name beside the CUE
// file, matched exactly and then without regard to case. A sheet is outside
// input: a relative name that climbs out of its folder is not followed, so
// a sheet cannot have files from elsewhere burned; only the bare name is.
// Empty when none is found.
KString FindDataFile(const KString& cueFolder, const KString& written)
{
    const bool absolute = !written.IsEmpty() && written.GetAt(0) == u'/';
    const bool asWritten = absolute ? FileExists(written) : !ClimbsOut(written) && FileExists(cueFolder + written);
    if (asWritten)
        return absolute ? written : cueFolder + written;
    const KString bare = AfterLastSeparator(written);
    if (!bare.IsEmpty()) {
        if (FileExists(cueFolder + bare))
            return cueFolder + bare;
        return FindIgnoringCase(cueFolder, bare);
    }
    return KString();
}

// Holds the state of one pass over one sheet. There is no explicit current file or track: they are
// the last elements of the document's vectors, so the order of the lines decides what a command
// applies to. Run moves the document out, so an instance serves for a single call.
class CueParser {
public:
    CueParser(const KString& path, MissingDataFile missing) : m_path(path), m_missing(missing)
    {
        KString name;
        // Data file paths are formed as m_folder plus a name with nothing between them, so the
        // folder has to keep its trailing separator.
        SplitPath(path, m_folder, name);
    }

    std::unique_ptr<CueDocument> Run()
    {
        KStdioFile file;
        if (!file.Open(m_path, "r"))
            Fail(ErrCueFileNotFound);
        KString line;
        bool first = true;
        while (file.ReadLine(line)) {
            // Counted before blank lines are dropped, so CueFile::line matches the line number a
            // text editor shows.
            ++m_line;
            // A byte order mark would otherwise stick to the first keyword and make it unknown.
            if (first && line.GetLength() > 0 && line.GetAt(0) == 0xFEFF)
                line = line.Mid(1);
            first = false;
            line.Trim();
            if (!line.IsEmpty())
                Command(SplitFields(line));
        }
        file.Close();
        // Has to wait for the last line, because a track's length depends on the INDEX 01 of the
        // track after it.
        Finish();
        return std::move(m_doc);
    }

private:
    // Null before the first TRACK, and again after each FILE until that file gets a track of its
    // own. The pointer goes into a vector that later TRACK and FILE lines may reallocate, so it
    // must not be kept beyond the current line.
    CueTrack* CurrentTrack()
    {
        if (m_doc->files.empty() || m_doc->files.back().tracks.empty())
            return nullptr;
        return &m_doc->files.back().tracks.back();
    }
    CueTrack& RequireTrack()
    {
        CueTrack* track = CurrentTrack();
        if (!track)
            Fail(ErrCommandSequence);
        return *track;
    }
    // The count includes the keyword and must match exactly, so surplus fields are an error too.
    static void RequireFields(const std::vector<KString>& f, size_t count)
    {
        if (f.size() != count)
            Fail(ErrCueInvalidCommand, f[0]);
    }

    // Keywords match in any case. REM and CD-Text file lines are dropped, which leaves cdTextFile
    // empty in a parsed document; a keyword not listed here fails instead of being skipped.
    void Command(const std::vector<KString>& f)
    {
        const KString keyword = f[0].Upper();
        if (keyword == CueKeyword::Rem || keyword == CueKeyword::CdTextFile)
            return;
        if (keyword == CueKeyword::File)
            return AddFile(f);
        if (keyword == CueKeyword::Track)
            return AddTrack(f);
        if (keyword == CueKeyword::Index)
            return AddIndex(f);
        if (keyword == CueKeyword::Flags)
            return SetFlags(f);
        if (keyword == CueKeyword::Isrc) {
            RequireFields(f, 2);
            CueTrack& track = RequireTrack();
            if (!IsValidISRC(f[1]))
                Fail(ErrCueInvalidIsrc);
            track.isrc = f[1];
            return;
        }
        if (keyword == CueKeyword::Pregap || keyword == CueKeyword::Postgap) {
            RequireFields(f, 2);
            MSF time;
            if (!ParseTime(f[1], time))
                Fail(ErrCueInvalidField, f[1]);
            CueTrack& track = RequireTrack();
            (keyword == CueKeyword::Pregap ? track.pregap : track.postgap) = time;
            return;
        }
        if (keyword == CueKeyword::Title || keyword == CueKeyword::Performer || keyword == CueKeyword::Songwriter) {
            RequireFields(f, 2);
            // These three commands are legal without a track: they then describe the disc instead.
            CueTrack* track = CurrentTrack();
            KString* target;
            if (keyword == CueKeyword::Title)
                target = track ? &track->title : &m_doc->title;
            else if (keyword == CueKeyword::Performer)
                target = track ? &track->performer : &m_doc->performer;
            else
                target = track ? &track->songwriter : &m_doc->songwriter;
            *target = f[1];
            return;
        }
        if (keyword == CueKeyword::Catalog) {
            RequireFields(f, 2);
            if (!IsValidMCN(f[1]))
                Fail(ErrCueInvalidCatalog);
            m_doc->catalog = f[1];
            return;
        }
        Fail(ErrCueInvalidCommand, f[0]);
    }

    void AddFile(const std::vector<KString>& f)
    {
        RequireFields(f, 3);
        const KString typeWord = f[2].Upper();
        CueFile file;
        if (typeWord == CueKeyword::Binary)
            file.type = CueFile::Binary;
        else if (typeWord == CueKeyword::Wave)
            file.type = CueFile::Wave;
        else if (typeWord == CueKeyword::Mp3)
            file.type = CueFile::Mp3;
        else
            Fail(ErrCueInvalidCommand, f[0]);
        file.name = FindDataFile(m_folder, f[1]);
        if (file.name.IsEmpty()) {
            if (m_missing == MissingDataFile::Refuse)
                Fail(ErrBinFileNotFound);
            // With Keep the entry gets the path where the file was expected, though nothing is
            // there. MeasureTracks then cannot open it and gives the file's last track length 0.
            file.name = m_folder + AfterLastSeparator(f[1]);
        }
        file.line = m_line;
        m_doc->files.push_back(std::move(file));
    }

    void AddTrack(const std::vector<KString>& f)
    {
        RequireFields(f, 3);
        // The 8 is the number of entries in kModeWords and has to grow with it.
        const int mode = WordIndex(f[2].Upper(), kModeWords, 8);
        if (mode < 0)
            Fail(ErrCueInvalidField, f[2]);
        if (m_doc->files.empty())
            Fail(ErrCommandSequence);
        // Numbers run from any first one up by one: a disc's tracks follow
        // each other.
        int number = 0;
        if (!ParseTrackNumber(f[1], number) || (m_lastTrackNumber != 0 && number != m_lastTrackNumber + 1))
            Fail(ErrCueInvalidField, f[1]);
        // Not reset by a FILE line, so numbering runs on across data files: after track 5 in one
        // file, the next file must start with 6. The value 0 means no track yet, which no parsed
        // number can be.
        m_lastTrackNumber = number;
        m_doc->files.back().tracks.emplace_back(mode);
        m_doc->files.back().tracks.back().number = number;
    }

    void AddIndex(const std::vector<KString>& f)
    {
        RequireFields(f, 3);
        const int number = LeadingNumber(f[1]);
        MSF time;
        if (number > 99 || !ParseTime(f[2], time))
            Fail(ErrCueInvalidCommand, f[0]);
        CueTrack& track = RequireTrack();
        // A track may start at INDEX 00 or 01, but from 02 on the number before must already be
        // there. A repeated number is refused, not overwritten.
        if (track.indexes.count(number) || (number >= 2 && !track.indexes.count(number - 1)))
            Fail(ErrCueInvalidField, f[1]);
        // Positions in one data file never go back, within a track or from
        // one track to the next.
        const std::vector<CueTrack>& tracks = m_doc->files.back().tracks;
        // The number is not in the map yet, so next is the nearest higher index and the entry
        // before it the nearest lower one. If INDEX 01 stands at 00:02:00 and INDEX 00 follows it
        // in the sheet, next is INDEX 01 and the new time may be at most 150 frames.
        const auto next = track.indexes.upper_bound(number);
        const MSF* before = nullptr;
        // With no lower index in this track, the limit is the highest index of the track before.
        // The current track is the last element, so that one sits at size - 2; if it has no
        // indexes, there is no lower limit. Equal positions are allowed.
        if (next != track.indexes.begin())
            before = &std::prev(next)->second;
        else if (tracks.size() > 1 && !tracks[tracks.size() - 2].indexes.empty())
            before = &tracks[tracks.size() - 2].indexes.rbegin()->second;
        if ((before && CueFrames(time) < CueFrames(*before)) ||
            (next != track.indexes.end() && CueFrames(time) > CueFrames(next->second)))
            Fail(ErrCueInvalidField, f[2]);
        track.indexes[number] = time;
    }

    void SetFlags(const std::vector<KString>& f)
    {
        if (f.size() < 2)
            Fail(ErrCueInvalidCommand, f[0]);
        // Collected first and stored together at the end, so a second FLAGS line replaces the
        // first one's flags instead of adding to them.
        uint8_t dcp = 0, four = 0, pre = 0, scms = 0;
        for (size_t i = 1; i < f.size(); ++i) {
            const KString word = f[i].Upper();
            if (word == CueKeyword::Dcp)
                dcp = 1;
            else if (word == CueKeyword::FourChannel)
                four = 1;
            else if (word == CueKeyword::Pre)
                pre = 1;
            else if (word == CueKeyword::Scms)
                scms = 1;
            else
                Fail(ErrCueInvalidCommand, f[i]);
        }
        CueTrack& track = RequireTrack();
        track.dcp = dcp;
        track.fourChannel = four;
        track.preEmphasis = pre;
        track.scms = scms;
    }

    // Where a track's INDEX 01 lies, 0 without one. The sheet's own
    // indexes stay as written: a track without INDEX 01 is the caller's
    // to refuse.
    static uint32_t IndexOnePlace(const CueTrack& track)
    {
        const auto one = track.indexes.find(1);
        return one == track.indexes.end() ? 0 : CueFrames(one->second);
    }

    // Track lengths of each BINARY file: from one INDEX 01 to the next, the
    // last one up to the end of its data file.
    void Finish()
    {
        for (CueFile& file : m_doc->files)
            if (file.type == CueFile::Binary && !file.tracks.empty())
                MeasureTracks(file);
    }

    // Two 2352-byte tracks with INDEX 01 at 00:00:00 and 00:10:00 give the first a length of 750
    // sectors and bytesBefore 1764000. With a data file of 3528000 bytes, the remaining 1764000
    // give the last track 750 sectors as well.
    static void MeasureTracks(CueFile& file)
    {
        std::vector<CueTrack>& tracks = file.tracks;
        // The file holds what lies before the first track's index 1 too.
        uint64_t bytesBefore = uint64_t(IndexOnePlace(tracks[0])) * tracks[0].GetSectorSize();
        for (size_t k = 0; k + 1 < tracks.size(); ++k) {
            const uint32_t own = IndexOnePlace(tracks[k]);
            const uint32_t next = IndexOnePlace(tracks[k + 1]);
            // Sectors between the next track's INDEX 00 and its INDEX 01 count towards this track.
            // The comparison keeps the unsigned difference from wrapping when the next track has
            // no INDEX 01 and so reports 0.
            tracks[k].length = next > own ? next - own : 0;
            // Added up in bytes, not sectors, because tracks of one file may differ in sector
            // size.
            bytesBefore += uint64_t(tracks[k].length) * tracks[k].GetSectorSize();
        }
        CueTrack& last = tracks.back();
        KFile data(file.name, "rb");
        // A file that cannot be opened counts as empty, giving length 0. The division below drops
        // an incomplete sector at the end.
        const uint64_t size = data.IsOpen() ? data.GetSize() : 0;
        last.length = size > bytesBefore ? uint32_t((size - bytesBefore) / last.GetSectorSize()) : 0;
    }

    KString m_path;
    MissingDataFile m_missing;
    KString m_folder;
    int m_line = 0;
    int m_lastTrackNumber = 0;
    std::unique_ptr<CueDocument> m_doc = std::make_unique<CueDocument>();
};

// Two digits: 00 below 0, 99 above 99.
KString TwoDigits(int value)
{
    if (value < 0)
        value = 0;
    if (value > 99)
        value = 99;
    return KString::Formatted(value < 10 ? "0%i" : "%i", value);
}

// Writes one keyword line at a time to a stream that the caller opens and closes.
class CueWriter {
public:
    explicit CueWriter(KStdioFile& file) : m_file(file) {}

    void Line(const char16_t* keyword, const KString& value, bool quoted, bool indent = false)
    {
        // An empty value writes no line at all, which is why WriteCueFile can pass optional fields
        // without testing them.
        if (value.IsEmpty())
            return;
        KString line;
        if (indent)
            line += CueKeyword::TrackIndent;
        line += keyword;
        line += CueKeyword::Blank;
        if (quoted)
            line += KString(CueKeyword::Quote) + value + CueKeyword::Quote;
        else
            line += value;
        line += CueKeyword::LineEnd;
        m_file.WriteString(line);
    }

private:
    KStdioFile& m_file;
};

} // namespace

uint32_t CueTrack::GetSectorSize(int mode)
{
    switch (mode) {
    case Audio:
    case Mode1_2352:
    case Mode2_2352:
    case Cdi_2352: return DiscFormat::kRawSectorSize;
    case Cdg: return DiscFormat::kRawWithSubchannelSize;
    case Mode2_2336:
    case Cdi_2336: return DiscFormat::kMode2SectorSize;
    // Covers Mode1_2048 and any number outside the enum, so MeasureTracks has a size to divide by
    // whatever the mode.
    default: return DiscFormat::kDataSectorSize;
    }
}

// Each call gets its own parser. The result is never null, since failures arrive as exceptions.
std::unique_ptr<CueDocument> ParseCueFile(const KString& path, MissingDataFile missing)
{
    return CueParser(path, missing).Run();
}

void WriteCueFile(const KString& path, const CueDocument& document, const KString& comment)
{
    KStdioFile file;
    if (!file.Open(path, "wb"))
        throw KException(ErrNotAllowed, KString("Can't open file."));
    CueWriter out(file);
    out.Line(CueKeyword::Catalog, document.catalog, false);
    out.Line(CueKeyword::CdTextFile, document.cdTextFile, true);
    out.Line(CueKeyword::Title, document.title, true);
    out.Line(CueKeyword::Songwriter, document.songwriter, true);
    out.Line(CueKeyword::Performer, document.performer, true);
    for (const CueFile& cueFile : document.files) {
        // The range check guards the table access; an unknown type leaves the word empty, but the
        // line is still written with the file's name.
        const bool knownType = cueFile.type >= 0 && cueFile.type <= 4;
        const KString typeWord = knownType ? KString(kFileTypeWords[cueFile.type]) : KString();
        // Only the bare name goes into the sheet, so the data file is expected beside it, where
        // FindDataFile looks too. The quotes are added here because they enclose just part of the
        // value.
        KString value = KString(CueKeyword::Quote) + AfterLastSeparator(cueFile.name) + CueKeyword::Quote;
        value += CueKeyword::Blank;
        value += typeWord;
        out.Line(CueKeyword::File, value, false);
        int number = 0;
        for (const CueTrack& track : cueFile.tracks) {
            const bool knownMode = track.mode >= 0 && track.mode <= 7;
            // A track with number 0 takes the number after its predecessor in the same file: 5
            // followed by 0 is written as 05 and 06.
            number = track.number != 0 ? track.number : number + 1;
            out.Line(CueKeyword::Track,
                     TwoDigits(number) + CueKeyword::Blank + (knownMode ? KString(kModeWords[track.mode]) : KString()),
                     false, true);
            KString flags;
            const std::pair<uint8_t, const char16_t*> flagWords[] = {{track.dcp, CueKeyword::Dcp},
                                                                     {track.fourChannel, CueKeyword::FourChannel},
                                                                     {track.preEmphasis, CueKeyword::Pre},
                                                                     {track.scms, CueKeyword::Scms}};
            for (const auto& [set, word] : flagWords) {
                if (!set)
                    continue;
                if (!flags.IsEmpty())
                    flags += CueKeyword::Blank;
                flags += word;
            }
            out.Line(CueKeyword::Flags, flags, false, true);
            out.Line(CueKeyword::Isrc, track.isrc, false, true);
            out.Line(CueKeyword::Performer, track.performer, true, true);
            out.Line(CueKeyword::Songwriter, track.songwriter, true, true);
            out.Line(CueKeyword::Title, track.title, true, true);
            // A zero time still makes text, so Line would not leave it out; the test has to be
            // made here.
            if (!track.pregap.IsZero())
                out.Line(CueKeyword::Pregap, MSFText(CueFrames(track.pregap)), false, true);
            if (!track.postgap.IsZero())
                out.Line(CueKeyword::Postgap, MSFText(CueFrames(track.postgap)), false, true);
            // The map yields indexes in ascending order, which AddIndex needs on reading, as it
            // wants INDEX 02 before 03.
            for (const auto& [index, time] : track.indexes)
                out.Line(CueKeyword::Index, TwoDigits(index) + CueKeyword::Blank + MSFText(CueFrames(time)), false,
                         true);
        }
    }
    out.Line(CueKeyword::Rem, comment, true);
    file.Close();
}

} // namespace DrvLib
