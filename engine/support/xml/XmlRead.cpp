/*
 * Parses an XML document by recursive descent straight from the stream's buffer. XmlRead steps
 * over the prolog and hands the root to ReadNode, which reads a tag, its attributes and then its
 * content, calling itself for each nested tag. Errors at any depth are thrown as std::string and
 * caught in XmlRead, which turns them into its return value. Reading stops behind the root's
 * closing tag, so what follows in the stream is not looked at.
 */
#include "engine/support/xml/XmlRead.h"

#include "engine/support/xml/XmlEscape.h"
#include "engine/support/xml/XmlNode.h"

#include <streambuf>
#include <string_view>

namespace {

// Deeper documents are refused rather than risking the stack.
constexpr int kMaxDepth = 1000;

// Bytes are handed out as 0 to 255, so the byte 0xFF cannot be mistaken for this end mark.
constexpr int kEnd = std::char_traits<char>::eof();

bool IsBlank(int c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

[[noreturn]] void Fail(std::string text)
{
    throw std::string(std::move(text));
}

[[noreturn]] void FailEnd()
{
    Fail("Bad end of file");
}

// The stream's bytes with a put-back stack.
class Input {
public:
    explicit Input(std::istream& in) : m_buf(in.rdbuf()) {}

    int Get()
    {
        if (!m_back.empty()) {
            const int c = static_cast<unsigned char>(m_back.back());
            m_back.pop_back();
            return c;
        }
        return m_buf ? m_buf->sbumpc() : kEnd;
    }
    int Peek()
    {
        if (!m_back.empty())
            return static_cast<unsigned char>(m_back.back());
        return m_buf ? m_buf->sgetc() : kEnd;
    }
    // Bytes come back last in, first out, so several must be put back in reverse order.
    void Unget(int c) { m_back.push_back(static_cast<char>(c)); }

    // Skips blanks; the end of the stream is an error.
    void SkipBlanks()
    {
        int c;
        while (IsBlank(c = Peek()))
            Get();
        if (c == kEnd)
            FailEnd();
    }

    // Bytes up to (not including) one of the stop bytes.
    std::string ReadName(std::string_view stops)
    {
        std::string out;
        for (int c; (c = Peek()) != kEnd; Get()) {
            if (stops.find(static_cast<char>(c)) != std::string_view::npos)
                return out;
            out += static_cast<char>(c);
        }
        FailEnd();
    }

private:
    std::streambuf* m_buf;
    std::string m_back;
};

void ApplyCase(std::string& name, int flags)
{
    // Only ASCII letters change; the bytes of multi-byte UTF-8 characters lie outside these
    // ranges. With both flags set, upper case wins.
    if (flags & kXmlUpperCaseNames) {
        for (char& c : name)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
    } else if (flags & kXmlLowerCaseNames) {
        for (char& c : name)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
    }
}

std::string TrimText(const std::string& text)
{
    // The size less one drops the terminator the compiler adds but keeps the written zero byte, so
    // five bytes are trimmed.
    static constexpr char kTrim[] = "\t\n\r \0";
    const std::string_view set(kTrim, sizeof kTrim - 1);
    const auto first = text.find_first_not_of(set);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(set) - first + 1);
}

void ReadAttributes(Input& in, XmlNode& node, int flags)
{
    for (;;) {
        in.SkipBlanks();
        std::string name = in.ReadName(">/\t\n\r =");
        // An empty name means that a stop byte such as '>' or '/' comes next. It is left unread
        // for ReadNode, which checks the end of the tag.
        if (name.empty())
            return;
        in.SkipBlanks();
        const int eq = in.Get();
        if (eq != '=')
            return;
        in.SkipBlanks();
        if (in.Get() != '"')
            Fail("Missing '\"'");
        std::string value;
        for (int c; (c = in.Get()) != '"';) {
            if (c == kEnd)
                FailEnd();
            value += static_cast<char>(c);
        }
        ApplyCase(name, flags);
        // References are replaced only once the closing quote is found, so "&quot;" inside a value
        // does not end it. When a name is repeated, the last value stays.
        node.attributes.insert_or_assign(std::move(name), XmlUnescape(value));
    }
}

// Reads one element, or a closing tag (the node's name is then "/").
void ReadNode(Input& in, XmlNode& node, int flags, int depth)
{
    // The root has depth 0, so an element at depth 1000 is still read and one at 1001 is refused.
    if (depth > kMaxDepth)
        Fail("Bad xml file. Elements nested too deep");
    node.attributes.clear();
    node.name.clear();

    in.SkipBlanks();
    const int open = in.Get();
    if (open != '<')
        Fail(std::string("Bad xml file. Can not find the begin tag ") + static_cast<char>(open));
    if (in.Peek() == '/') {
        node.name.assign(1, '/');
        for (int c; (c = in.Get()) != kEnd && c != '>';) {
        }
        return;
    }
    node.name = in.ReadName(">/\t\n\r ");
    ApplyCase(node.name, flags);

    // For "<a/>" the slash follows the name directly and there are no attributes to look for.
    if (in.Peek() != '/')
        ReadAttributes(in, node, flags);
    int c = in.Get();
    const bool empty = c == '/';
    if (empty)
        c = in.Get();
    if (c == kEnd)
        FailEnd();
    if (c != '>')
        Fail("Bad end of tag");
    if (empty)
        return;

    std::string raw;
    for (;;) {
        c = in.Get();
        if (c == kEnd)
            FailEnd();
        // Line feeds are dropped rather than turned into blanks: "one", a line feed and "two" give
        // "onetwo". Text on both sides of a child is joined too, so "<a>x<b/>y</a>" has the text
        // "xy".
        if (c == '\n')
            continue;
        if (c != '<') {
            raw += static_cast<char>(c);
            continue;
        }
        // ReadNode expects to take the '<' itself. Whether an element or the closing tag follows
        // is known only after that call, so a child is added first and removed again if it was the
        // closing tag.
        in.Unget(c);
        XmlNode& child = node.AddChild(std::string());
        ReadNode(in, child, flags, depth + 1);
        if (!child.name.empty() && child.name[0] == '/') {
            // The closing tag ends this element, whatever its name.
            node.children.pop_back();
            // Trimming comes before unescaping, so a blank written as "&#32;" at the edge of the
            // text survives.
            node.text = XmlUnescape(TrimText(raw));
            return;
        }
    }
}

} // namespace

bool XmlRead(std::istream& in, XmlNode& root, int flags, std::string* error)
{
    root.attributes.clear();
    root.children.clear();
    root.name.clear();
    root.text.clear();
    try {
        Input input(in);
        input.SkipBlanks();
        const int first = input.Get();
        const int second = input.Get();
        if (second == kEnd)
            FailEnd();
        if (second == '?') {
            // The prolog is taken to end at the next '?' and the one byte after it.
            for (int c; (c = input.Get()) != '?';) {
                if (c == kEnd)
                    FailEnd();
            }
            if (input.Get() == kEnd)
                FailEnd();
        } else {
            // The second byte goes back before the first, so that they are read again in their
            // original order.
            input.Unget(second);
            input.Unget(first);
        }
        ReadNode(input, root, flags, 0);
        if (root.name == "/")
            Fail("Bad xml file. Can not find the begin tag /");
        return true;
    } catch (const std::string& text) {
        // The error may come deep inside the document, so the part of the tree built so far is
        // thrown away.
        root.attributes.clear();
        root.children.clear();
        root.name.clear();
        root.text.clear();
        if (error)
            *error = text;
        return false;
    }
}
