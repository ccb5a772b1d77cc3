// Track names from a CUE sheet, names made safe and unique for the files
// extraction writes, and the MD5 digest checked against md5sum.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/testkit/TempDir.h"
#include "tests/testkit/ExternalTool.h"
#include "tools/framework/forms/ExtractForm.h"
#include "tools/image/orlinda/ChecksumForm.h"
#include "tools/image/orlinda/ImageLoad.h"

using namespace Quorvex;

TEST(ImageHelpersTest, TrackNamesComeFromTheTracksOwnCueLines)
{
    const std::vector<std::string> cue = {
        "TITLE \"Disc title\"",   "PERFORMER \"Disc band\"", "FILE \"disc.bin\" BINARY",
        "  TRACK 01 AUDIO",       "    INDEX 01 00:00:00",   "  TRACK 02 AUDIO",
        "    TITLE \"Song\"",     "    PERFORMER \"Band\"",  "  TRACK 03 AUDIO",
        "    TITLE \"Only one\"", "  TRACK 04 AUDIO",        "    performer \"lower-case keyword\"",
        "  TRACK 05 AUDIO",       "  TRACK 06 AUDIO\r",      "    PERFORMER \"Just band\"",
    };
    struct Case {
        int track;
        const char* name;
    };
    const Case cases[] = {
        {1, "Track 01"}, // no tags before TRACK 02's line; the disc's own lines are never used
        {2, "Band - Song"}, {3, "Only one"}, {4, "Track 04"}, {5, "Track 05"}, {6, "Just band"}, {7, "Track 07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetCDText(cue, c.track), c.name) << c.track;
    EXPECT_EQ(GetCDText({}, 12), "Track 12");
    // A track line in lower case is no track line.
    EXPECT_EQ(GetCDText({"FILE \"x.bin\" BINARY", "  track 02 audio", "TITLE \"x\""}, 2), "Track 02");
    // A track line in line 0 counts as none.
    EXPECT_EQ(GetCDText({"TRACK 01 AUDIO", "TITLE \"x\""}, 1), "Track 01");
}

// Sheets written in a Windows code page: the keyword is taken out of the
// line's own bytes, which stay as they are.
TEST(ImageHelpersTest, TagsInCodePageTextKeepTheirBytes)
{
    struct Case {
        const char* tagLine;
        const char* name;
    };
    const Case cases[] = {
        // The keyword goes wherever it stands, in any case.
        {"    TITLE \"\xc0\xc9\xce\xd5 title\"", "\xc0\xc9\xce\xd5"},
        {"    TITLE \"\xc0\xc9\xce\xd5 song\"", "\xc0\xc9\xce\xd5 song"},
        {"    TITLE \"\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9 TITLE\"", "\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9"},
        {"    TITLE \xff\xfeTITLE", "\xff\xfe"},
        {"    TITLE \"\xc0\"", "\xc0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetCDText({"FILE \"x.bin\" BINARY", "  TRACK 01 AUDIO", c.tagLine}, 1), c.name) << c.tagLine;
}

TEST(ImageHelpersTest, NamesStayInsideTheTargetFolder)
{
    struct Case {
        const char* name;
        const char* safe;
    };
    const Case cases[] = {
        {"song.wav", "song.wav"},
        {"AC/DC - Song.wav", "AC_DC - Song.wav"},
        {"../../etc/x.wav", ".._.._etc_x.wav"},
        {"/abs", "_abs"},
        {"..", "_.."},
        {".", "_."},
        {"", "_"},
        {"a\\b", "a_b"},
        {"...wav", "...wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeFileName(c.name), c.safe) << c.name;
}

TEST(ImageHelpersTest, UniqueNamesCountUpBeforeTheExtension)
{
    TempDir dir;
    const std::string base = dir.File("Track 05.wav");
    EXPECT_EQ(MakeUniqueFileName(base), dir.File("Track 05(1).wav"));
    std::ofstream(base) << "x";
    std::ofstream(dir.File("Track 05(1).wav")) << "x";
    EXPECT_EQ(MakeUniqueFileName(base), dir.File("Track 05(2).wav"));
    EXPECT_EQ(MakeUniqueFileName(dir.File("noext")), dir.File("noext(1)"));
}

TEST(ImageHelpersTest, DigestEqualsMd5sum)
{
    REQUIRE_TOOLS("md5sum");
    TempDir dir;
    const std::string file = dir.File("data.bin");
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 3 * 4096 + 17; ++i)
            out.put(static_cast<char>(i * 7));
    }
    const auto digest = MD5File(file);
    ASSERT_TRUE(digest);
    const std::string hex = MD5DigestToHex(*digest);
    std::string lower;
    for (char c : hex)
        lower += static_cast<char>(std::tolower(c));
    EXPECT_EQ(lower, RunCommand("md5sum '" + file + "'").output.substr(0, 32));
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_FALSE(MD5File(dir.File("missing")));
}
