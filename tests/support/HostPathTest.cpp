#include <gtest/gtest.h>

#include <string>

#include "engine/support/files/HostPath.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/WideText.h"

namespace {

TEST(HostPath, SplitPathAtLastSeparator)
{
    const struct {
        const char16_t* path;
        const char16_t* folder;
        const char16_t* name;
    } cases[] = {
        {u"C:\\dir\\file.iso", u"C:\\dir\\", u"file.iso"},
        {u"/home/u/disc.iso", u"/home/u/", u"disc.iso"},
        {u"/tmp\\x", u"/tmp\\", u"x"},
        {u"name", u"", u"name"},
        {u"/dir/", u"/dir/", u""},
        {u"", u"", u""},
    };
    for (const auto& c : cases) {
        KString folder(u"junk");
        KString name(u"junk");
        SplitPath(KString(c.path), folder, name);
        EXPECT_EQ(std::u16string(c.folder), U(folder));
        EXPECT_EQ(std::u16string(c.name), U(name));
    }
    // The path may be one of the outputs.
    KString path(u"/a/b");
    KString name;
    SplitPath(path, path, name);
    EXPECT_EQ(u"/a/", U(path));
    EXPECT_EQ(u"b", U(name));
}

TEST(HostPath, CheckPath)
{
    TempDir dir;
    const std::string folder = dir.Path().string();
    const std::string file = dir.Write("f.bin", "x");

    EXPECT_FALSE(CheckPath(KString(), false));
    // Host names may hold what names on a disc may not.
    const std::string odd = dir.Write("with \"quotes\" *?<>|.wav", "x");
    EXPECT_TRUE(CheckPath(KString(odd.c_str()), true));
    EXPECT_TRUE(CheckPath(KString(u"/tmp/a?b"), false));
    EXPECT_TRUE(CheckPath(KString(u"/no/such/place"), false));
    EXPECT_FALSE(CheckPath(KString(u"/no/such/place"), true));
    EXPECT_TRUE(CheckPath(KString(file.c_str()), true));
    EXPECT_TRUE(CheckPath(KString(folder.c_str()), true));
    // A trailing separator is dropped; the root keeps its own.
    EXPECT_TRUE(CheckPath(KString((folder + "/").c_str()), true));
    EXPECT_TRUE(CheckPath(KString((folder + "\\").c_str()), true));
    EXPECT_FALSE(CheckPath(KString((file + "/x").c_str()), true));
    EXPECT_TRUE(CheckPath(KString(u"/"), true));
}

TEST(HostPath, FileNamesAndSeparators)
{
    const struct {
        const char16_t* name;
        bool noSeparators;
        bool valid;
    } cases[] = {
        {u"disc.iso", true, true}, {u"a\\b", false, true}, {u"a\\b", true, false},
        {u"a/b", true, false},     {u"c:", true, false},   {u"c:", false, true},
        {u"what?", false, false},  {u"x>y", true, false},  {u"", true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.valid, IsValidFileName(KString(c.name), c.noSeparators)) << KString(c.name).Utf8Str();

    const struct {
        const char16_t* in;
        const char16_t* out;
    } appends[] = {
        {u"", u""},
        {u"\\dir", u"\\dir\\"},
        {u"\\dir\\", u"\\dir\\"},
        {u"/home/u", u"/home/u/"},
        {u"/home/u/", u"/home/u/"},
        {u"C:", u"C:\\"},
    };
    for (const auto& c : appends) {
        KString s(c.in);
        AppendBackslash(s);
        EXPECT_EQ(std::u16string(c.out), U(s));
    }
}

} // namespace
