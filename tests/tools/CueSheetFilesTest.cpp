/*
 * Checks the cue sheet helpers by writing sheets into a temporary folder and comparing them byte
 * for byte, then parsing them again with the reader from the same header. Exact text pins the
 * layout, such as line ends, indents and the place of each line, while reading back shows that
 * writer and reader agree. Two writers are covered, one for a single image and one for a file per
 * track, as well as the function that adds texts to an existing sheet. The last test hands a sheet
 * to an external program, so that agreement does not rest on our own reader alone.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tools/framework/CueSheetFiles.h"

using namespace Quorvex;

namespace {

// A file that cannot be opened reads as an empty string, so a sheet that was not written shows up
// as a failed comparison.
std::string ReadCueFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CueSheetFiles, TimesHaveNoPregapOffsetAndThreeDigitMinutesFrom100)
{
    // There are 75 sectors to a second and 4500 to a minute: 4499 is 59 * 75 + 74, the last sector
    // before the minute turns, and 76 is one second and one sector. Sector 0 gives 00:00:00, so no
    // 150-sector pregap is added.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "00:00:00"}, {4499, "00:59:74"}, {4500, "01:00:00"}, {450000, "100:00:00"}, {76, "00:01:01"}};
    for (const auto& [sectors, text] : cases)
        EXPECT_EQ(FormatMSF(sectors), text) << sectors;
    // An extension is replaced, and a name without one gets .cue appended. The dot in the folder
    // name /a.d must not be taken for the start of an extension.
    EXPECT_EQ(ImageCuePath("/a/b.bin"), "/a/b.cue");
    EXPECT_EQ(ImageCuePath("/a.d/image"), "/a.d/image.cue");
}

TEST(CueSheetFiles, ImageCueKeepsEachTrackWithItsTextsAndStartWhateverTheListOrder)
{
    TempDir dir;
    const std::string image = dir.File("disc.bin");
    // The list sorted by name: track 10 first.
    const std::vector<CueTrack> rows = {
        {10, "Say \"Hi\"", "", 40000, ""},
        {1, "Opening", "The Band", 0, ""},
        {9, "", "", 30000, ""},
    };
    // Rows 10, 1 and 9 come out in track order and are renumbered 1, 2 and 3, each keeping its own
    // texts and start. Sector 30000 is 6 minutes and 3000 sectors, or 06:40:00; sector 40000 is 8
    // minutes, 53 seconds and 25 sectors. Empty texts get no line at all.
    ASSERT_TRUE(WriteImageCue(image, rows, "Album", "The Band"));
    EXPECT_EQ(ReadCueFile(dir.File("disc.cue")), "TITLE \"Album\"\r\n"
                                                 "PERFORMER \"The Band\"\r\n"
                                                 "FILE \"disc.bin\" BINARY\r\n"
                                                 "  TRACK 01 AUDIO\r\n"
                                                 "    TITLE \"Opening\"\r\n"
                                                 "    PERFORMER \"The Band\"\r\n"
                                                 "    INDEX 01 00:00:00\r\n"
                                                 "  TRACK 02 AUDIO\r\n"
                                                 "    INDEX 01 06:40:00\r\n"
                                                 "  TRACK 03 AUDIO\r\n"
                                                 "    TITLE \"Say \"Hi\"\"\r\n"
                                                 "    INDEX 01 08:53:25\r\n");
    // The quotes inside the title are written unescaped, so reading it back whole depends on the
    // reader not stopping at the first inner quote.
    const CueTexts texts = ReadCueTexts(ReadCueFile(dir.File("disc.cue")));
    EXPECT_EQ(texts.title, "Album");
    ASSERT_EQ(texts.tracks.size(), 3u);
    EXPECT_EQ(texts.tracks[0].performer, "The Band");
    EXPECT_EQ(texts.tracks[2].title, "Say \"Hi\"");
    EXPECT_EQ(texts.tracks[2].number, 3);
}

TEST(CueSheetFiles, TrackCueNamesTheFilesWrittenAndReadsBack)
{
    TempDir dir;
    const std::vector<CueTrack> rows = {{1, "Opening", "The Band", 0, "The Band - Opening(1).flac"},
                                        {2, "", "", 0, "Track 02.flac"}};
    const std::string folder = dir.Path().string();
    // The folder is passed with a trailing slash here and without one below; the expected paths
    // have a single slash. Every track has a file of its own, so each index starts again at zero.
    ASSERT_TRUE(WriteTrackCue(folder + "/", rows, "Album", "", true));
    EXPECT_EQ(ReadCueFile(dir.File("Selvaro.cue")), "TITLE \"Album\"\r\n"
                                                    "FILE \"" +
                                                        folder +
                                                        "/The Band - Opening(1).flac\" WAVE\r\n"
                                                        "  TRACK 01 AUDIO\r\n"
                                                        "   TITLE \"Opening\"\r\n"
                                                        "   PERFORMER \"The Band\"\r\n"
                                                        "   INDEX 01 00:00:00\r\n"
                                                        "FILE \"" +
                                                        folder +
                                                        "/Track 02.flac\" WAVE\r\n"
                                                        "  TRACK 02 AUDIO\r\n"
                                                        "   INDEX 01 00:00:00\r\n");
    const CueTexts texts = ReadCueTexts(ReadCueFile(dir.File("Selvaro.cue")));
    ASSERT_EQ(texts.tracks.size(), 2u);
    EXPECT_EQ(texts.tracks[0].file, folder + "/The Band - Opening(1).flac");
    EXPECT_EQ(texts.tracks[0].title, "Opening");
    EXPECT_EQ(texts.tracks[1].number, 2);

    // With the last argument false the texts are left out although they are passed. The sheet from
    // above is overwritten, so finding no TITLE also shows that nothing of it remains.
    ASSERT_TRUE(WriteTrackCue(folder, rows, "Album", "X", false));
    EXPECT_EQ(ReadCueFile(dir.File("Selvaro.cue")).find("TITLE"), std::string::npos);
}

TEST(CueSheetFiles, CdTextGoesIntoTheEnginesSheetWhereReadersFindIt)
{
    // The numbers jump from 1 to 10 on purpose: unlike the image cue, this sheet keeps the track
    // numbers it came with. Its TRACK lines are indented by three spaces and must come out with
    // two. A track's title and performer go before its index, but a performer without a title goes
    // after it.
    const std::string engine = "FILE \"disc.bin\" BINARY\r\n"
                               "   TRACK 01 AUDIO\r\n"
                               "   INDEX 01 00:00:00\r\n"
                               "   TRACK 10 AUDIO\r\n"
                               "   INDEX 01 02:00:00\r\n";
    // A performer without a title stays before the FILE line, the disc's.
    EXPECT_EQ(WithCdText(engine, "", "The Band", {{1, "Opening", "Solo", 0, ""}, {10, "", "Guest", 0, ""}}),
              "PERFORMER \"The Band\"\r\n"
              "FILE \"disc.bin\" BINARY\r\n"
              "  TRACK 01 AUDIO\r\n"
              "   TITLE \"Opening\"\r\n"
              "   PERFORMER \"Solo\"\r\n"
              "   INDEX 01 00:00:00\r\n"
              "  TRACK 10 AUDIO\r\n"
              "   INDEX 01 02:00:00\r\n"
              "   PERFORMER \"Guest\"\r\n");
    // Guest stands after the index line of track 10 and must still be read as that track's
    // performer, not the disc's.
    const CueTexts read = ReadCueTexts(
        WithCdText(engine, "Album", "The Band", {{1, "Opening", "Solo", 0, ""}, {10, "", "Guest", 0, ""}}));
    EXPECT_EQ(read.title, "Album");
    EXPECT_EQ(read.performer, "The Band");
    ASSERT_EQ(read.tracks.size(), 2u);
    EXPECT_EQ(read.tracks[0].performer, "Solo");
    EXPECT_EQ(read.tracks[1].performer, "Guest");
    // No CD-Text: the TRACK lines are indented, nothing else changes.
    const std::string plain = WithCdText(engine, "", "", {{1, "", "", 0, ""}, {10, "", "", 0, ""}});
    EXPECT_EQ(plain.find("TITLE"), std::string::npos);
    // The line end in front of the searched text makes the indent exact: the engine's three spaces
    // would not match.
    EXPECT_NE(plain.find("\r\n  TRACK 01 AUDIO\r\n"), std::string::npos);
}

// Another program reads the sheets as we mean them.
TEST(CueSheetFiles, CueprintReadsTheImageCue)
{
    REQUIRE_TOOLS("cueprint");
    TempDir dir;
    const std::vector<CueTrack> rows = {{1, "Opening", "The Band", 0, ""}, {2, "Close", "", 9000, ""}};
    ASSERT_TRUE(WriteImageCue(dir.File("disc.bin"), rows, "Album", "The Band"));
    // The order of the redirections matters: errors go to the captured output first, and only then
    // is normal output discarded. An empty result therefore means cueprint had no complaint.
    const CommandResult run = RunCommand("cueprint " + ShellQuote(dir.File("disc.cue")) + " 2>&1 >/dev/null");
    EXPECT_EQ(run.output, "");
    const CommandResult shown = RunCommand("cueprint " + ShellQuote(dir.File("disc.cue")));
    EXPECT_NE(shown.output.find("Opening"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("Album"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("title:\t\tClose"), std::string::npos) << shown.output;
}

} // namespace
