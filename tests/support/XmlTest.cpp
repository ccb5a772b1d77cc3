/*
 * Tests the XML tree, its reader and its writer, first apart and then together. Write and Read
 * wrap the stream functions so that most tests can work on strings. The reader is lenient about
 * some malformed input and strict about the rest, and both sides are fixed here by exact results
 * and messages. The last test writes a file, lets xmllint judge it, reads it back and compares the
 * values.
 */
#include "engine/support/xml/XmlNode.h"
#include "engine/support/xml/XmlRead.h"
#include "engine/support/xml/XmlWrite.h"

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Write(const XmlNode& node)
{
    std::ostringstream out;
    XmlWrite(out, node, 0);
    return out.str();
}

XmlNode Read(const std::string& text, int flags = 0)
{
    std::istringstream in(text);
    XmlNode root;
    std::string error;
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function that returns a node. After a failure the caller still gets the root.
    EXPECT_TRUE(XmlRead(in, root, flags, &error)) << error << " reading " << text;
    return root;
}

} // namespace

TEST(XmlTest, WriterLayout)
{
    XmlNode r("r");
    r.attributes["a"] = "1";
    r.text = "x";
    EXPECT_EQ(Write(r), "<r a=\"1\">x</r>\n");

    XmlNode n("n");
    n.attributes["gone"] = "";
    // An attribute with an empty value is not written, and an element with neither text nor
    // children closes itself.
    EXPECT_EQ(Write(n), "<n />\n");

    XmlNode p("p");
    p.text = "t";
    XmlNode& c = p.AddChild("c");
    c.AddChild("g").text = "deep";
    c.attributes["z"] = "2";
    c.attributes["b"] = "1";
    // Attributes come out sorted by name, b before z although z was set first. In an element with
    // children its own text follows them on an indented line; an element with text alone stays on
    // one line.
    EXPECT_EQ(Write(p), "<p>\n"
                        "  <c b=\"1\" z=\"2\">\n"
                        "    <g>deep</g>\n"
                        "  </c>\n"
                        "  t\n"
                        "</p>\n");
}

TEST(XmlTest, ReaderForms)
{
    const XmlNode root = Read("<?xml version=\"1.0\"?>\n"
                              "<Project  Type = \"iso\" type=\"x\" Type=\"udf\">\n"
                              "  first line\n"
                              "  second line  \n"
                              "  <Item name=\"a\"/>\n"
                              "  <Item name=\"b\" >text</Wrong>\n"
                              "</Project>trailing ignored");
    EXPECT_EQ(root.name, "Project");
    EXPECT_EQ(root.parent, nullptr);
    // Names are case-sensitive, so Type and type are two attributes, while the second Type
    // replaces the value of the first.
    EXPECT_EQ(root.attributes.size(), 2u);
    EXPECT_EQ(root.attributes.at("Type"), "udf");
    // Outer blanks are trimmed; between the lines the break goes and the two blanks of indentation
    // remain.
    EXPECT_EQ(root.text, "first line  second line");
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children.front().attributes.at("name"), "a");
    // The name in a closing tag is not compared: </Wrong> ends the Item.
    EXPECT_EQ(root.children.back().text, "text");
    for (const XmlNode& child : root.children)
        EXPECT_EQ(child.parent, &root);

    EXPECT_EQ(Read("<proj Attr=\"v\"><sub/></proj>", kXmlUpperCaseNames).children.front().name, "SUB");
    EXPECT_EQ(Read("<proj Attr=\"v\"/>", kXmlUpperCaseNames).attributes.count("ATTR"), 1u);
    EXPECT_EQ(Read("<Proj/>", kXmlLowerCaseNames).name, "proj");
    // With both flags set, upper case wins.
    EXPECT_EQ(Read("<Proj/>", kXmlUpperCaseNames | kXmlLowerCaseNames).name, "PROJ");
}

// Malformed documents report failure and leave no partial tree.
TEST(XmlTest, ReaderErrors)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "Bad end of file"},
        {"   <", "Bad end of file"},
        {"xy", "Bad xml file. Can not find the begin tag x"},
        {"<a b='1'/>", "Missing '\"'"},
        {"<a b=\"1", "Bad end of file"},
        {"<a b=\"1\"", "Bad end of file"},
        {"<a/ >", "Bad end of tag"},
        {"<a x y=\"1\">", "Bad end of tag"},
        {"<a><b>text</b>", "Bad end of file"},
        {"<a><b>te", "Bad end of file"},
        {"<?xml version=\"1.0\"", "Bad end of file"},
        {"</a>", "Bad xml file. Can not find the begin tag /"},
        {"<a> x </a", nullptr}, // a closing tag may end with the stream
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        // The node starts with old content, so the check for an empty tree also shows that a
        // failed read clears what was there before.
        XmlNode root("old");
        root.attributes["k"] = "v";
        root.AddChild("stale");
        std::string error;
        const bool ok = XmlRead(in, root, 0, &error);
        // A null message marks a case that must succeed.
        if (!c.error) {
            EXPECT_TRUE(ok) << c.text << ": " << error;
            continue;
        }
        EXPECT_FALSE(ok) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(root.name.empty() && root.attributes.empty() && root.children.empty() && root.text.empty())
            << c.text;
    }

    std::string nested;
    // None of these elements is closed, so without a depth limit the error would be the end of the
    // input; the message expected below proves that the limit stops the reader earlier.
    for (int i = 0; i < 5000; ++i)
        nested += "<a>";
    std::istringstream deep(nested);
    XmlNode root;
    std::string error;
    EXPECT_FALSE(XmlRead(deep, root, 0, &error));
    EXPECT_EQ(error, "Bad xml file. Elements nested too deep");
    EXPECT_TRUE(root.children.empty());
}

TEST(XmlTest, EntitiesOnRead)
{
    const XmlNode root = Read("<r v=\"&lt;&gt;&amp;&quot;&apos;\" n=\"&#65;&#x42;&#xe9;&#128512;\" "
                              "keep=\"&unknown; & &#0; &#xD800; &amp\">a &amp;amp; b</r>");
    EXPECT_EQ(root.attributes.at("v"), "<>&\"'");
    // Decimal and hexadecimal references become UTF-8: 128512 is U+1F600, four bytes.
    EXPECT_EQ(root.attributes.at("n"), "AB\xC3\xA9\xF0\x9F\x98\x80");
    // Unknown names, a lone ampersand, code 0, a surrogate and a reference without its semicolon
    // stay as written.
    EXPECT_EQ(root.attributes.at("keep"), "&unknown; & &#0; &#xD800; &amp");
    // Entities are decoded once only, so the result of &amp;amp; is not decoded again.
    EXPECT_EQ(root.text, "a &amp; b");
}

TEST(XmlTest, GetSubNode)
{
    XmlNode root("Options");
    root.AddChild("Write").AddChild("Speed");
    root.AddChild("Write").text = "second";
    // Of two children with the same name the first is returned.
    EXPECT_EQ(root.GetSubNode("Write", true), &root.children.front());
    // The name must match in case, and without the second argument a missing node gives null
    // instead of an exception.
    EXPECT_EQ(root.GetSubNode("write"), nullptr);

    try {
        root.GetSubNode("Read", true);
        ADD_FAILURE() << "no error";
    } catch (const std::string& e) {
        // The exception is a plain std::string, so a handler for std::exception would not catch
        // it.
        EXPECT_EQ(e, "Node <Options> has no subnode named <Read>.");
    }
    const XmlNode& leaf = root.children.back();
    try {
        leaf.GetSubNode("Speed", true);
        ADD_FAILURE() << "no error";
    } catch (const std::string& e) {
        // A node without any children reports a different message from one that lacks only the
        // wanted name.
        EXPECT_EQ(e, "Empty sub_nodes list in GetSubNode() called for <Write> node.");
    }
}

TEST(XmlTest, CopiesOwnTheirChildren)
{
    XmlNode original("r");
    original.AddChild("a").AddChild("b");
    XmlNode copy = original;
    XmlNode moved = std::move(original);
    // Children point back to their parent, so copying or moving a tree must redirect these
    // pointers to the new nodes, at the second level too.
    for (XmlNode* tree : {&copy, &moved}) {
        XmlNode& a = tree->children.front();
        EXPECT_EQ(a.parent, tree);
        EXPECT_EQ(a.children.front().parent, &a);
    }
    XmlNode holder("h");
    XmlNode& slot = holder.AddChild("slot");
    slot = copy;
    // Assignment replaces the content of a node but not its place: slot stays a child of holder,
    // although the copied root has no parent.
    EXPECT_EQ(slot.parent, &holder);
    EXPECT_EQ(slot.children.front().parent, &slot);
}

// What we write is well-formed for a standard parser, which reads the same
// values back, and so do we.
TEST(XmlTest, WrittenFilePassesXmllintAndReadsBack)
{
    REQUIRE_TOOLS("xmllint");

    TempDir dir;
    const std::string path = dir.File("options.xml");

    // The label already contains text that looks like entities. The writer must escape its
    // ampersands again, or the parser would decode them and return a different label.
    const std::string label = "Tom & Jerry's \"<Best>\" & more &amp; &#65;";
    const std::string folder = "/home/u/a<b>&c/\xC3\xA9t\xC3\xA9";
    XmlNode root("Project");
    root.attributes["label"] = label;
    XmlNode& files = root.AddChild("Files");
    files.AddChild("Path").text = folder;
    files.AddChild("Empty").attributes["unused"] = "";
    root.text = "a > b && c < d";
    {
        // The block closes the stream, so the whole file is written before xmllint opens it.
        std::ofstream out(path);
        XmlWrite(out, root, 0);
        ASSERT_TRUE(out.good());
    }

    // --xpath ends its answer with a line feed.
    const auto xpath = [&](const std::string& expr) {
        std::string v = RunCommand("xmllint --xpath " + ShellQuote(expr) + " " + ShellQuote(path)).output;
        if (!v.empty() && v.back() == '\n')
            v.pop_back();
        return v;
    };
    // RunCommand captures standard output only, so the redirection is what brings the parser's
    // complaints into the failure message.
    const CommandResult lint = RunCommand("xmllint --noout " + ShellQuote(path) + " 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    EXPECT_EQ(xpath("string(/Project/@label)"), label);
    EXPECT_EQ(xpath("string(/Project/Files/Path)"), folder);

    std::ifstream in(path);
    XmlNode back;
    std::string error;
    ASSERT_TRUE(XmlRead(in, back, 0, &error)) << error;
    EXPECT_EQ(back.attributes.at("label"), label);
    EXPECT_EQ(back.text, root.text);
    EXPECT_EQ(back.GetSubNode("Files", true)->GetSubNode("Path", true)->text, folder);
    // Comparing the written forms covers the whole tree. The empty attribute does not disturb
    // this, as it is left out both times.
    EXPECT_EQ(Write(back), Write(root));
}
