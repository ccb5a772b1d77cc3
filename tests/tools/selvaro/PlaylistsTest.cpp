// Playlists read and written: the path rules of text playlists, PLS keys,
// CUE sheets, encodings, and lists that come back naming the same files.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/testkit/TempDir.h"
#include "tools/multimedia/selvaro/Playlists.h"

namespace SelvaroPlaylistsTest {

using namespace Selvaro;

// A file system of the names given.
FileExistsFn Files(std::set<std::string> names)
{
    // The set is moved into the closure, so the returned function owns its names and can outlive
    // the argument. Matching is by exact string: a path spelled differently from the listed one
    // does not exist.
    return [names = std::move(names)](const std::string& path) { return names.count(path) > 0; };
}

// Reduces a list to its paths in list order, so one comparison checks the count, the order and
// which entries were dropped.
std::vector<std::string> Paths(const Playlist& list)
{
    std::vector<std::string> paths;
    for (const PlaylistEntry& entry : list.entries)
        paths.push_back(entry.path);
    return paths;
}

TEST(SelvaroPlaylists, TextPlaylistLinesResolveAgainstItsFolder)
{
    // The names are chosen so that each rule shows in the result. /lists/_a.mp3 exists here and is
    // still expected to be left out, so existence alone does not make a line a path.
    // /elsewhere/x.mp3 is not listed and is still expected, so an absolute path is kept without
    // this check, while the relative missing.mp3 is dropped.
    const FileExistsFn exists = Files(
        {"/lists/Music/a.mp3", "/a.mp3", "/lists/_a.mp3", "/lists/Étude.flac", "/lists/Win/b.wav", "/lists/c.ogg"});
    const Playlist list = ReadTextPlaylist("#EXTM3U\r\n"
                                           "#EXTINF:215,Artist - Song\r\n"
                                           "Music/a.mp3\r\n"
                                           "../a.mp3\r\n"
                                           "_a.mp3\r\n"
                                           "# a comment\r\n"
                                           "Étude.flac\r\n"
                                           "Win\\b.wav\r\n"
                                           "missing.mp3\r\n"
                                           "/elsewhere/x.mp3\n"
                                           "#EXTINF:5,No dash here\n"
                                           "c.ogg\n",
                                           "/lists", exists);
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"/lists/Music/a.mp3", "/a.mp3", "/lists/Étude.flac",
                                                     "/lists/Win/b.wav", "/elsewhere/x.mp3", "/lists/c.ogg"}));
    EXPECT_EQ(list.entries[0].performer, "Artist");
    EXPECT_EQ(list.entries[0].title, "Song");
    EXPECT_FALSE(list.entries[1].title) << "no description line before it: the tags stay";
    // Without a separator the whole text becomes the title, and the performer stays unset, which
    // is not the same as set to empty.
    EXPECT_FALSE(list.entries[5].performer);
    EXPECT_EQ(list.entries[5].title, "No dash here");
}

TEST(SelvaroPlaylists, DescriptionsSplitAtTheWritersSeparator)
{
    struct Case {
        const char* text;
        const char* performer;
        const char* title;
    };
    // A dash with spaces around it wins over a bare one, so "Jay-Z - Song" splits after "Jay-Z".
    // Of several spaced dashes the first one splits, and the rest stay in the title. A bare dash
    // splits when there is no spaced one, as in "Artist-Song".
    const Case cases[] = {
        {"Artist - Song", "Artist", "Song"},
        {"Jay-Z - Song", "Jay-Z", "Song"},
        {"Artist - Part 1 - Part 2", "Artist", "Part 1 - Part 2"},
        {" - Untitled performer", "", "Untitled performer"},
        {"Artist-Song", "Artist", "Song"},
    };
    for (const Case& c : cases) {
        PlaylistEntry entry;
        SplitDescription(c.text, entry);
        // An unset field turns into "?", so the case with the leading separator passes only if the
        // performer is set and empty.
        EXPECT_EQ(entry.performer.value_or("?"), c.performer) << c.text;
        EXPECT_EQ(entry.title.value_or("?"), c.title) << c.text;
    }
}

TEST(SelvaroPlaylists, PlsEntriesKeepTheirOwnTitles)
{
    const FileExistsFn exists = Files({"/lists/one.mp3", "/abs/three.flac"});
    // Section and key names are matched without regard to case: this text has "[Playlist]" and
    // "numberofentries", the ones below "[playlist]" and "NumberOfEntries". Entry 2 names a
    // missing file and entry 4 has a title but no file, so four counted entries give two.
    const Playlist list = ReadPlsPlaylist("[Playlist]\r\n"
                                          "numberofentries=4\r\n"
                                          "File1=one.mp3\r\nTitle1=First\r\nLength1=10\r\n"
                                          "File2=gone.mp3\r\nTitle2=Gone\r\n"
                                          "File3=/abs/three.flac\r\n"
                                          "Title4=No file\r\n",
                                          "/lists", exists);
    ASSERT_EQ(Paths(list), (std::vector<std::string>{"/lists/one.mp3", "/abs/three.flac"}));
    EXPECT_EQ(list.entries[0].title, "First");
    // File3 has no Title3 line. The field is set to an empty string here, since an unset optional
    // would not compare equal to "". Text playlists differ: there a path without a description
    // leaves the title unset.
    EXPECT_EQ(list.entries[1].title, "") << "an entry without a title clears the tag's";
    // A count beyond the file's own lines reads no further than they go.
    EXPECT_TRUE(ReadPlsPlaylist("[playlist]\nNumberOfEntries=2147483647\n", "/", exists).entries.empty());
    // The file exists and the keys are well formed, but they stand in another section and are
    // ignored.
    EXPECT_TRUE(ReadPlsPlaylist("[other]\nNumberOfEntries=1\nFile1=/abs/three.flac\n", "/", exists).entries.empty());
    // Only the key's first line counts; a file named at the count itself is read.
    EXPECT_EQ(Paths(ReadPlsPlaylist("[playlist]\nNumberOfEntries=3\nFile3=/abs/three.flac\nFILE3=one.mp3\n", "/lists",
                                    exists)),
              std::vector<std::string>{"/abs/three.flac"});
}

TEST(SelvaroPlaylists, LongPlsReadsInOnePass)
{
    // Sixty thousand entries once took a minute: every key was looked up in
    // every line.
    constexpr int kEntries = 60000;
    // Three lines per entry plus two at the top make 180,002 lines. Searching them all for each of
    // the 60,000 File keys would take up to about 10.8 billion comparisons.
    std::string text = "[playlist]\r\nNumberOfEntries=" + std::to_string(kEntries) + "\r\n";
    for (int k = 1; k <= kEntries; ++k) {
        const std::string n = std::to_string(k);
        text += "File" + n + "=/music/" + n + ".mp3\r\nTitle" + n + "=Song " + n + "\r\nLength" + n + "=1\r\n";
    }
    const auto start = std::chrono::steady_clock::now();
    // Saying yes to every path keeps disk access out of the measured time and makes sure that no
    // entry is dropped.
    const Playlist list = ReadPlsPlaylist(text, "/lists", [](const std::string&) { return true; });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "hang guard";
    ASSERT_EQ(list.entries.size(), static_cast<std::size_t>(kEntries));
    EXPECT_EQ(list.entries.back().path, "/music/60000.mp3");
    EXPECT_EQ(list.entries.back().title, "Song 60000");
}

TEST(SelvaroPlaylists, CueSheetGivesDiscTextsAndOneEntryPerFile)
{
    const FileExistsFn exists = Files({"/cd/one.wav", "/cd/two.wav", "/cd/three.flac"});
    // PERFORMER and TITLE before the first FILE belong to the disc, later ones to the file they
    // stand under. Two FILE lines end in three.flac, one with a Windows path and one relative, and
    // together they give a single entry.
    const Playlist list = ReadCuePlaylist("PERFORMER \"Band\"\r\n"
                                          "TITLE \"Album\"\r\n"
                                          "FILE \"one.wav\" WAVE\r\n"
                                          "  TRACK 01 AUDIO\r\n"
                                          "    TITLE \"One\"\r\n"
                                          "    INDEX 01 00:00:00\r\n"
                                          "FILE \"missing.wav\" WAVE\r\n"
                                          "  TRACK 02 AUDIO\r\n"
                                          "    TITLE \"Lost\"\r\n"
                                          "FILE \"two.wav\" WAVE\r\n"
                                          "  TRACK 03 AUDIO\r\n"
                                          "FILE \"C:\\Rips\\three.flac\" WAVE\r\n"
                                          "FILE \"three.flac\" WAVE\r\n"
                                          "  TRACK 04 AUDIO\r\n"
                                          "    PERFORMER \"Guest\"\r\n"
                                          "  TRACK 05 AUDIO\r\n"
                                          "    TITLE \"Second half\"\r\n",
                                          "/cd", exists);
    EXPECT_EQ(list.discPerformer, "Band");
    EXPECT_EQ(list.discTitle, "Album");
    ASSERT_EQ(Paths(list), (std::vector<std::string>{"/cd/one.wav", "/cd/two.wav", "/cd/three.flac"}));
    EXPECT_EQ(list.entries[0].title, "One");
    EXPECT_FALSE(list.entries[1].title) << "the title of the missing file stays with it";
    // Tracks 04 and 05 share three.flac, so its one entry gathers the performer from the first and
    // the title from the second.
    EXPECT_EQ(list.entries[2].performer, "Guest");
    EXPECT_EQ(list.entries[2].title, "Second half");
}

TEST(SelvaroPlaylists, TextComesInAnyCommonEncoding)
{
    EXPECT_EQ(DecodePlaylistText("caf\xC3\xA9.mp3"), "caf\xC3\xA9.mp3");
    EXPECT_EQ(DecodePlaylistText("caf\xE9.mp3"), "caf\xC3\xA9.mp3") << "not UTF-8: Windows-1252";
    // UTF-16 with a little-endian mark. The length of 6 is needed because the text holds zero
    // bytes, at which a plain literal would end. The literal is split because "a" is a hex digit
    // and would be read as part of the escape before it.
    EXPECT_EQ(DecodePlaylistText(std::string("\xFF\xFE"
                                             "a\0\xE9\0",
                                             6)),
              "a\xC3\xA9");
    // The same text in big-endian order, told apart by its mark. No split is needed, as an octal
    // escape stops at the "a".
    EXPECT_EQ(DecodePlaylistText(std::string("\xFE\xFF\0a\0\xE9", 6)), "a\xC3\xA9");
    EXPECT_EQ(DecodePlaylistText("\xEF\xBB\xBF"
                                 "a.mp3"),
              "a.mp3");
}

TEST(SelvaroPlaylists, WrittenListsNameTheSameFilesAgain)
{
    TempDir dir;
    std::vector<TrackRow> rows;
    for (const char* name : {"Ünïcödé – 1.flac", "日本語.mp3", "plain.wav"}) {
        const std::string path = dir.Write(name, "x");
        // Real files are written under names beyond ASCII, and 日本語 cannot be expressed in
        // Windows-1252, so the lists must carry Unicode to name them again. The 215 is the length
        // in seconds that the #EXTINF line below repeats.
        TrackRow row = MakeTrackRow(name, path, 215, 0);
        row.performer = "Ärtist";
        row.title = std::string("Sông ") + name;
        rows.push_back(row);
    }
    const std::string pls = PlaylistText(rows, true);
    // Tied to the three rows above: another row brings its own lines and changes this count.
    EXPECT_EQ(std::count(pls.begin(), pls.end(), '\n'), 11);
    EXPECT_EQ(pls.find('\n'), pls.find("\r\n") + 1) << "lines end with CR LF";
    // Searching backwards from position 0 can match at the start alone, so this is a "begins with"
    // test.
    EXPECT_EQ(PlaylistText(rows, false).rfind("#EXTM3U\r\n#EXTINF:215,Ärtist - Sông ", 0), 0u);

    for (const char* name : {"list.pls", "list.m3u", "list.m3u8", "list.txt"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        ASSERT_TRUE(WritePlaylist(path, rows));
        // The kind is worked out from the path, so the extension must lead the reader to the
        // format that the writer chose.
        const Playlist back = LoadPlaylistFile(path, KindOfPlaylist(path));
        ASSERT_EQ(back.entries.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(back.entries[i].path, rows[i].sourcePath);
            EXPECT_TRUE(IsFile(back.entries[i].path));
            EXPECT_EQ(back.entries[i].title, rows[i].title);
        }
    }
    // Changed after the round trips, which compare against the rows. Written out, this path would
    // be read back as two lines, so the writer has to refuse the list as a whole.
    rows[1].sourcePath = dir.File("two\nlines.mp3");
    EXPECT_FALSE(WritePlaylist(dir.File("broken.m3u"), rows)) << "a path that cannot stand on one line";
    // A refusal leaves no file behind, not even an empty or half-written one.
    EXPECT_FALSE(IsFile(dir.File("broken.m3u")));
}

} // namespace SelvaroPlaylistsTest
