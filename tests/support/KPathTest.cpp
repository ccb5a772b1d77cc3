/*
 * Checks how backslash-separated paths are normalised, taken apart from the front or the end, and
 * judged as project paths. Tables of cases feed most tests, and results go through U so that they
 * compare with standard UTF-16 strings. Construction does the normalising, so the other operations
 * start from text without a trailing backslash.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/support/text/KPath.h"
#include "tests/testkit/WideText.h"

namespace {

TEST(KPath, NormalisesOnConstruction)
{
    // A leading double backslash loses one of the pair and a trailing one is dropped, so a lone
    // backslash becomes the empty path.
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"\\\\server\\share\\", u"\\server\\share"},
        {u"\\", u""},
        {u"\\a\\b", u"\\a\\b"},
        {u"\\a\\b\\", u"\\a\\b"},
        {u"a", u"a"},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::u16string(c.out), U(KPath(c.in))) << "from " << KString(c.in).Utf8Str();
    EXPECT_EQ(u"\\x", U(KPath("\\x\\")));
    EXPECT_EQ(u"\\x", U(KPath(KString(u"\\x\\"))));
}

TEST(KPath, FirstComponent)
{
    const struct {
        const char16_t* path;
        const char16_t* first;
        const char16_t* rest;
    } cases[] = {
        {u"\\a\\b", u"a", u"\\b"},
        {u"a\\b", u"a", u"\\b"},
        {u"\\a", u"a", u""},
        {u"a", u"a", u""},
        {u"\\ab\\cd\\ef", u"ab", u"\\cd\\ef"},
        {u"", u"", u""},
    };
    // The leading backslash is optional and is left out of the component, while the remainder
    // keeps its own, ready for the next removal.
    for (const auto& c : cases) {
        KPath p(c.path);
        EXPECT_EQ(std::u16string(c.first), U(p.GetFirstComponent()));
        p.RemoveFirstComponent();
        EXPECT_EQ(std::u16string(c.rest), U(p));
    }
}

TEST(KPath, ProjectPathRules)
{
    // An empty path passes; any other must start with a backslash, with no empty component and
    // none of the characters tried here.
    const struct {
        const char16_t* path;
        bool valid;
    } cases[] = {
        {u"\\a\\b", true}, {u"", true},      {u"a\\b", false},    {u"\\a\\\\b", false}, {u"\\c:", false},
        {u"\\a?", false},  {u"\\a*", false}, {u"\\\"q\"", false}, {u"\\x<y>", false},   {u"\\p|q", false},
    };
    for (const auto& c : cases) {
        KPath p;
        // Assigning through KString keeps the text as given (a leading
        // double backslash would otherwise be normalised away).
        static_cast<KString&>(p) = c.path;
        EXPECT_EQ(c.valid, p.IsValidProjectPath()) << KString(c.path).Utf8Str();
    }
}

TEST(KPath, Split)
{
    KString folder;
    KString name;
    KPath(u"\\dir\\sub\\file.txt").Split(&folder, &name);
    EXPECT_EQ(u"\\dir\\sub", U(folder));
    EXPECT_EQ(u"file.txt", U(name));
    // With nothing before the last backslash the folder must be overwritten with empty text, not
    // keep the earlier result.
    KPath(u"\\top").Split(&folder, &name);
    EXPECT_EQ(u"", U(folder));
    EXPECT_EQ(u"top", U(name));
    // Either output may be null when the caller wants just the other half.
    KPath(u"plain").Split(nullptr, &name);
    EXPECT_EQ(u"plain", U(name));
    KPath(u"\\a\\b").Split(&folder, nullptr);
    EXPECT_EQ(u"\\a", U(folder));
}

} // namespace
