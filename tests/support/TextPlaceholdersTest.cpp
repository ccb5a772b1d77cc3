/*
 * Tests filling message texts whose printf-like placeholders are replaced by ready-made strings.
 * The table runs each text through FillPlaceholders and then asks HasPlaceholder whether anything
 * is left to fill. Flags, width, precision and type of a placeholder have no effect on the
 * inserted value.
 */
#include "engine/support/text/TextPlaceholders.h"

#include <gtest/gtest.h>

#include "engine/support/errors/EngineErrors.h"
#include "tests/testkit/WideText.h"

TEST(TextPlaceholdersTest, FillsEachPlaceholderInOrderAndNeverFormats)
{
    struct Case {
        const char16_t* text;
        std::vector<KString> values;
        const char16_t* filled;
    } const cases[] = {
        {u"Could not open file \"%ls\" (x)", {u"/a b/c.txt"}, u"Could not open file \"/a b/c.txt\" (x)"},
        {u"Starting write process on %ls at %ls",
         {u"DVD+R", u"11080KB/s"},
         u"Starting write process on DVD+R at 11080KB/s"},
        {u"Starting erase process on %ls at %fX", {u"CD-RW", u"4.0"}, u"Starting erase process on CD-RW at 4.0X"},
        {u"Not more than %d directories are allowed.", {u"65535"}, u"Not more than 65535 directories are allowed."},
        {u"width %-08.3lld and %5s", {u"1", u"2"}, u"width 1 and 2"},
        // A translated text may hold fewer or more placeholders than the
        // sender has values: the missing ones become empty.
        {u"%ls and %ls", {u"one"}, u"one and "},
        {u"no placeholder", {u"unused"}, u"no placeholder"},
        {u"100%% done, 50% left %", {}, u"100% done, 50% left %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KString(c.text).Utf8Str());
        const KString filled = FillPlaceholders(c.text, c.values);
        EXPECT_EQ(U(filled), std::u16string(c.filled));
        // Results such as "100% done" and "50% left" must not count: printf would read the blank
        // as a flag, but here it ends the match.
        EXPECT_FALSE(HasPlaceholder(filled));
    }
    // A value is never read as a format.
    EXPECT_EQ(U(FillPlaceholders(u"file \"%ls\" at %ls", {u"%n%s%ls", u"x"})), u"file \"%n%s%ls\" at x");
}

TEST(TextPlaceholdersTest, FindsThePlaceholdersOfTheBuiltInTexts)
{
    EXPECT_TRUE(HasPlaceholder(u"at %fX"));
    EXPECT_TRUE(HasPlaceholder(u"%d"));
    EXPECT_FALSE(HasPlaceholder(u"100%% sure"));
    EXPECT_FALSE(HasPlaceholder(u"50% left"));
    int withPlaceholders = 0;
    // Codes without a built-in text return null and are skipped. The exact total means that adding
    // or removing a text with placeholders below code 1000 requires changing the number here.
    for (int code = 0; code < 1000; ++code) {
        if (const char16_t* text = BuiltInErrorText(code))
            withPlaceholders += HasPlaceholder(text) ? 1 : 0;
    }
    EXPECT_EQ(withPlaceholders, 20);
}
