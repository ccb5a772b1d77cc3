// The XML reader on arbitrary documents. Byte 0 holds the name case flags.
// A document read once must come back the same after writing and reading,
// as long as the tree is one the format can hold: plain names (the reader
// takes any bytes up to a blank, '>' or '/' as a name, a '<' or a quote
// included), texts without line feeds or blanks at their ends (reading
// drops line feeds and trims texts; a character reference can bring them
// in) and no empty attribute values (they are not written).
#include "engine/support/xml/XmlNode.h"
#include "engine/support/xml/XmlRead.h"
#include "engine/support/xml/XmlWrite.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

namespace {

bool PlainName(const std::string& name)
{
    if (name.empty())
        return false;
    for (unsigned char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '.' || c == ':' || c >= 0x80;
        if (!plain)
            return false;
    }
    return true;
}

bool KeepsItsText(const std::string& text)
{
    static constexpr char kTrimmed[] = "\t\n\r \0";
    const std::string_view trimmed(kTrimmed, sizeof kTrimmed - 1);
    return text.empty() || (text.find('\n') == std::string::npos && trimmed.find(text.front()) == trimmed.npos &&
                            trimmed.find(text.back()) == trimmed.npos);
}

bool Representable(const XmlNode& node)
{
    if (!PlainName(node.name) || !KeepsItsText(node.text))
        return false;
    for (const auto& [name, value] : node.attributes)
        if (!PlainName(name) || value.empty())
            return false;
    for (const XmlNode& child : node.children)
        if (!Representable(child))
            return false;
    return true;
}

std::string Written(const XmlNode& node)
{
    std::ostringstream out;
    XmlWrite(out, node, 0);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int flags = data[0] & 3;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    XmlNode root;
    std::string error;
    if (!XmlRead(in, root, flags, &error) || !Representable(root))
        return 0;

    const std::string once = Written(root);
    std::istringstream again(once);
    XmlNode reread;
    if (!XmlRead(again, reread, 0, &error)) {
        std::fprintf(stderr, "written document not readable (%s):\n%s\n", error.c_str(), once.c_str());
        std::abort();
    }
    if (Written(reread) != once) {
        std::fprintf(stderr, "document changed on the second reading:\n%s\n", once.c_str());
        std::abort();
    }
    return 0;
}
