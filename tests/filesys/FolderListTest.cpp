/*
 * Checks wildcard matching, folder listing and path splitting. Listing tests create real files in
 * a temporary folder, list them through a small sorting helper and compare names and result codes;
 * the matching and splitting tests run from tables and touch no disk. The existence checks are
 * tried on the same temporary folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/filesys/iso/FolderList.h"
#include "engine/filesys/iso/PathHelpers.h"
#include "tests/testkit/TempDir.h"

using namespace FileSys;

namespace {

// Sorts by byte value because a file system promises no listing order; One.TXT thus comes before
// two.txt. The names are copied into std::string before FreeFolderList releases the entries.
std::vector<std::string> List(const std::string& pattern, int* result = nullptr)
{
    std::vector<KString> list;
    const int code = ListFolder(KString(pattern.c_str()), list);
    if (result)
        *result = code;
    std::vector<std::string> names;
    for (const KString& entry : list)
        names.emplace_back(entry.Utf8Str());
    std::sort(names.begin(), names.end());
    FreeFolderList(list);
    return names;
}

} // namespace

TEST(FolderListTest, WildcardsMatchLikeTheWindowsShell)
{
    // The whole name has to match, ignoring case, and a pattern ending in .* also accepts a name
    // without a dot. The matcher does accept ".", so leaving it out of results is the job of the
    // listing.
    struct Case {
        const char16_t* name;
        const char16_t* pattern;
        bool matches;
    } cases[] = {
        {u"Makefile", u"*.*", true},
        {u"a.txt", u"*.TXT", true},
        {u"a.txt.bak", u"*.txt", false},
        {u"readme", u"readme.*", true},
        {u"readme.md", u"READ?E.*", true},
        {u"ab", u"a?c", false},
        {u"abc", u"a*c", true},
        {u"axxbxxc", u"a*b*c", true},
        {u"abd", u"a*c", false},
        {u".", u"*", true},
        {u"x", u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches)
            << KString(c.name).Utf8Str() << " ~ " << KString(c.pattern).Utf8Str();
}

TEST(FolderListTest, ListsMatchesWithTheFolderPart)
{
    TempDir temp;
    temp.Write("One.TXT", "1");
    temp.Write("two.txt", "2");
    temp.Write("Makefile", "m");
    std::filesystem::create_directory(temp.Path() / "sub");
    std::filesystem::create_directory(temp.Path() / "empty");
    const std::string dir = temp.Path().string() + "/";

    // Starts at -1, a value not expected below, so a code that was never stored would show.
    int result = -1;
    EXPECT_EQ(List(dir + "*.txt", &result), (std::vector<std::string>{dir + "One.TXT", dir + "two.txt"}));
    EXPECT_EQ(result, 0);
    // Three files and two folders: subfolders are listed as well.
    EXPECT_EQ(List(dir + "*.*").size(), 5u); // "." and ".." never listed
    EXPECT_TRUE(List(dir + "*.iso", &result).empty());
    // No match in an existing folder gives 1, the same as a missing folder below, so the code
    // alone cannot tell them apart.
    EXPECT_EQ(result, 1);
    List(dir + "missing/*", &result);
    EXPECT_EQ(result, 1);

    // An empty folder exists through its own "." entry.
    EXPECT_TRUE(List(dir + "empty/*", &result).empty());
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(FolderExists(KString((dir + "empty").c_str()), true));
    // With true, trailing separators are tolerated; with false, the same kind of path fails once
    // it ends in one.
    EXPECT_TRUE(FolderExists(KString((dir + "empty//").c_str()), true));
    EXPECT_FALSE(FolderExists(KString((dir + "missing").c_str()), true));
    EXPECT_TRUE(FolderExists(KString((dir + "sub").c_str()), false));
    EXPECT_FALSE(FolderExists(KString((dir + "sub/").c_str()), false));

    EXPECT_TRUE(FileExists(KString((dir + "two.txt").c_str())));
    // A folder passes FileExists too, so a true result does not prove a regular file.
    EXPECT_TRUE(FileExists(KString((dir + "sub").c_str())));
    EXPECT_FALSE(FileExists(KString((dir + "none").c_str())));
}

TEST(PathHelpersTest, SplitsAtEitherSeparator)
{
    struct Case {
        const char16_t* path;
        const char16_t* folder;
        const char16_t* name;
        const char16_t* lastFolder;
    } cases[] = {
        {u"C:\\a\\b\\f.txt", u"C:\\a\\b\\", u"f.txt", u"\\b\\"},
        {u"C:\\f.txt", u"C:\\", u"f.txt", u"C:\\"},
        {u"/home/me/f.txt", u"/home/me/", u"f.txt", u"/me/"},
        {u"f.txt", u"", u"f.txt", u"\\"},
    };
    for (const Case& c : cases) {
        // Wrapped in u16string so that the text is compared, not two pointers.
        EXPECT_EQ(std::u16string(ExtractFilePath(c.path).WideStr()), c.folder);
        EXPECT_EQ(std::u16string(ExtractFileName(c.path).WideStr()), c.name);
        EXPECT_EQ(std::u16string(ExtractLastFolder(c.path).WideStr()), c.lastFolder);
    }
    // Reads leading digits and stops at the first other character; no digits give 0, which looks
    // the same as a real zero.
    EXPECT_EQ(ParseInt(u"42abc"), 42);
    EXPECT_EQ(ParseInt(u"x"), 0);
}
