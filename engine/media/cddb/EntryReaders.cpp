/*
 * Turns the lines of a read reply into a DatabaseEntry. ParseDatabaseEntry offers the current line
 * to the readers in list order until one takes it and moves the index on. Single values go
 * straight into the entry, while titles, genre and extended info are gathered raw and completed by
 * Finish after the last line. Frame offsets create the tracks, so they must come before the track
 * lines that refer to them.
 */
#include "engine/media/cddb/EntryReaders.h"

#include "engine/media/cddb/FreeDBError.h"

namespace Media {
namespace Readers {

namespace {

[[noreturn]] void Malformed()
{
    throw FDBException{kFdbIllegalReply};
}

// A reader of lines that begin with one key; the text after the key goes
// to Take.
class KeyedReader : public ISimpleReader {
public:
    explicit KeyedReader(CddbView key) : m_key(key) {}
    bool Read(std::size_t& line, const Lines& lines, EntryUnderConstruction& entry) override
    {
        // TryRead has already checked that the line exists. The key must match exactly, case
        // included.
        if (!StartsWith(lines[line], m_key))
            return false;
        Take(lines[line].substr(m_key.size()), entry);
        ++line;
        return true;
    }

protected:
    virtual void Take(CddbView value, EntryUnderConstruction& entry) = 0;

private:
    CddbView m_key;
};

CddbView UpToBlank(CddbView text)
{
    // Without a blank, find_first_of gives npos and the whole text is returned.
    return text.substr(0, text.find_first_of(u" \t"));
}

KString Unescaped(CddbView text)
{
    CddbText copy(text);
    UnescapeCDDBText(copy);
    return ToKString(copy);
}

// "# Disc length: 2903 seconds": one character after the key, then a number.
std::int32_t CommentNumber(CddbView value)
{
    if (value.empty())
        Malformed();
    // For " 2903 seconds" the first blank is skipped, the rest is cut to "2903" and the result is
    // 2903. Text without a digit at that place throws.
    const auto number = LeadingNumber(UpToBlank(value.substr(1)));
    if (!number)
        Malformed();
    return *number;
}

// "TTITLE3=..." and "EXTT3=...": the track's position, which must be one of
// the frame offsets read before.
std::pair<std::size_t, CddbView> TrackKeyValue(CddbView value, const EntryUnderConstruction& entry)
{
    const std::size_t equals = value.find(u'=');
    if (equals == CddbView::npos)
        Malformed();
    const auto number = WholeNumber(value.substr(0, equals));
    // Track numbers start at 0, so "3=Intro" needs at least four offsets. Finish indexes the
    // tracks without a check of its own and relies on this one.
    if (!number || static_cast<std::size_t>(*number) >= entry.entry.tracks.size())
        Malformed();
    return {static_cast<std::size_t>(*number), value.substr(equals + 1)};
}

// The status line "210 rock 1234abcd ..." gives the category "rock".
class CategoryReader : public KeyedReader {
public:
    CategoryReader() : KeyedReader(u"210 ") {}
    void Take(CddbView value, EntryUnderConstruction& e) override
    {
        e.entry.category = Unescaped(TrimBlanks(UpToBlank(value)));
    }
};

class OffsetReader : public ISimpleReader {
public:
    bool Read(std::size_t& line, const Lines& lines, EntryUnderConstruction& e) override
    {
        if (!StartsWith(lines[line], u"# Track frame offsets:"))
            return false;
        // Takes the heading and the whole list in one call; "#    150" adds a track at frame 150.
        // The list ends at a line that is shorter than two characters or has no number, and the
        // index stays on that line so that another reader gets it.
        for (++line; line < lines.size() && lines[line].size() >= 2; ++line) {
            const auto offset = LeadingNumber(TrimBlanks(lines[line].substr(1)));
            if (!offset)
                break;
            DatabaseTrackEntry track;
            track.frameOffset = *offset;
            e.entry.tracks.push_back(track);
        }
        return true;
    }
};

class DiscLengthReader : public KeyedReader {
public:
    DiscLengthReader() : KeyedReader(u"# Disc length:") {}
    void Take(CddbView value, EntryUnderConstruction& e) override { e.entry.discLength = CommentNumber(value); }
};

class RevisionReader : public KeyedReader {
public:
    RevisionReader() : KeyedReader(u"# Revision:") {}
    void Take(CddbView value, EntryUnderConstruction& e) override { e.entry.revision = CommentNumber(value); }
};

class SubmittedViaReader : public KeyedReader {
public:
    SubmittedViaReader() : KeyedReader(u"# Submitted via:") {}
    void Take(CddbView value, EntryUnderConstruction& e) override
    {
        // Skips the character after the colon. The test for an empty value is needed because
        // substr(1) on empty text throws std::out_of_range. Repeated lines are joined with a
        // space.
        AppendWithSeparator(e.entry.submittedVia, Unescaped(value.substr(value.empty() ? 0 : 1)));
    }
};

class StringSkipper : public KeyedReader {
public:
    explicit StringSkipper(CddbView prefix) : KeyedReader(prefix) {}
    void Take(CddbView, EntryUnderConstruction&) override {}
};

class DiscIdReader : public KeyedReader {
public:
    DiscIdReader() : KeyedReader(u"DISCID=") {}
    void Take(CddbView value, EntryUnderConstruction& e) override
    {
        const CddbView id = TrimBlanks(value);
        // A list of ids is cut to its first: "1234abcd,5678abcd" keeps "1234abcd". Fewer than
        // eight characters leave the id empty.
        e.entry.discId = id.size() < 8 ? KString() : ToKString(id.substr(0, 8));
    }
};

// A keyword whose value may go on over several lines: gathered raw.
class GatheringReader : public KeyedReader {
public:
    // The pointer to member names the text that receives the value, so a subclass supplies just a
    // key and a field.
    GatheringReader(CddbView key, CddbText EntryUnderConstruction::*field) : KeyedReader(key), m_field(field) {}
    void Take(CddbView value, EntryUnderConstruction& e) override { (e.*m_field) += value; }

private:
    CddbText EntryUnderConstruction::*m_field;
};

class DiscTitleReader : public GatheringReader {
public:
    DiscTitleReader() : GatheringReader(u"DTITLE=", &EntryUnderConstruction::discTitle) {}
};

class DiscYearReader : public KeyedReader {
public:
    DiscYearReader() : KeyedReader(u"DYEAR=") {}
    void Take(CddbView value, EntryUnderConstruction& e) override
    {
        const CddbView year = TrimBlanks(value);
        // A blank year is allowed and leaves the year unchanged, while text such as "unknown"
        // throws.
        if (year.empty())
            return;
        const auto number = LeadingNumber(year);
        if (!number)
            Malformed();
        e.entry.year = *number;
    }
};

class DiscGenreReader : public GatheringReader {
public:
    DiscGenreReader() : GatheringReader(u"DGENRE=", &EntryUnderConstruction::genre) {}
};

class DiscExtendedInfoReader : public GatheringReader {
public:
    DiscExtendedInfoReader() : GatheringReader(u"EXTD=", &EntryUnderConstruction::extendedInfo) {}
};

// The same for a track: "TTITLE3=" and "EXTT3=".
class TrackGatheringReader : public KeyedReader {
public:
    using TrackTexts = std::map<std::size_t, CddbText>;
    TrackGatheringReader(CddbView key, TrackTexts EntryUnderConstruction::*field) : KeyedReader(key), m_field(field) {}
    void Take(CddbView value, EntryUnderConstruction& e) override
    {
        // The map creates the track's text on first use, so even an empty value makes an entry
        // that Finish will visit.
        const auto [track, text] = TrackKeyValue(value, e);
        (e.*m_field)[track] += text;
    }

private:
    TrackTexts EntryUnderConstruction::*m_field;
};

class TrackTitleReader : public TrackGatheringReader {
public:
    TrackTitleReader() : TrackGatheringReader(u"TTITLE", &EntryUnderConstruction::trackTitles) {}
};

class TrackExtendedInfoReader : public TrackGatheringReader {
public:
    TrackExtendedInfoReader() : TrackGatheringReader(u"EXTT", &EntryUnderConstruction::trackInfo) {}
};

// Also takes the closing line, which ParseDatabaseEntry has blanked.
class EmptyLineSkipper : public ISimpleReader {
public:
    bool Read(std::size_t& line, const Lines& lines, EntryUnderConstruction&) override
    {
        if (!lines[line].empty())
            return false;
        ++line;
        return true;
    }
};

class UnknownLineSkipper : public ISimpleReader {
public:
    bool Read(std::size_t& line, const Lines&, EntryUnderConstruction&) override
    {
        // Refuses nothing and moves on by one line, which guarantees that the loop in
        // ParseDatabaseEntry ends.
        ++line;
        return true;
    }
};

// A gathered value: trimmed, then unescaped.
CddbText Finished(CddbView raw)
{
    // Trimming first keeps blanks that were written as escapes: a value ending in backslash-t
    // keeps its tab.
    CddbText text(TrimBlanks(raw));
    UnescapeCDDBText(text);
    return text;
}

void Finish(EntryUnderConstruction& e)
{
    DatabaseEntry& entry = e.entry;
    // Without a DTITLE value, artist and title stay as they were. The disc's artist has to be set
    // before the tracks, which fall back on it.
    if (!e.discTitle.empty()) {
        const auto [artist, title] = SplitArtistTitle(Finished(e.discTitle));
        entry.artist = ToKString(artist);
        entry.title = ToKString(title);
    }
    // Genre and extended info are set even when no line gave them, which leaves them empty.
    entry.genre = ToKString(Finished(e.genre));
    entry.extendedInfo = ToKString(Finished(e.extendedInfo));
    for (const auto& [track, raw] : e.trackTitles) {
        const auto [artist, title] = SplitArtistTitle(Finished(raw));
        // With the disc artist "Various", the track "Ann / Song" gets the artist "Ann" and the
        // track "Song" gets "Various".
        entry.tracks[track].artist = artist.empty() ? entry.artist : ToKString(artist);
        entry.tracks[track].title = ToKString(title);
    }
    for (const auto& [track, raw] : e.trackInfo)
        entry.tracks[track].extendedInfo = ToKString(Finished(raw));
}

} // namespace

std::vector<std::unique_ptr<ISimpleReader>> CreateEntryReaders()
{
    std::vector<std::unique_ptr<ISimpleReader>> readers;
    readers.push_back(std::make_unique<CategoryReader>());
    readers.push_back(std::make_unique<OffsetReader>());
    readers.push_back(std::make_unique<DiscLengthReader>());
    readers.push_back(std::make_unique<RevisionReader>());
    readers.push_back(std::make_unique<SubmittedViaReader>());
    // Must follow the readers of known comment lines, since "#" matches those lines too.
    readers.push_back(std::make_unique<StringSkipper>(u"#"));
    readers.push_back(std::make_unique<DiscIdReader>());
    readers.push_back(std::make_unique<DiscTitleReader>());
    readers.push_back(std::make_unique<DiscYearReader>());
    readers.push_back(std::make_unique<DiscGenreReader>());
    readers.push_back(std::make_unique<DiscExtendedInfoReader>());
    readers.push_back(std::make_unique<TrackTitleReader>());
    readers.push_back(std::make_unique<TrackExtendedInfoReader>());
    readers.push_back(std::make_unique<EmptyLineSkipper>());
    readers.push_back(std::make_unique<UnknownLineSkipper>());
    return readers;
}

} // namespace Readers

bool ParseDatabaseEntry(CddbView reply, DatabaseEntry& entry)
{
    Readers::Lines lines = SplitLines(reply);
    // The last line is blanked whatever it holds, so the reply must still include its closing
    // line.
    if (!lines.empty())
        lines.back() = CddbView(); // the closing "."
    const auto readers = Readers::CreateEntryReaders();
    Readers::EntryUnderConstruction building;
    // Work happens on a copy, so an exception leaves the caller's entry unchanged. Tracks it
    // already holds stay, and new ones are added after them.
    building.entry = entry;
    for (std::size_t line = 0; line < lines.size();) {
        // After a line is taken the scan starts again at the first reader, so the keyed lines may
        // come in varying order.
        for (const auto& reader : readers)
            if (reader->TryRead(line, lines, building))
                break;
    }
    Readers::Finish(building);
    entry = std::move(building.entry);
    return true;
}

} // namespace Media
