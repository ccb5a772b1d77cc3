// The compilation document: its file form byte for byte, loading back what
// was saved (escapes, non-ASCII, byte-order marks), bad files refused
// without losing the held document, lookups, totals and the path list.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/ZoneGuard.h"
#include "tools/framework/compilation/CompilationDocument.h"
#include "tools/framework/compilation/DateText.h"
#include "tools/framework/QuorvexHelpers.h"

using namespace Quorvex;

namespace {

// \docs (with a.txt and an imported \docs\old), top.bin, \empty.
void FillSample(CompilationDocument& document)
{
    // The name carries an ampersand, quotes and angle brackets, so a test that writes the sample
    // out also exercises escaping in the root.
    CompilationElement& root = document.Root();
    root.SetAttribute("name", "Disc & \"Co\" <1>");
    // Append hands back the element it has just taken in, so docs is the folder inside the tree
    // and can be filled after it was added.
    CompilationElement& docs = root.Append(NewFolderElement("docs", "12/01/2026 10:20:30", false));
    docs.Append(NewFileElement("a.txt", "12/01/2026", true, 1500, "/home/u/a.txt"));
    auto old = NewFileElement("old", "01/01/2020", false, 7000, "\\docs\\old");
    // The value "m" marks an entry as imported. It is set before the move below, after which old
    // no longer owns an element.
    old->SetAttribute("parameter", "m");
    docs.Append(std::move(old));
    root.Append(NewFileElement("top.bin", "", false, 3, "/home/u/top.bin"));
    root.Append(NewFolderElement("empty", "", false));
}

} // namespace

TEST(CompilationDocument, NewCompilationIsTheRootAloneInTheEmptyElementForm)
{
    CompilationDocument document;
    // With no children the root closes itself instead of getting an end tag, and a new document
    // already has the name "MyISO".
    EXPECT_EQ(document.ToXml(), "<compilation name=\"MyISO\"/>");
    document.Root().SetAttribute("name", "1200_17122026");
    EXPECT_EQ(document.ToXml(), "<compilation name=\"1200_17122026\"/>");
}

TEST(CompilationDocument, FileIsOneLineWithAttributesInTheirOrderAndFiveEntities)
{
    CompilationDocument document;
    FillSample(document);
    // The folder docs is written with size 0 although its files hold 1500 and 7000 bytes: a
    // folder's total is counted from the tree, not stored. The imported entry is written like the
    // others and differs just in its parameter, "m".
    EXPECT_EQ(document.ToXml(),
              "<compilation name=\"Disc &amp; &quot;Co&quot; &lt;1&gt;\">"
              "<dir name=\"docs\" date=\"12/01/2026 10:20:30\" parameter=\"\" priority=\"0\" hidden=\"0\" size=\"0\">"
              "<file name=\"a.txt\" date=\"12/01/2026\" parameter=\"\" priority=\"0\" hidden=\"1\" size=\"1500\" "
              "source=\"/home/u/a.txt\"/>"
              "<file name=\"old\" date=\"01/01/2020\" parameter=\"m\" priority=\"0\" hidden=\"0\" size=\"7000\" "
              "source=\"\\docs\\old\"/></dir>"
              "<file name=\"top.bin\" date=\"\" parameter=\"\" priority=\"0\" hidden=\"0\" size=\"3\" "
              "source=\"/home/u/top.bin\"/>"
              "<dir name=\"empty\" date=\"\" parameter=\"\" priority=\"0\" hidden=\"0\" size=\"0\"/></compilation>");
}

TEST(CompilationDocument, SavedFileLoadsBackEqualWithAwkwardNames)
{
    TempDir dir;
    CompilationDocument document;
    FillSample(document);
    // Holds two-byte and three-byte UTF-8 characters as well as a tab and a line break. An XML
    // reader turns a raw tab or line break inside an attribute into a space, so both must be
    // written as character references to come back unchanged.
    const std::string awkward = "it's <a> & \"b\" \xC3\xA9t\xC3\xA9 \xD0\x96 \xE6\x97\xA5\xE6\x9C\xAC\ttab\nline";
    // Child(0).Child(0) is a.txt and Child(1) is top.bin, so the awkward text goes through a name
    // at depth two and a source at depth one.
    document.Root().Child(0).Child(0).SetAttribute("name", awkward);
    document.Root().Child(1).SetAttribute("source", "/tmp/" + awkward);
    std::string error;
    const std::string path = dir.File("saved.vxcl");
    ASSERT_TRUE(document.SaveToFile(path, error)) << error;
    const std::string bytes = TempDir::Read(path);
    EXPECT_EQ(bytes, document.ToXml());
    // The name does contain a line break, so finding none in the bytes shows that it was escaped
    // and that the file stays on one line.
    EXPECT_EQ(bytes.find('\n'), std::string::npos);
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");

    CompilationDocument loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path, error)) << error;
    EXPECT_EQ(loaded.ToXml(), bytes);
    // Equal XML alone would not prove this: a writer that turned the tab into a space would give
    // the same bytes both times. The value itself has to be compared.
    EXPECT_EQ(loaded.Root().Child(0).Child(0).Attribute("name"), awkward);
}

TEST(CompilationDocument, OutsideToolsReadTheSavedFile)
{
    REQUIRE_TOOLS("xmllint", "xmlstarlet");
    TempDir dir;
    CompilationDocument document;
    FillSample(document);
    document.Root().Child(0).Child(0).SetAttribute("name", "\xC3\xA9t\xC3\xA9 & 'q'");
    std::string error;
    const std::string path = dir.File("check.vxcl");
    ASSERT_TRUE(document.SaveToFile(path, error)) << error;
    // The error stream is merged into the output so that xmllint's complaint appears in the
    // failure message.
    const CommandResult lint = RunCommand("xmllint --noout " + ShellQuote(path) + " 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    // od -c prints the byte EF, the first of a UTF-8 byte-order mark, as octal 357. -An drops the
    // offset column, so the digits can come from file content alone.
    EXPECT_EQ(RunCommand("head -c3 " + ShellQuote(path) + " | od -An -c").output.find("357"), std::string::npos);
    // Every attribute of the first file by name.
    const char* names[] = {"name", "date", "parameter", "priority", "hidden", "size", "source"};
    std::string read;
    // -T asks for plain text, which gives the ampersand back unescaped, and -n ends each value
    // with a line break. The empty parameter therefore shows up as a blank line in the expected
    // text.
    for (const char* name : names)
        read += RunCommand(std::string("xmlstarlet sel -T -t -v '/compilation/dir[1]/file[1]/@") + name + "' -n " +
                           ShellQuote(path))
                    .output;
    EXPECT_EQ(read, "\xC3\xA9t\xC3\xA9 & 'q'\n12/01/2026\n\n0\n1\n1500\n/home/u/a.txt\n");
    EXPECT_EQ(RunCommand("xmlstarlet sel -t -v 'count(//file)' " + ShellQuote(path)).output, "3");
}

TEST(CompilationDocument, ByteOrderMarksAndDeclaredEncodingsLoad)
{
    const std::string plain = "<compilation name=\"\xC3\xA9\"><file name=\"x\" size=\"5\"/></compilation>";
    // Builds the same document in UTF-16 with a leading byte-order mark. For é, 00E9,
    // little-endian gives the bytes E9 00 and big-endian 00 E9.
    auto utf16 = [&](bool little) {
        std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
        const std::u16string wide = u"<compilation name=\"\u00E9\"><file name=\"x\" size=\"5\"/></compilation>";
        for (char16_t c : wide) {
            const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
            // The braces make a two-character string, so the zero half of an ASCII character is
            // kept as a byte and does not end the text.
            out += little ? std::string{low, high} : std::string{high, low};
        }
        return out;
    };
    // In the last case é is the single byte E9, which is not valid UTF-8 by itself. Loading it
    // depends on the declared encoding being honoured.
    const std::string cases[] = {
        plain,
        "\xEF\xBB\xBF" + plain,
        utf16(true),
        utf16(false),
        std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><compilation name=\"\xE9\"><file name=\"x\" "
                    "size=\"5\"/></compilation>"),
    };
    for (const std::string& bytes : cases) {
        CompilationDocument document;
        std::string error;
        ASSERT_TRUE(document.LoadFromBytes(bytes, error)) << error;
        // Whatever the encoding of the input, attribute values are held as UTF-8.
        EXPECT_EQ(document.Root().Attribute("name"), "\xC3\xA9");
        EXPECT_EQ(document.Root().Child(0).Size(), 5);
    }
}

TEST(CompilationDocument, AnyRootElementNameLoads)
{
    CompilationDocument document;
    std::string error;
    ASSERT_TRUE(document.LoadFromBytes("<list name=\"Label\"><dir name=\"d\"/></list>", error)) << error;
    // The tag is kept as read and is not replaced by "compilation".
    EXPECT_EQ(document.Root().Tag(), "list");
    EXPECT_EQ(document.Root().Attribute("name"), "Label");
}

TEST(CompilationDocument, BadFilesAreRefusedAndTheHeldDocumentStays)
{
    std::string nested;
    // Opens one level more than kMaxCompilationDepth and closes none of them.
    for (int i = 0; i < kMaxCompilationDepth + 1; ++i)
        nested += "<dir>";
    // In order: no input, plain text, an unclosed root, a mismatched end tag, an undefined entity,
    // a second root, a repeated attribute, a UTF-16 mark followed by half a character, and the
    // deep nesting.
    const std::string cases[] = {
        "",
        "not xml at all",
        "<compilation name=\"a\">",
        "<compilation name=\"a\"><dir></compilation>",
        "<compilation name=\"a &bogus;\"/>",
        "<compilation name=\"a\"/><second/>",
        "<compilation name=\"a\" name=\"b\"/>",
        "\xFF\xFE<",
        nested,
    };
    for (const std::string& bytes : cases) {
        CompilationDocument document;
        FillSample(document);
        // Each case gets its own filled document and a snapshot of it. A loader that changed the
        // held tree while still parsing would differ from the snapshot after the refusal.
        const std::string before = document.ToXml();
        std::string error;
        EXPECT_FALSE(document.LoadFromBytes(bytes, error)) << bytes.substr(0, 60);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(document.ToXml(), before);
    }
    CompilationDocument document;
    std::string error;
    EXPECT_FALSE(document.LoadFromFile("/nonexistent/x.vxcl", error));
    EXPECT_NE(error.find("/nonexistent/x.vxcl"), std::string::npos);
    TempDir dir;
    // An ordinary file stands where a folder is needed, so the path cannot be created whatever
    // rights the test runs with.
    const std::string underAFile = dir.Write("file", "x") + "/x.vxcl";
    EXPECT_FALSE(document.SaveToFile(underAFile, error));
    EXPECT_NE(error.find(underAFile), std::string::npos);
}

// A size near 2^63 would overflow once the division adds a file system's
// cost per entry; such a file is refused by name before anything uses it.
TEST(CompilationDocument, SizesOutOfRangeAreRefusedByName)
{
    // Puts the size on a file inside folder d, so that the error can be checked for the full path
    // and not just the name.
    const auto file = [](const std::string& size) {
        return "<compilation name=\"a\"><dir name=\"d\" size=\"0\"><file name=\"big\" size=\"" + size +
               "\"/></dir></compilation>";
    };
    const std::string limit = std::to_string(kMaxCompilationBytes);
    // The first value is the largest signed 64-bit number, which parses but exceeds the limit; the
    // next one no longer fits the type. A sign, trailing letters and an empty value get the same
    // "out of range" answer.
    const std::string refused[] = {
        file("9223372036854775807"),
        file("9223372036854775808"),
        file("-1"),
        file("12x"),
        file(""),
        file(std::to_string(kMaxCompilationBytes + 1)),
        // Each in range, together past it.
        "<compilation><file name=\"a\" size=\"" + limit + "\"/><file name=\"b\" size=\"1\"/></compilation>",
    };
    for (const std::string& bytes : refused) {
        CompilationDocument document;
        std::string error;
        EXPECT_FALSE(document.LoadFromBytes(bytes, error)) << bytes;
        EXPECT_NE(error.find("out of range"), std::string::npos) << error;
    }
    CompilationDocument document;
    std::string error;
    EXPECT_FALSE(document.LoadFromBytes(file("-1"), error));
    EXPECT_NE(error.find("\"\\d\\big\""), std::string::npos) << error;
    // The limit is inclusive: kMaxCompilationBytes loads and one byte more is refused above.
    EXPECT_TRUE(document.LoadFromBytes(file(limit), error)) << error;
    EXPECT_EQ(CountCompilation(document.Root()).size, kMaxCompilationBytes);
    // A folder without a size attribute is accepted, unlike the file above whose size is present
    // but empty.
    EXPECT_TRUE(document.LoadFromBytes("<compilation><dir name=\"d\"/></compilation>", error)) << error;
}

TEST(CompilationDocument, TotalsCountImportedEntriesOnlyAmongFilesAndFolders)
{
    CompilationDocument document;
    FillSample(document);
    const CompilationTotals totals = CountCompilation(document.Root());
    // 1500 for a.txt plus 3 for top.bin. The imported entry adds nothing to the size but is one of
    // the three files. The root is not among the two folders.
    EXPECT_EQ(totals.size, 1503);
    EXPECT_EQ(totals.files, 3);
    EXPECT_EQ(totals.folders, 2);
    const CompilationTotals docs = SumFolder(document.Root().Child(0));
    EXPECT_EQ(docs.size, 1500);
    EXPECT_EQ(docs.files, 2);
    // SumFolder counts the folder it is given: docs has no subfolder, yet the result is 1.
    EXPECT_EQ(docs.folders, 1);
}

TEST(CompilationDocument, PathsAndLookups)
{
    CompilationDocument document;
    FillSample(document);
    CompilationElement& root = document.Root();
    CompilationElement& docs = root.Child(0);
    CompilationElement& sub = docs.Append(NewFolderElement("Sub", "", false));
    EXPECT_EQ(NodePath(root), "");
    EXPECT_EQ(NodePath(docs), "\\docs");
    EXPECT_EQ(NodePath(sub), "\\docs\\Sub");
    // GetNode ignores letter case, while FindGlobalNode below compares a whole path exactly.
    EXPECT_EQ(GetNode("DOCS", root), &docs);
    EXPECT_EQ(GetNode("A.TXT", docs), &docs.Child(0));
    EXPECT_EQ(GetNode("missing", root), nullptr);
    EXPECT_EQ(FindGlobalNode(root, "\\docs\\Sub"), &sub);
    EXPECT_EQ(FindGlobalNode(root, "\\docs\\sub"), nullptr); // exact match only
    EXPECT_EQ(FindGlobalNode(root, "\\top.bin"), nullptr);   // folders only
    EXPECT_EQ(ParentPath("\\docs\\Sub"), "\\docs");
    // The parent of a top folder is a single backslash, although NodePath gives an empty text for
    // the root.
    EXPECT_EQ(ParentPath("\\docs"), "\\");
    EXPECT_EQ(LastPathPart("\\docs\\Sub"), "Sub");

    // Remove passes ownership to the caller. Holding it in taken keeps sub alive, so the second
    // Remove can be given a valid element that is no longer a child and answers null.
    std::unique_ptr<CompilationElement> taken = docs.Remove(sub);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->Parent(), nullptr);
    EXPECT_EQ(docs.Remove(sub), nullptr);
}

TEST(CompilationDocument, TempListGivesEveryLineThenGoes)
{
    TempDir dir;
    const std::string folder = dir.Path().string() + "/";
    EXPECT_TRUE(LoadTempList(folder).empty());
    // Mixes all three line endings, a blank line and a last line without an ending. CR LF counts
    // as one break, so just one empty entry results, and the byte-order mark does not stick to the
    // first path.
    dir.Write("templist.tmp", "\xEF\xBB\xBF/a b\r\n\r\n/c\n/d\r/\xC3\xA9");
    EXPECT_EQ(LoadTempList(folder), (std::vector<std::string>{"/a b", "", "/c", "/d", "/\xC3\xA9"}));
    EXPECT_FALSE(std::filesystem::exists(folder + "templist.tmp"));
    // The explicit length of 6 is needed because the UTF-16 text contains zero bytes; without it
    // the string would end after the slash.
    dir.Write("templist.tmp", std::string("\xFF\xFE/\0x\0", 6));
    EXPECT_EQ(LoadTempList(folder), (std::vector<std::string>{"/x"}));
}

TEST(CompilationDates, TextReadsBackToTheSecondAndMidnightHasNoTime)
{
    const TDateTime cases[] = {Encode(2026, 12, 17, 13, 45, 7), Encode(1999, 1, 2, 0, 0, 0),
                               Encode(2080, 6, 30, 23, 59, 59)};
    for (TDateTime value : cases) {
        const std::string text = DateTimeText(value);
        TDateTime back = 0;
        ASSERT_TRUE(TextToDateTime(text, back)) << text;
        EXPECT_EQ(DateTimeText(back), text);
        // TDateTime counts days, so 0.5 / 86400 is half a second. The text holds whole seconds,
        // which makes an exact comparison of the numbers too strict.
        EXPECT_NEAR(back, value, 0.5 / 86400);
    }
    EXPECT_EQ(DateTimeText(Encode(1999, 1, 2, 0, 0, 0)).find(':'), std::string::npos);
    TDateTime ignored = 0;
    EXPECT_FALSE(TextToDateTime("", ignored));
    EXPECT_FALSE(TextToDateTime("yesterday", ignored));
}

TEST(CompilationDates, CorrectionMovesOnlyWestOfUtc)
{
    // Noon in January and in July, so that a zone with daylight saving shows two different shifts.
    const TDateTime winter = Encode(2026, 1, 15, 12, 0, 0), summer = Encode(2026, 7, 15, 12, 0, 0);
    const double hour = 1.0 / 24;
    {
        ZoneGuard zone("America/New_York");
        FileDateCorrection correction;
        // Hours are positive west of UTC. The value is the standard-time offset; the shift itself
        // follows the date, 5 hours in January and 4 in July.
        EXPECT_EQ(correction.OffsetHours(), 5);
        EXPECT_NEAR(correction.Forward(winter), winter + 5 * hour, 1e-9);
        EXPECT_NEAR(correction.Forward(summer), summer + 4 * hour, 1e-9);
        EXPECT_NEAR(correction.Backward(correction.Forward(winter)), winter, 1e-9);
    }
    {
        ZoneGuard zone("Europe/Berlin");
        FileDateCorrection correction;
        EXPECT_EQ(correction.OffsetHours(), -1);
        // East of UTC the date is returned untouched, so exact equality can be asked for where the
        // New York results need a tolerance.
        EXPECT_EQ(correction.Forward(summer), summer);
    }
    {
        ZoneGuard zone("UTC");
        EXPECT_EQ(FileDateCorrection().Forward(winter), winter);
    }
}
