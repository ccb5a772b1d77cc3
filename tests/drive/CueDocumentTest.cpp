/*
 * Parses cue sheets from test data and from text written on the spot, and writes documents back
 * out. Sheets that must fail go through a helper that turns the thrown exception into its number,
 * so whole tables of bad text can be checked in a loop. Good sheets are checked field by field,
 * including track lengths, which are worked out from INDEX 01 positions and the size of the data
 * file. For that reason the tests create the data file before they parse a sheet that names it.
 */
#include "engine/drive/image/CueDocument.h"
#include "engine/support/errors/KException.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/TestData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace DrvLib;

namespace {

// Gives 0 when the sheet parses and otherwise the code of the KException. An exception of another
// type is not caught and fails the test.
int ParseError(const std::string& path)
{
    try {
        ParseCueFile(KString(path.c_str()));
    } catch (const KException& e) {
        return e.code;
    }
    return 0;
}

} // namespace

TEST(CueDocument, ReadsSheetsFromOtherSystems)
{
    REQUIRE_TEST_DATA();
    // Upper-case data file name for a lower-case file, CR LF line ends.
    auto doc = ParseCueFile(KString((TestDataPath("cd/isofs-m1.cue")).c_str()));
    EXPECT_EQ(doc->catalog, KString("0000012101954"));
    ASSERT_EQ(doc->files.size(), 1u);
    EXPECT_EQ(std::string(doc->files[0].name.Utf8Str()), TestDataPath("cd/isofs-m1.bin"));
    ASSERT_EQ(doc->files[0].tracks.size(), 1u);
    EXPECT_EQ(doc->files[0].tracks[0].mode, CueTrack::Mode1_2352);
    // The length comes from the size of the data file: 710304 bytes are 302 sectors of 2352 bytes.
    EXPECT_EQ(doc->files[0].tracks[0].length, 710304u / 2352);

    auto cdda = ParseCueFile(KString((TestDataPath("cd/cdda.cue")).c_str()));
    EXPECT_EQ(cdda->title, KString("Join us now we have the software"));
    EXPECT_EQ(cdda->performer, KString("Richard Stallman"));
    const CueTrack& track = cdda->files[0].tracks[0];
    EXPECT_EQ(track.title, KString("Soft"));
    // Flags named in the sheet read as 1 and the others as 0.
    EXPECT_EQ(track.dcp, 1);
    EXPECT_EQ(track.preEmphasis, 0);
}

TEST(CueDocument, MalformedSheetsGiveTheirCodes)
{
    REQUIRE_TEST_DATA();
    // Bad values and bad structure have separate codes, so a change in which check comes first can
    // show up here as a different number.
    const std::pair<const char*, int> fixtures[] = {
        {"bad-cat1.cue", 160},  {"bad-cat2.cue", 169},  {"bad-cat3.cue", 169},  {"bad-mode1.cue", 158},
        {"bad-msf-1.cue", 160}, {"bad-msf-2.cue", 160}, {"bad-msf-3.cue", 160}, {"p1.cue", 18},
    };
    for (const auto& [name, code] : fixtures)
        EXPECT_EQ(ParseError(TestDataPath(std::string("cd/") + name)), code) << name;
    // A sheet that cannot be found gives 159, while a sheet whose data file cannot be found gives
    // 18, as in the table below.
    EXPECT_EQ(ParseError(std::string(KORVANE_TESTDATA) + "/cd/missing.cue"), 159);

    TempDir dir;
    // The data file must exist, or the sheets naming it would stop at 18 before the fault they are
    // meant to show.
    dir.Write("d.bin", std::string(2352 * 4, '\0'));
    // An unclosed quote gives 157, a bad ISRC 170, and a TRACK without FILE or an INDEX without
    // TRACK 325. The same short time 0:02:00 or 0:00:00 is 158 in PREGAP but 160 in INDEX. An
    // INDEX with a bad time gives 160 even with no track open, so the time is checked before the
    // track is asked for.
    const std::pair<const char*, int> sheets[] = {
        {"FILE d.bin BINARY\nTITLE \"open\n", 157},
        {"FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 03 00:01:00\n", 158},
        {"FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 1 00:01:00\n", 158},
        {"FILE d.bin BINARY\nTRACK 01 AUDIO\nPREGAP 0:02:00\n", 158},
        {"FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 0:00:00\n", 160},
        {"FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 100 00:00:00\n", 160},
        {"FILE d.bin BINARY\nTRACK 01 AUDIO\nFLAGS\n", 160},
        {"FILE d.bin BINARY\nTRACK 01 AUDIO\nFLAGS DCP XYZ\n", 160},
        {"FILE d.bin AIFF\n", 160},
        {"FILES d.bin BINARY\n", 160},
        {"FILE d.bin BINARY\nTRACK 01 AUDIO\nISRC ABC\n", 170},
        {"TRACK 01 AUDIO\n", 325},
        {"FILE d.bin BINARY\nINDEX 01 00:00:00\n", 325},
        {"INDEX 01 0:00:00\n", 160},
        {"FILE nowhere/x.bin BINARY\n", 18},
        // Seconds and frames out of range.
        {"FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:90:00\n", 160},
        {"FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n", 160},
        {"FILE d.bin BINARY\nTRACK 01 AUDIO\nPREGAP 00:60:00\n", 158},
        // Track numbers out of order, skipped or not a number.
        {"FILE d.bin BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\n", 158},
        {"FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 03 AUDIO\n", 158},
        {"FILE d.bin BINARY\nTRACK 00 AUDIO\n", 158},
        {"FILE d.bin BINARY\nTRACK 1x AUDIO\n", 158},
        // Index positions going back, within a track and to the next one.
        {"FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:10\nINDEX 01 00:00:05\n", 158},
        {"FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:10\nINDEX 00 00:00:20\n", 158},
        {"FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:10\nTRACK 02 AUDIO\nINDEX 01 00:00:05\n", 158},
    };
    // Each text replaces the previous s.cue, and Write hands back the path to parse. The text is
    // printed on failure because the code alone does not tell which row it was.
    for (const auto& [text, code] : sheets)
        EXPECT_EQ(ParseError(dir.Write("s.cue", text)), code) << text;
}

TEST(CueDocument, FieldsIndexesAndLengths)
{
    TempDir dir;
    // 1600 sectors, so that the last track, starting at sector 1500, has a length of 100.
    dir.Write("data file.bin", std::string(2352 * 1600, '\0'));
    // Keywords and modes may be in lower case, and an index number may have one digit. In track 06
    // INDEX 00 comes after INDEX 01, which is accepted because its position, sector 745, is still
    // before 750. The first track may have a number other than 1.
    const std::string sheet = "TITLE \"Disc title\"\r\n"
                              "FILE \"C:\\Somewhere\\data file.bin\" BINARY\r\n"
                              "  TRACK 05 MODE1/2352\r\n"
                              "    INDEX 01 00:00:00\r\n"
                              "  TRACK 06 mode1/2352\r\n"
                              "    FLAGS 4CH pre\r\n"
                              "    TITLE \"Two  words\"\r\n"
                              "    INDEX 01 00:10:00\r\n"
                              "    INDEX 00 00:09:70\r\n"
                              "  TRACK 07 MODE1/2352\r\n"
                              "    TITLE A\"b\r\n"
                              "    PREGAP 00:02:00\r\n"
                              "    INDEX 1 00:20:00\r\n"
                              "FILE \"data file.bin\" WAVE\r\n"
                              "TITLE \"second disc title\"\r\n";
    auto doc = ParseCueFile(KString(dir.Write("x.cue", sheet).c_str()));
    ASSERT_EQ(doc->files.size(), 2u);
    // The folder C:\Somewhere does not exist here, so the data file is found by its bare name
    // beside the sheet.
    EXPECT_EQ(std::string(doc->files[0].name.Utf8Str()), dir.File("data file.bin"));
    // A TITLE after a new FILE line belongs to the disc again and replaces the earlier disc title.
    // A TITLE after a TRACK line goes to that track.
    EXPECT_EQ(doc->title, KString("second disc title"));
    const auto& tracks = doc->files[0].tracks;
    ASSERT_EQ(tracks.size(), 3u);
    // Lengths run from one INDEX 01 to the next: 750 - 0 here. The INDEX 00 of track 06 at sector
    // 745 does not shorten the track before it.
    EXPECT_EQ(tracks[0].length, 750u);
    EXPECT_EQ(tracks[1].length, 750u);
    // The last track ends with the data file, and its PREGAP takes nothing off the length.
    EXPECT_EQ(tracks[2].length, 1600u - 1500u);
    EXPECT_EQ(tracks[1].fourChannel, 1);
    // The flag was written as "pre", so flags are matched without regard to case.
    EXPECT_EQ(tracks[1].preEmphasis, 1);
    EXPECT_EQ(tracks[1].dcp, 0);
    EXPECT_EQ(tracks[1].indexes.at(0), MSF(0, 9, 70));
    EXPECT_EQ(tracks[2].number, 7);
    EXPECT_EQ(tracks[2].pregap, MSF(0, 2, 0));
    // A quote inside an unquoted field is an ordinary character.
    EXPECT_EQ(tracks[2].title, KString("A\"b"));
    // Spaces inside quotes are kept as they are, both of them.
    EXPECT_EQ(tracks[1].title, KString("Two  words"));
}

TEST(CueDocument, NamesClimbingOutOfTheSheetsFolderAreNotFollowed)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("sheets"));
    // The file above the sheet's folder does exist, so the code 18 below comes from refusing the
    // path and not from a missing file.
    dir.Write("outside.bin", std::string(2352 * 4, '\0'));
    dir.Write("sheets/inside.bin", std::string(2352 * 4, '\0'));
    const std::string outside = "FILE \"../outside.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    EXPECT_EQ(ParseError(dir.Write("sheets/a.cue", outside)), 18);
    // Going down into "sub" first does not help: two steps up from there still end above the
    // folder. Backslashes count as separators too.
    EXPECT_EQ(ParseError(dir.Write("sheets/b.cue", "FILE \"sub\\..\\..\\outside.bin\" BINARY\nTRACK 01 "
                                                   "AUDIO\nINDEX 01 00:00:00\n")),
              18);
    // The bare name beside the sheet is still found, and names with dots in them stay names.
    dir.Write("sheets/outside.bin", std::string(2352 * 4, '\0'));
    // The same a.cue that failed above now parses, because a file with the bare name has appeared
    // beside it.
    auto doc = ParseCueFile(KString(dir.File("sheets/a.cue").c_str()));
    EXPECT_EQ(std::string(doc->files[0].name.Utf8Str()), dir.File("sheets/outside.bin"));
    // "..data.bin" begins with two dots but is no step to the parent folder, so it parses and
    // gives 0.
    dir.Write("sheets/..data.bin", std::string(2352 * 4, '\0'));
    EXPECT_EQ(ParseError(dir.Write("sheets/c.cue", "FILE \"..data.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n")),
              0);
}

TEST(CueDocument, WritesExactLines)
{
    // Builds the document by hand, so the expected text depends on the writer alone and not on the
    // parser.
    CueDocument doc;
    doc.catalog = KString("1234567890123");
    doc.title = KString("My disc");
    doc.performer = KString("Someone");
    CueFile file;
    // Only the last part of this path reaches the sheet, which keeps the pair of files movable.
    file.name = KString("/tmp/folder/image.bin");
    CueTrack first(CueTrack::Mode1_2048);
    first.indexes[1] = MSF(0, 0, 0);
    CueTrack second(CueTrack::Audio);
    second.dcp = 1;
    second.scms = 1;
    second.isrc = KString("USRC17607839");
    second.title = KString("Song two");
    second.pregap = MSF(0, 2, 0);
    // INDEX 01 is set before INDEX 00, but the writer puts them out in rising order.
    second.indexes[1] = MSF(10, 5, 3);
    second.indexes[0] = MSF(10, 3, 3);
    // Neither track was given a number, so the writer counts them as 01 and 02.
    file.tracks = {first, second};
    doc.files.push_back(file);

    TempDir dir;
    const std::string path = dir.File("out.cue");
    WriteCueFile(KString(path.c_str()), doc, KString("made here"));
    // Lines end in CR LF, and fields that were not set, such as the flags of track 1, get no line.
    // The comment text comes last as a REM.
    EXPECT_EQ(TempDir::Read(path), "CATALOG 1234567890123\r\n"
                                   "TITLE \"My disc\"\r\n"
                                   "PERFORMER \"Someone\"\r\n"
                                   "FILE \"image.bin\" BINARY\r\n"
                                   "   TRACK 01 MODE1/2048\r\n"
                                   "   INDEX 01 00:00:00\r\n"
                                   "   TRACK 02 AUDIO\r\n"
                                   "   FLAGS DCP SCMS\r\n"
                                   "   ISRC USRC17607839\r\n"
                                   "   TITLE \"Song two\"\r\n"
                                   "   PREGAP 00:02:00\r\n"
                                   "   INDEX 00 10:03:03\r\n"
                                   "   INDEX 01 10:05:03\r\n"
                                   "REM \"made here\"\r\n");

    // A folder that does not exist is reported by an exception; the writer does not create it.
    EXPECT_THROW(WriteCueFile(KString(dir.File("no/such/folder.cue").c_str()), doc, KString()), KException);
}

TEST(CueDocument, TrackNumbersAreKeptThroughReadingAndWriting)
{
    TempDir dir;
    dir.Write("d.bin", std::string(2352 * 4, '\0'));
    // The numbering starts at 4, so a writer that simply counted tracks from 1 would fail the
    // checks below.
    auto doc = ParseCueFile(KString(
        dir.Write("s.cue", "FILE d.bin BINARY\nTRACK 04 AUDIO\nINDEX 01 00:00:00\nTRACK 05 AUDIO\nINDEX 01 00:00:02\n")
            .c_str()));
    ASSERT_EQ(doc->files[0].tracks.size(), 2u);
    EXPECT_EQ(doc->files[0].tracks[0].number, 4);
    EXPECT_EQ(doc->files[0].tracks[1].number, 5);
    WriteCueFile(KString(dir.File("out.cue").c_str()), *doc, KString());
    const std::string written = TempDir::Read(dir.File("out.cue"));
    EXPECT_NE(written.find("TRACK 04 AUDIO"), std::string::npos) << written;
    EXPECT_NE(written.find("TRACK 05 AUDIO"), std::string::npos) << written;
}
