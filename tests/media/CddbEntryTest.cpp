// CDDB entries and replies as servers send them: the entry readers, the
// text rules (lines, escapes, "artist / title"), reply codes, match lists
// and where a reply ends in the byte stream.
#include <gtest/gtest.h>

#include <string>

#include "engine/media/cddb/CddbReplies.h"
#include "engine/media/cddb/EntryReaders.h"
#include "engine/media/cddb/FreeDBError.h"

using namespace Media;

namespace {

// Returns an owned std::string, so EXPECT_EQ compares the characters with a literal and not two
// pointers.
std::string Utf8(const KString& text)
{
    return text.Utf8Str();
}

// The entry read from a reply given as UTF-8, or the code it failed with.
struct Parsed {
    DatabaseEntry entry;
    // Stays kFdbOk unless the parser throws. After a failure the entry may hold whatever was read
    // before the bad line, so callers check this field first.
    int error = kFdbOk;
};

Parsed Parse(const std::string& reply)
{
    Parsed parsed;
    try {
        // The bytes are decoded to UTF-16 first, and the parser works on that text. Only
        // FDBException is turned into a code; another exception type would leave this function and
        // fail the test.
        ParseDatabaseEntry(DecodeReplyText(reply), parsed.entry);
    } catch (const FDBException& e) {
        parsed.error = e.code;
    }
    return parsed;
}

// A classic entry: frame offsets, comments, a title split over two lines
// inside a word, escapes, non-ASCII text.
const char kAlbumEntry[] = "210 rock 7a0b8b0a CD database entry follows (until terminating `.')\r\n"
                           "# xmcd\r\n"
                           "#\r\n"
                           "# Track frame offsets:\r\n"
                           "#\t150\r\n"
                           "#       21052\r\n"
                           "#  44625\r\n"
                           "#\r\n"
                           "# Disc length: 2903 seconds\r\n"
                           "#\r\n"
                           "# Revision: 7\r\n"
                           "# Submitted via: ExampleTagger 2.1\r\n"
                           "#\r\n"
                           "DISCID=7a0b8b0a,7a0b8b0b\r\n"
                           "DTITLE=Sigur Blá / Ágætis byrjun und eine sehr lange Ausg\r\n"
                           "DTITLE=abe\r\n"
                           "DYEAR=1999\r\n"
                           "DGENRE=Post-Rock\r\n"
                           "TTITLE0=Intro\r\n"
                           "TTITLE1=Svefn-g-englar\r\n"
                           "TTITLE2=Starálfur\r\n"
                           "EXTD=line one\\nline two\\tand a tab \\\\n stays\r\n"
                           "EXTD= and more\r\n"
                           "EXTT0=\r\n"
                           "EXTT1=ten minutes\r\n"
                           "EXTT2=\r\n"
                           "PLAYORDER=\r\n"
                           ".\r\n";

} // namespace

TEST(CddbEntry, ReadsAWholeEntryWithSplitTitleEscapesAndNonAscii)
{
    const Parsed p = Parse(kAlbumEntry);
    ASSERT_EQ(p.error, kFdbOk);
    const DatabaseEntry& e = p.entry;
    // The category can come only from the 210 line, as no other line of the entry holds "rock" by
    // itself. DGENRE fills the separate genre field.
    EXPECT_EQ(Utf8(e.category), "rock");
    // DISCID lists two ids separated by a comma, and the first one is kept.
    EXPECT_EQ(Utf8(e.discId), "7a0b8b0a");
    EXPECT_EQ(Utf8(e.artist), "Sigur Blá");
    // The second DTITLE line carries on inside the word, as the format cuts
    // long values anywhere.
    EXPECT_EQ(Utf8(e.title), "Ágætis byrjun und eine sehr lange Ausgabe");
    EXPECT_EQ(e.discLength, 2903);
    EXPECT_EQ(e.revision, 7);
    EXPECT_EQ(e.year, 1999);
    EXPECT_EQ(Utf8(e.genre), "Post-Rock");
    EXPECT_EQ(Utf8(e.submittedVia), "ExampleTagger 2.1");
    // Both EXTD lines are joined, and the blank that starts the second is kept. In the entry, the
    // first two escapes become a line break and a tab. The doubled backslash becomes one
    // backslash, so the "n" after it stays a plain letter.
    EXPECT_EQ(Utf8(e.extendedInfo), "line one\nline two\tand a tab \\n stays and more");
    // The track count follows the offset block, which has three numbers. They are set off by a tab
    // or by differing runs of blanks, and all of these forms are accepted. The ASSERT guards the
    // indexing below.
    ASSERT_EQ(e.tracks.size(), 3u);
    EXPECT_EQ(e.tracks[0].frameOffset, 150);
    EXPECT_EQ(e.tracks[1].frameOffset, 21052);
    EXPECT_EQ(e.tracks[2].frameOffset, 44625);
    EXPECT_EQ(Utf8(e.tracks[2].title), "Starálfur");
    EXPECT_EQ(Utf8(e.tracks[2].artist), "Sigur Blá") << "a track without its own artist has the disc's";
    EXPECT_EQ(Utf8(e.tracks[1].extendedInfo), "ten minutes");
}

TEST(CddbEntry, VariousArtistsKeepEachTracksArtist)
{
    // This reply uses bare LF line ends, which the reader accepts as well as CR LF. The disc
    // artist "Various" must not replace the artists named in the track titles.
    const Parsed p = Parse("210 misc 0f0b1c02 CD database entry follows\n"
                           "# Track frame offsets:\n#  150\n#  18000\n#\n"
                           "DTITLE=Various / Summer Hits\n"
                           "TTITLE0=The Firsts / Song One\n"
                           "TTITLE1=Second Band / Song / With Slash\n"
                           ".\n");
    ASSERT_EQ(p.error, kFdbOk);
    EXPECT_EQ(Utf8(p.entry.artist), "Various");
    EXPECT_EQ(Utf8(p.entry.tracks[0].artist), "The Firsts");
    EXPECT_EQ(Utf8(p.entry.tracks[0].title), "Song One");
    EXPECT_EQ(Utf8(p.entry.tracks[1].artist), "Second Band");
    EXPECT_EQ(Utf8(p.entry.tracks[1].title), "Song / With Slash") << "only the first \" / \" splits";
}

TEST(CddbEntry, LinesOfAKnownKindThatCannotBeReadFail)
{
    // Three offsets make tracks 0 to 2 the only valid numbers, so TTITLE2 is accepted while EXTT3
    // and TTITLE5 are refused.
    const std::string head = "210 rock 7a0b8b0a x\n# Track frame offsets:\n#  150\n#  300\n#  450\n#\n";
    // A known key with a missing, non-numeric or out-of-range number fails the whole entry instead
    // of being skipped. The length 99999999999 does not fit in 32 bits and is refused too. An
    // empty DYEAR is allowed, and an unknown key is ignored.
    const struct {
        const char* line;
        int error;
    } cases[] = {
        {"TTITLE5=Song", kFdbIllegalReply}, // only three offsets
        {"TTITLE=Song", kFdbIllegalReply},
        {"TTITLEx=Song", kFdbIllegalReply},
        {"TTITLE0 Song", kFdbIllegalReply},
        {"EXTT3=x", kFdbIllegalReply},
        {"DYEAR=abc", kFdbIllegalReply},
        {"# Disc length:  2903", kFdbIllegalReply}, // a blank where the number belongs
        {"# Revision: many", kFdbIllegalReply},
        {"# Disc length: 99999999999 seconds", kFdbIllegalReply},
        {"TTITLE2=Fine", kFdbOk},
        {"DYEAR=", kFdbOk},
        {"UNKNOWN=anything", kFdbOk},
    };
    // Each line is placed between the same valid head and the closing dot, so a failure can come
    // only from that line.
    for (const auto& c : cases)
        EXPECT_EQ(Parse(head + c.line + "\n.\n").error, c.error) << c.line;
}

TEST(CddbEntry, SmallCasesOfTheReaders)
{
    Parsed p = Parse("210 rock 7a0b8b0a x\nDTITLE=Album\nDISCID=7a0b\nDYEAR=\n.\n");
    // Without a " / " in DTITLE the whole value is the album title and the artist stays empty.
    EXPECT_EQ(Utf8(p.entry.artist), "");
    EXPECT_EQ(Utf8(p.entry.title), "Album");
    // The 210 line does carry a full id, so the empty result shows that it is not used as a
    // substitute for a bad DISCID line.
    EXPECT_EQ(Utf8(p.entry.discId), "") << "a disc id shorter than 8 characters is no id";
    // An empty year is read as 0, so 0 means that the year is not known.
    EXPECT_EQ(p.entry.year, 0);

    // The offset block ends at the first comment shorter than two
    // characters; the line after it is read again by the other readers.
    p = Parse("210 rock 7a0b8b0a x\n# Track frame offsets:\n#  150\n#\n#  300\nDTITLE=A / B\n.\n");
    EXPECT_EQ(p.entry.tracks.size(), 1u);
    EXPECT_EQ(Utf8(p.entry.artist), "A");

    // Without any title line the texts stay empty; an empty reply is fine.
    EXPECT_EQ(Parse("").error, kFdbOk);
    EXPECT_EQ(Parse(".\r\n").error, kFdbOk);
}

TEST(CddbEntry, IndexedEntryKeepsItsOwnCopy)
{
    // A default-constructed object has number 0 and reports itself empty.
    EXPECT_EQ(IndexedDatabaseEntry().Number(), 0);
    EXPECT_TRUE(IndexedDatabaseEntry().Empty());

    // The offset block here has no closing "#" line. The DTITLE line ends it and must still be
    // read as the title, which the "B" below confirms.
    Parsed p = Parse("210 rock 7a0b8b0a x\n# Track frame offsets:\n#  150\nDTITLE=A / B\nTTITLE0=One\n.\n");
    IndexedDatabaseEntry indexed(2, p.entry);
    // The source is changed after construction, in its track list as well as its title, so a
    // shallow copy or a kept reference would show up in the checks below.
    p.entry.tracks.clear();
    p.entry.title = KString("changed");
    DatabaseEntry out;
    indexed.GetEntry(out);
    EXPECT_EQ(indexed.Number(), 2);
    EXPECT_EQ(Utf8(out.title), "B");
    ASSERT_EQ(out.tracks.size(), 1u);
    EXPECT_EQ(Utf8(out.tracks[0].title), "One");
    // Changing the returned entry must not reach the stored one, which the second GetEntry
    // confirms.
    out.title = KString("mine");
    DatabaseEntry again;
    indexed.GetEntry(again);
    EXPECT_EQ(Utf8(again.title), "B");
}

TEST(CddbText, SplitsLinesUnescapesAndSplitsArtistAndTitle)
{
    // Mixes CR LF, LF and a lone CR. The two LFs after "b" count as a single break and leave no
    // empty line, unlike CR LF CR LF after "c".
    const std::u16string text = u"a\r\nb\n\nc\r\n\r\nd\re";
    const auto lines = SplitLines(text);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], u"a");
    EXPECT_EQ(lines[1], u"b");
    EXPECT_EQ(lines[2], u"c");
    EXPECT_EQ(lines[3], u"") << "CR LF CR LF leaves one empty line";
    EXPECT_EQ(lines[4], u"d");
    EXPECT_EQ(lines[5], u"e");

    // The text is read from left to right and each replaced pair counts as one. In the second row
    // the two backslashes form a pair first, so the "n" after them is not part of an escape. An
    // unknown pair such as backslash and "q", or a backslash at the very end, stays as it is and
    // is not counted.
    const struct {
        const char16_t* in;
        const char16_t* out;
        int escapes;
    } escapes[] = {
        {u"a\\nb", u"a\nb", 1},
        {u"a\\\\nb", u"a\\nb", 1},
        {u"\\\\\\n", u"\\\n", 2},
        {u"tab\\tx\\q", u"tab\tx\\q", 1},
        {u"{%#$uesNL$#%}", u"{%#$uesNL$#%}", 0},
        {u"end\\", u"end\\", 0},
    };
    for (const auto& c : escapes) {
        // A fresh copy is needed because the function changes its argument in place and returns
        // only the count.
        std::u16string s = c.in;
        EXPECT_EQ(UnescapeCDDBText(s), c.escapes);
        EXPECT_EQ(s, c.out);
    }

    // Bytes that are no UTF-8 become U+FFFD one by one; zeros are dropped.
    const char bytes[] = "caf\xc3\xa9 \xe9t\xc3 x\0y \xf0\x9f\x8e\xb5";
    // The length is passed explicitly because the array holds a zero byte, at which a plain C
    // string would end. The minus 1 leaves out the closing terminator. The "t" and the blank after
    // the two broken lead bytes survive, so only the bad byte itself is replaced.
    EXPECT_EQ(DecodeReplyText(std::string_view(bytes, sizeof bytes - 1)), u"café \uFFFDt\uFFFD xy \U0001F3B5");

    EXPECT_EQ(SplitArtistTitle(u"Artist / Album"), std::make_pair(std::u16string(u"Artist"), std::u16string(u"Album")));
    // The separator is a slash with a blank on both sides, so a name containing a bare slash is
    // not cut.
    EXPECT_EQ(SplitArtistTitle(u"AC/DC"), std::make_pair(std::u16string(), std::u16string(u"AC/DC")));
    EXPECT_EQ(SplitArtistTitle(u""), std::make_pair(std::u16string(), std::u16string()));
    EXPECT_EQ(TrimBlanks(u"  \tx y\t "), u"x y");
    // Removing the spaces leaves tab, blank, x, blank, tab. Removing the tabs then leaves the
    // blanks around x, which are not visited again.
    EXPECT_EQ(TrimBlanks(u" \t x \t "), u" x ") << "spaces, then tabs, at each end: one pass each";
}

TEST(CddbReply, CodesMatchesAndDiscIds)
{
    // Each row uses one of the two result columns and sets the other to -1. A call that returns
    // where it should throw is compared with -1 and fails, and so is a throw where a return is
    // expected.
    const struct {
        const char16_t* reply;
        int code;   // returned
        int thrown; // or thrown
    } codes[] = {
        {u"200 ok", 200, -1},
        {u"211 x", 211, -1},
        {u"20", -1, kFdbNoReplyCode},
        {u"abc", -1, kFdbNoReplyCode},
        {u"402 x", -1, kFdbServerError},
        {u"408 x", -1, kFdbCgiError},
        {u"500 x", -1, kFdbSyntaxError},
        {u"530 x", -1, kFdbTimeout},
    };
    for (const auto& c : codes) {
        try {
            EXPECT_EQ(ParseReplyCode(c.reply), c.code);
            EXPECT_EQ(c.thrown, -1);
        } catch (const FDBException& e) {
            EXPECT_EQ(e.code, c.thrown);
        }
    }

    DatabaseEntryHead head;
    ASSERT_TRUE(ParseMatchLine(u"rock 7a0b8b0a Artist / Album", head));
    EXPECT_EQ(Utf8(head.category), "rock");
    EXPECT_EQ(Utf8(head.discId), "7a0b8b0a");
    EXPECT_EQ(Utf8(head.artist), "Artist");
    EXPECT_EQ(Utf8(head.title), "Album");
    // A line must have both a category and a disc id. The first line here has no id, and the
    // second starts with a blank, so its category would be empty.
    EXPECT_FALSE(ParseMatchLine(u"rock", head));
    EXPECT_FALSE(ParseMatchLine(u" 7a0b8b0a x", head));

    // The status line is not a match and the dot line ends the list, so four lines give two
    // matches.
    const auto list = ParseMatchList(u"211 close matches found\r\nrock 7a0b8b0a A / B\r\nmisc 7a0b8b0c C / D\r\n.\r\n");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(Utf8(list[1].category), "misc");
    // A row that cannot be read fails the whole list, so a caller never gets a shortened list that
    // looks complete.
    EXPECT_THROW(ParseMatchList(u"210 x\r\nnonsense\r\n.\r\n"), FDBException);

    EXPECT_EQ(DiscIdFromReply(u"200 Disc ID is 7a0b8b0a\r\n"), u"7a0b8b0a");
    // The id must have its full 8 characters; a shorter one throws instead of being passed on.
    EXPECT_THROW(DiscIdFromReply(u"200 Disc ID is 7a0b\r\n"), FDBException);
}

TEST(CddbReply, FramingFindsTheEndOfEachReplyWhateverThePackets)
{
    // The reply code decides the framing: 200 is complete after its first line, while 210 runs on
    // to a lone dot. The line "..dot line" starts with a dot but does not end the reply, and the
    // third reply has no rows and uses bare LF.
    const std::string single = "200 Disc ID is 7a0b8b0a\r\n";
    const std::string multi = "210 Found exact matches\r\nrock 7a0b8b0a A / B\r\n..dot line\r\n.\r\n";
    const std::string empty = "210 none\n.\n";
    for (const std::string& reply : {single, multi, empty}) {
        // Byte by byte, with the next reply's first bytes behind it.
        const std::string stream = reply + "200 next";
        // A new framer is used for each reply, so no progress carries over from the previous
        // stream.
        ReplyFramer framer;
        std::optional<std::size_t> length;
        std::size_t fed = 0;
        // Each round passes the whole stream so far, one byte longer than before. The framer must
        // report nothing until the last byte of the reply is there, and then the reply's length
        // without the bytes that follow.
        while (!length && fed < stream.size())
            length = framer.CompleteLength(std::string_view(stream).substr(0, ++fed));
        ASSERT_TRUE(length) << reply;
        EXPECT_EQ(*length, reply.size()) << reply;
        EXPECT_EQ(fed, reply.size()) << "no byte past the reply was needed";
    }
    ReplyFramer framer;
    // A dot followed by other text is ordinary content, so this 210 reply is still incomplete and
    // no length is returned.
    EXPECT_FALSE(framer.CompleteLength("210 a\r\n.x\r\n"));
}

TEST(FreeDBError, TextsAndKinds)
{
    // The texts are compared character by character, so editing any of these messages also means
    // editing this test.
    EXPECT_EQ(Utf8(GetFreeDBErrorText(9)), "Timeuot reached.");
    EXPECT_EQ(Utf8(GetFreeDBErrorText(16)), "Allready connected when trying to connect.");
    EXPECT_EQ(Utf8(GetFreeDBErrorText(27)), "Unimplemented feature wac called.");
    // 32 and -1 lie on either side of the known codes, and both must give the fallback text
    // instead of reading outside the table.
    EXPECT_EQ(Utf8(GetFreeDBErrorText(32)), "Unknown error.");
    EXPECT_EQ(Utf8(GetFreeDBErrorText(-1)), "Unknown error.");
    // Several codes share a kind. An unknown code such as 99 gets kind 5, the same as 9, 13 and
    // 25, and success has kind 0.
    const struct {
        int code;
        int kind;
    } kinds[] = {{0, 0}, {1, 2}, {21, 2}, {3, 3}, {31, 3}, {26, 4}, {13, 5}, {9, 5}, {25, 5}, {99, 5}};
    for (const auto& k : kinds)
        EXPECT_EQ(FreeDBError(k.code).GetKind(), k.kind) << k.code;
}
