/*
 * Compares the dvdauthor project text built by DvdAuthorXmlText with exact expected strings, then
 * checks how WriteDVDAuthorXML puts that text on disk. The text tests touch no files. The disk
 * tests work in a TempDir of their own and read the result back through ReadWhole or xmllint. A
 * refused input must end in a std::runtime_error and leave the directory empty, while an accepted
 * one must leave a file equal to the text built in memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tools/multimedia/velmora/dvd/DvdAuthorXml.h"

namespace VelmoraDvdXmlTests {

using namespace Velmora;

// Binary mode keeps the BOM and the CR LF pairs as they are on disk. A file that cannot be opened
// reads as an empty string, so a missing file shows up only through the comparison that follows.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(DvdAuthorXml, ChainsTitlesInOrderWithBomAndCrLf)
{
    // Five entries give three titles. The jumps count titles, not list places or file names:
    // dvd3.mpg is fourth in the list but is title 2, so it jumps to title 3. The last title has no
    // post element.
    const std::string expected = "\xEF\xBB\xBF"
                                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                 "<dvdauthor dest=\"/t/DVDVIDEO/\">\r\n"
                                 "  <titleset>\r\n"
                                 "    <titles>\r\n"
                                 "      <pgc>\r\n"
                                 "        <vob file=\"/t/dvd1.mpg\"/>\r\n"
                                 "        <post>jump title 2;</post>\r\n"
                                 "      </pgc>\r\n"
                                 "      <pgc>\r\n"
                                 "        <vob file=\"/t/dvd3.mpg\"/>\r\n"
                                 "        <post>jump title 3;</post>\r\n"
                                 "      </pgc>\r\n"
                                 "      <pgc>\r\n"
                                 "        <vob file=\"/t/dvd4.mpg\"/>\r\n"
                                 "      </pgc>\r\n"
                                 "    </titles>\r\n"
                                 "  </titleset>\r\n"
                                 "</dvdauthor>\r\n";
    // Blank entries are no titles and take no number; blanks around a path go.
    EXPECT_EQ(DvdAuthorXmlText("/t/DVDVIDEO/", {"/t/dvd1.mpg", "   ", "", " /t/dvd3.mpg ", "/t/dvd4.mpg"}), expected);
}

TEST(DvdAuthorXml, OneTitleHasNoJump)
{
    const std::string xml = DvdAuthorXmlText("/t/", {"/t/dvd1.mpg"});
    // The closing pgc tag directly after the vob line shows that nothing was written between them.
    EXPECT_NE(xml.find("        <vob file=\"/t/dvd1.mpg\"/>\r\n      </pgc>\r\n"), std::string::npos);
    EXPECT_EQ(xml.find("<post>"), std::string::npos);
}

TEST(DvdAuthorXml, EscapesTheFiveEntitiesAmpersandFirst)
{
    // The fourth case shows that text which looks escaped is escaped again. The order matters for
    // the second: were "<" replaced before "&", "<x>" would come out as "&amp;lt;x&amp;gt;".
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"a&b", "a&amp;b"},
        {"<x>", "&lt;x&gt;"},
        {"say \"hi\" it's", "say &quot;hi&quot; it&apos;s"},
        {"already &lt; here", "already &amp;lt; here"},
        {"plain/path with blanks", "plain/path with blanks"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeXML(c.text), c.escaped) << c.text;
    EXPECT_NE(DvdAuthorXmlText("/a&b/", {"/a&b/\"1\".mpg"}).find("<vob file=\"/a&amp;b/&quot;1&quot;.mpg\"/>"),
              std::string::npos);
}

TEST(DvdAuthorXml, NoTitlesWritesNothing)
{
    TempDir dir;
    const std::string path = dir.File("dvd.xml");
    // An empty list and a list of blank entries must end the same way.
    for (const std::vector<std::string>& titles : {std::vector<std::string>{}, std::vector<std::string>{" ", ""}}) {
        try {
            WriteDVDAuthorXML(path, dir.Path().string() + "/", titles);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "No video files.");
        }
        // An empty directory also rules out a partial file left behind under another name.
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    }
}

TEST(DvdAuthorXml, WrittenFileIsWellFormedForXmllint)
{
    REQUIRE_TOOLS("xmllint");
    TempDir dir;
    // Line breaks and tabs reach the reader as they are, not as blanks.
    const std::string folder = dir.Path().string() + "/it's <a> \"b\" & c\nd\te\r\nf/";
    // An XML parser turns a literal tab or line break in an attribute value into a blank, so this
    // folder name survives the round trip only if those characters are written as character
    // references.
    std::filesystem::create_directories(folder);
    WriteDVDAuthorXML(folder + "dvd.xml", folder, {folder + "dvd1.mpg", folder + "dvd2.mpg"});
    const CommandResult lint = RunCommand("xmllint --noout " + ShellQuote(folder + "dvd.xml") + " 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    // XPath string() takes the first node of the set, so only the first title's path is compared
    // here.
    const CommandResult vob =
        RunCommand("xmllint --xpath 'string(//vob/@file)' " + ShellQuote(folder + "dvd.xml") + " 2>&1");
    EXPECT_EQ(vob.output, folder + "dvd1.mpg\n"); // xmllint ends the value with a line feed
    EXPECT_EQ(ReadWhole(folder + "dvd.xml"), DvdAuthorXmlText(folder, {folder + "dvd1.mpg", folder + "dvd2.mpg"}));
}

TEST(DvdAuthorXml, AControlCharacterXmlCannotCarryWritesNothing)
{
    TempDir dir;
    const std::string path = dir.File("dvd.xml");
    // Below 0x20, XML 1.0 allows only tab, line feed and carriage return, not even as a reference.
    // The two names hold the lowest and highest refused values after zero, and each is tried as a
    // title and as the folder.
    for (const std::string& name : {std::string("/t/a\x01.mpg"), std::string("/t/a\x1f.mpg")}) {
        EXPECT_THROW(WriteDVDAuthorXML(path, "/t/", {name}), std::runtime_error);
        EXPECT_THROW(WriteDVDAuthorXML(path, name, {"/t/dvd1.mpg"}), std::runtime_error);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(DvdAuthorXml, ALinkPlantedInTheFolderIsNotFollowed)
{
    TempDir dir;
    const std::string victim = dir.File("victim.txt");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // links are made.
    std::ofstream(victim) << "kept";
    for (const char* planted : {"dvd.xml.part", "dvd.xml"})
        std::filesystem::create_symlink(victim, dir.File(planted));
    WriteDVDAuthorXML(dir.File("dvd.xml"), dir.Path().string() + "/", {"/t/dvd1.mpg"});
    EXPECT_EQ(ReadWhole(victim), "kept");
    // The link itself must have been replaced by a regular file; an unchanged victim alone would
    // not show that.
    EXPECT_FALSE(std::filesystem::is_symlink(dir.File("dvd.xml")));
    EXPECT_EQ(ReadWhole(dir.File("dvd.xml")), DvdAuthorXmlText(dir.Path().string() + "/", {"/t/dvd1.mpg"}));
}

} // namespace VelmoraDvdXmlTests
