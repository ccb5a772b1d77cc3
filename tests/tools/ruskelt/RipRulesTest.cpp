/*
 * Checks the rules that turn a disc's tracks into captions, file names, a status line and stored
 * options, without a drive or an engine. Tags first become a caption, and the caption then becomes
 * a file name. Rows are plain values that are changed and sorted in place, so the steps of the
 * second test depend on their order. The file and settings checks work in temporary folders.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/testkit/TempDir.h"
#include "tools/multimedia/ruskelt/RipRules.h"

// The test names live in a namespace of their own: the test program
// may compile several sources as one unit.
namespace RipRulesTests {

using namespace Ruskelt;

namespace {

TEST(RipRules, CaptionsAndTheFileNamesTheyBecome)
{
    // A performer of blanks counts as missing. With no tags the number is padded to two digits,
    // and the two helpers differ: TagName gives "Track07", RowCaption "Track 07".
    EXPECT_EQ(TagName("The Band", "Opening", 3), "The Band - Opening");
    EXPECT_EQ(TagName("  ", "Opening", 3), "Opening");
    EXPECT_EQ(TagName("", "", 7), "Track07");
    TrackRow untitled;
    untitled.number = 7;
    EXPECT_EQ(RowCaption(untitled, true), "Track 07");
    TrackRow tagged;
    tagged.number = 12;
    tagged.performer = "A";
    tagged.title = "B";
    EXPECT_EQ(RowCaption(tagged, true), "A - B");
    EXPECT_EQ(RowCaption(tagged, false), "Track 12");
    // Disc text never names a place outside the chosen folder.
    const std::pair<const char*, const char*> names[] = {
        {"../../etc/passwd", "....etcpasswd"},
        {"/abs/name", "absname"},
        {"..", "Track 04"},
        {"...", "Track 04"},
        {"", "Track 04"},
        {"AC/DC - Back", "ACDC - Back"},
        {"Say \"Hi\"", "Say \"Hi\""},
    };
    // Separators are dropped, not replaced, so "../../etc/passwd" keeps its four dots and loses
    // its slashes. A caption of dots alone, or an empty one, falls back to the track number, here
    // 4.
    for (const auto& [caption, file] : names)
        EXPECT_EQ(SafeFileName(caption, 4), file) << caption;
}

TEST(RipRules, StatusLineSortingAndNames)
{
    // Numbers run 1 to 5 while captions run "e" to "a", so track 5 has the highest number and the
    // first caption.
    std::vector<TrackRow> rows(5);
    for (int i = 0; i < 5; ++i) {
        rows[i].number = i + 1;
        rows[i].caption = std::string(1, static_cast<char>('e' - i));
        rows[i].bytes = 40000000 + i;
    }
    EXPECT_EQ(StatusText(rows, {}), " Tracks: 5");
    // 40000000 + 40000001 + 40000002 = 120000003 bytes, and divided by 1048576 that is 114.44 MB.
    rows[0].selected = rows[1].selected = rows[2].selected = true;
    EXPECT_EQ(StatusText(rows, {}), " Selected: 114.44 MB (Tracks: 3)");
    for (auto& row : rows)
        row.selected = false;
    rows[0].selected = true;
    rows[0].bytes = 2048;
    EXPECT_EQ(StatusText(rows, {}), " Selected: 2 KB (Tracks: 1)");

    SortRows(rows, 1, false);
    EXPECT_EQ(rows.front().number, 5);
    SortRows(rows, 1, true);
    EXPECT_EQ(rows.front().number, 1);
    SortRows(rows, 0, false);
    EXPECT_EQ(rows.front().caption, "a");
    EXPECT_EQ(rows.front().number, 5); // a row keeps its own track

    TempDir dir;
    const std::string song = dir.File("Song.mp3");
    // Counting starts at (1) even though Song.mp3 itself was not created; once Song(1).mp3 exists
    // the next free number is 2.
    EXPECT_EQ(UniqueFileName(song), dir.File("Song(1).mp3"));
    std::ofstream(dir.File("Song(1).mp3")) << "x";
    EXPECT_EQ(UniqueFileName(song), dir.File("Song(2).mp3"));
    // 3725 seconds are 3600 + 2 * 60 + 5.
    EXPECT_EQ(ElapsedText(3725), "01:02:05");
    // The stored bitrate is an index into a list, not the rate itself.
    EXPECT_EQ(BitrateOf(7), 320);
    EXPECT_EQ(BitrateOf(2), 128);
}

TEST(RipRules, OptionsDefaultAndRoundTrip)
{
    TempDir dir;
    Quorvex::TSettingsFile file(dir.File("korvane.ini"));
    // The file does not exist yet, so every value read next is a default.
    file.Load();
    const RipOptions defaults = ReadRipOptions(file);
    EXPECT_EQ(defaults.format, 0);
    EXPECT_EQ(defaults.bitrate, 5);
    EXPECT_TRUE(defaults.cueCDText && defaults.tags && defaults.name);
    EXPECT_FALSE(defaults.cueTracks || defaults.lowRead);
    RipOptions changed;
    changed.format = 3;
    changed.quality = 4;
    changed.cueTracks = true;
    WriteRipOptions(file, changed);
    ASSERT_TRUE(file.Save());
    // A second object on the same path has to take the values from disk, not from the first one's
    // memory.
    Quorvex::TSettingsFile again(dir.File("korvane.ini"));
    again.Load();
    const RipOptions read = ReadRipOptions(again);
    EXPECT_EQ(read.format, 3);
    EXPECT_EQ(read.quality, 4);
    EXPECT_TRUE(read.cueTracks);
}

} // namespace

} // namespace RipRulesTests
