// The language-file lookup: INI rules, code pages (files made by iconv),
// and the re-read on every call.
#include <gtest/gtest.h>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tools/framework/IniDocument.h"
#include "tools/framework/TextDecoding.h"
#include "tools/framework/TextLookup.h"

using namespace Quorvex;

namespace {

// Russian "Erase disc" and "Disc type" in UTF-8.
const std::string kErase = "\xD0\xA1\xD1\x82\xD0\xB5\xD1\x80\xD0\xB5\xD1\x82\xD1\x8C";
// Three letters in six bytes; kErase has seven letters in fourteen. The tests below count on these
// lengths.
const std::string kDiscType = "\xD0\xA2\xD0\xB8\xD0\xBF";

} // namespace

TEST(IniDocumentTest, LooksUpAsTheLanguageFilesExpect)
{
    // One text gathers the awkward cases: a byte-order mark, a comment with an equals sign, a key
    // before any section, blanks around names and values, a repeated key and a repeated section.
    const IniDocument ini = IniDocument::Parse("\xEF\xBB\xBF"
                                               "; comment = not a key\r\n"
                                               "orphan=before any section\r\n"
                                               "[v3.0]\r\n"
                                               "Erase=Erase disc\r\n"
                                               "  Formula = a=b=c  \r\n"
                                               "Empty=\r\n"
                                               "erase=second wins nothing\r\n"
                                               "no equals sign\r\n"
                                               "[ Strings ]\r\n"
                                               "Erase=Erasing disc, please wait...\r\n"
                                               "[V3.0]\r\n"
                                               "Later=from a second section of the same name\r\n");
    // An expected empty text means the key exists without a value, while nullopt means it is not
    // found. "Formula" is cut at its first equals sign only, giving "a=b=c". The first of two
    // equal keys wins, and [V3.0] adds its keys to the earlier [v3.0].
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> expected;
    } cases[] = {
        {"v3.0", "Erase", "Erase disc"},
        {"V3.0", "ERASE", "Erase disc"},
        {"v3.0", "Formula", "a=b=c"},
        {"v3.0", "Empty", ""},
        {"Strings", "Erase", "Erasing disc, please wait..."},
        {"v3.0", "Later", "from a second section of the same name"},
        {"v4.0", "Erase", std::nullopt},
        {"v3.0", "; comment", std::nullopt},
        {"", "orphan", std::nullopt},
        {"v3.0", "no equals sign", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.Value(c.section, c.key), c.expected) << c.section << " / " << c.key;
}

TEST(IniDocumentTest, EditsKeepEverythingElse)
{
    const std::string original = "; written by hand\r\n"
                                 "[Korvane]\r\n"
                                 "AutoClose=1\r\n"
                                 "\r\n"
                                 "; the data tools\r\n"
                                 "[DataCD]\r\n"
                                 "Height=600\r\n";
    IniDocument ini = IniDocument::Parse(original);
    // Found whatever the case, and the file keeps its own spelling: the line becomes AutoClose=0,
    // not AUTOCLOSE=0.
    ASSERT_TRUE(ini.SetValue("korvane", "AUTOCLOSE", "0"));
    // A new key goes directly below the last key of its section, ahead of the blank line and the
    // comment that belong to the next one.
    ASSERT_TRUE(ini.SetValue("Korvane", "Sleep", "1"));
    // An unknown section is added at the end after a blank line, with the CR LF the rest of the
    // text uses.
    ASSERT_TRUE(ini.SetValue("Image", "Width", "800"));
    EXPECT_EQ(ini.Text(), "; written by hand\r\n"
                          "[Korvane]\r\n"
                          "AutoClose=0\r\n"
                          "Sleep=1\r\n"
                          "\r\n"
                          "; the data tools\r\n"
                          "[DataCD]\r\n"
                          "Height=600\r\n"
                          "\r\n"
                          "[Image]\r\n"
                          "Width=800\r\n");

    // What the format cannot carry is refused and changes nothing.
    for (auto [section, key, value] : {std::tuple{"Korvane", "Key", "two\nlines"},
                                       {"Korvane", "a=b", "1"},
                                       {"Korvane", "[x", "1"},
                                       {"Korvane", ";x", "1"},
                                       {"a]b", "Key", "1"},
                                       {"Korvane", "", "1"}})
        EXPECT_FALSE(ini.SetValue(section, key, value)) << key;
    // The refused value with a line break has left no key behind, not even its first line.
    EXPECT_EQ(ini.Value("Korvane", "Key"), std::nullopt);
}

TEST(IniDocumentTest, EveryLineEndStyleSurvivesReadingAndSaving)
{
    // Each text holds [S] with k=v; saving it unchanged gives it back byte
    // for byte, and changing k touches that value alone.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"LF", "[S]\nk=v\n"},
        {"CR LF", "[S]\r\nk=v\r\n"},
        {"CR CR LF", "; saved twice\r\r\n[S]\r\r\nk=v\r\r\n"},
        {"mixed", "[S]\r\nk=v\n\r\r\n; end\r\r\n"},
        {"no final line end", "[S]\r\nk=v"},
        {"byte-order mark", "\xEF\xBB\xBF[S]\nk=v\n"},
        {"carriage return inside a line", "; a\rb\n[S]\nk=v\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IniDocument ini = IniDocument::Parse(c.text);
        EXPECT_EQ(ini.Text(), c.text);
        // The carriage returns before the line feed belong to the line end, so the value is "v"
        // even after CR CR LF.
        EXPECT_EQ(ini.Value("S", "k"), "v");
        ASSERT_TRUE(ini.SetValue("S", "k", "w"));
        std::string changed = c.text;
        // "k=v" occurs once in each text and its replacement is as long, so exactly one byte may
        // differ.
        changed.replace(changed.find("k=v"), 3, "k=w");
        EXPECT_EQ(ini.Text(), changed);
        // A second round of reading and saving must not add or drop line ends, or the file would
        // change with every save.
        EXPECT_EQ(IniDocument::Parse(ini.Text()).Text(), changed);
    }

    // Added lines take the first line's end; a text without a final line
    // end stays so when a key is added at its end.
    IniDocument twice = IniDocument::Parse("[S]\r\r\nk=v");
    // The old last line had no end, so it gains CR CR LF now that another line follows, and the
    // new key takes over the open end.
    ASSERT_TRUE(twice.SetValue("S", "n", "1"));
    EXPECT_EQ(twice.Text(), "[S]\r\r\nk=v\r\r\nn=1");
    // A new section first closes the open last line, then adds a blank line, its heading and its
    // key. Unlike a key added at the end, it finishes with a line end.
    ASSERT_TRUE(twice.SetValue("T", "m", "2"));
    EXPECT_EQ(twice.Text(), "[S]\r\r\nk=v\r\r\nn=1\r\r\n\r\r\n[T]\r\r\nm=2\r\r\n");
}

TEST(TextDecodingTest, ByteOrderMarksCodePagesAndBadBytes)
{
    // Two bytes of mark and three letters of two bytes each make eight.
    const std::string utf16le("\xFF\xFE\x22\x04\x38\x04\x3F\x04", 8);
    const std::string utf16be("\xFE\xFF\x04\x22\x04\x38\x04\x3F", 8);
    // Code page 0 names no encoding, so the mark alone decides here.
    EXPECT_EQ(DecodeToUtf8(utf16le, 0), kDiscType);
    EXPECT_EQ(DecodeToUtf8(utf16be, 1251), kDiscType) << "a byte-order mark wins over the code page";
    // In code page 1251 each of these letters is one byte, so three bytes become six.
    EXPECT_EQ(DecodeToUtf8("\xD2\xE8\xEF", 1251), kDiscType);
    EXPECT_EQ(DecodeToUtf8("caf\xE9", 1252), "caf\xC3\xA9");
    // The byte FF cannot occur in UTF-8 and turns into the replacement character U+FFFD, which is
    // EF BF BD.
    EXPECT_EQ(DecodeToUtf8("ok\xFF", 0), "ok\xEF\xBF\xBD") << "stray bytes are replaced, not dropped";
    // Code page 932 reads both bytes as one character, which takes three bytes in UTF-8. Below, 81
    // opens such a pair but the text ends, so it is replaced as well.
    EXPECT_EQ(DecodeToUtf8("\x82\xA0", 932), "\xE3\x81\x82");
    EXPECT_EQ(DecodeToUtf8("a\x81", 932), "a\xEF\xBF\xBD") << "a cut-off double-byte character";
    EXPECT_EQ(DecodeToUtf8("plain", 99999), "plain") << "an unknown code page reads as UTF-8";
}

// Each test gets a new object and with it an empty folder, so the language files of one test
// cannot be picked up by another.
class TextLookupTest : public ::testing::Test {
protected:
    // A language file made by iconv from a UTF-8 text, as translators make them.
    std::string WriteInCodePage(const std::string& name, const std::string& utf8, const std::string& charset)
    {
        // The source ends in .utf8 so that it cannot count as a language file, and it is removed
        // once converted. The shell redirection empties an existing target, so a second call with
        // the same name replaces the file.
        const std::string source = m_dir.Write(name + ".utf8", utf8);
        std::string target = m_dir.File(name);
        const CommandResult converted =
            RunCommand("iconv -f UTF-8 -t " + charset + " " + ShellQuote(source) + " > " + ShellQuote(target));
        // EXPECT and not ASSERT, because ASSERT returns without a value and works in void
        // functions only.
        EXPECT_EQ(converted.exitCode, 0);
        std::remove(source.c_str());
        return target;
    }

    TempDir m_dir;
};

TEST_F(TextLookupTest, WithoutALanguageFileEveryTextIsItsDefault)
{
    TextLookup texts;
    texts.GetTranslation(m_dir.Path().string());
    EXPECT_EQ(texts.LangFile(), "");
    EXPECT_EQ(texts.CodePage(), 0);
    EXPECT_EQ(texts.Translate("v3.0", "Erase", "Erase disc"), "Erase disc");
}

TEST_F(TextLookupTest, CodePage1251FileDecodesAndWithoutTheKeyReadsAsUtf8)
{
    REQUIRE_TOOLS("iconv");
    // The Codepage line is plain ASCII and thus has the same bytes in CP1251 and UTF-8, so it is
    // readable before the code page is known.
    WriteInCodePage("russian.lng",
                    "[Language]\nCodepage=1251\n[v3.0]\nErase=" + kErase + "\n[Captions]\nDiscType=" + kDiscType + "\n",
                    "CP1251");
    TextLookup texts;
    texts.GetTranslation(m_dir.Path().string());
    EXPECT_EQ(texts.LangFile(), m_dir.File("russian.lng"));
    EXPECT_EQ(texts.CodePage(), 1251);
    EXPECT_EQ(texts.Translate("v3.0", "Erase", "Erase disc"), kErase);
    // Section and key are found whatever their case, here too.
    EXPECT_EQ(texts.Translate("CAPTIONS", "disctype", "Disc type"), kDiscType);
    EXPECT_EQ(texts.Translate("v4.0", "Erase", "Erase disc"), "Erase disc") << "a key of another section";

    // The same bytes without the Codepage key are read as this system's own text.
    WriteInCodePage("russian.lng", "[v3.0]\nErase=" + kErase + "\n", "CP1251");
    // Called again because the file has changed its code page; the number is checked right after.
    texts.GetTranslation(m_dir.Path().string());
    EXPECT_EQ(texts.CodePage(), 0);
    std::string replaced;
    // The seven letters are seven bytes in CP1251. None of them forms valid UTF-8 with its
    // neighbour, so each one becomes a replacement character of its own.
    for (int i = 0; i < 7; ++i)
        replaced += "\xEF\xBF\xBD";
    EXPECT_EQ(texts.Translate("v3.0", "Erase", "Erase disc"), replaced);
}

TEST_F(TextLookupTest, FirstFileByNameIsReadAnewOnEveryCall)
{
    m_dir.Write("b.lng", "[Buttons]\nOK=from b\n");
    m_dir.Write("a.LNG", "[Language]\nCodepage=cyrillic\n[Buttons]\nOK=from a\n");
    // A folder whose name sorts first and has the right ending must be passed over. The upper-case
    // ending of a.LNG still counts, and a.LNG comes before b.lng.
    std::filesystem::create_directory(m_dir.File("0.lng"));
    TextLookup texts;
    texts.GetTranslation(m_dir.Path().string());
    EXPECT_EQ(texts.LangFile(), m_dir.File("a.LNG"));
    EXPECT_EQ(texts.CodePage(), 0) << "a code page that is not a number counts as 0";
    EXPECT_EQ(texts.Translate("Buttons", "OK", "OK"), "from a");

    // No new GetTranslation here: Translate itself must see the edit.
    m_dir.Write("a.LNG", "[Buttons]\nOK=edited\n");
    EXPECT_EQ(texts.Translate("Buttons", "OK", "OK"), "edited");
    // The chosen name stays fixed. With a.LNG gone the lookup does not move on to b.lng, which
    // would give "from b", but returns the default.
    std::remove(m_dir.File("a.LNG").c_str());
    EXPECT_EQ(texts.Translate("Buttons", "OK", "OK"), "OK") << "a file gone since start-up reads as empty";
}
