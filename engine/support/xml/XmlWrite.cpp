/*
 * Prints an element tree as indented text by recursion, one call per element. The line breaks and
 * indentation added around children disappear again in XmlRead, which drops line feeds and trims
 * the text.
 */
#include "engine/support/xml/XmlWrite.h"

#include "engine/support/xml/XmlEscape.h"
#include "engine/support/xml/XmlNode.h"

namespace {

void Indent(std::ostream& out, int depth)
{
    for (int i = 0; i < depth; ++i)
        out << "  ";
}

void WriteNode(std::ostream& out, const XmlNode& node, int depth)
{
    Indent(out, depth);
    out << '<' << node.name;
    for (const auto& [name, value] : node.attributes) {
        if (!value.empty())
            out << ' ' << name << "=\"" << XmlEscape(value) << '"';
    }
    if (node.text.empty() && node.children.empty()) {
        out << " />\n";
        return;
    }
    out << '>';
    // With children, the node's text follows them on a line of its own. Without children it stays
    // between the tags, so no blanks are added to it.
    if (!node.children.empty()) {
        out << '\n';
        for (const XmlNode& child : node.children)
            WriteNode(out, child, depth + 1);
        if (!node.text.empty()) {
            Indent(out, depth + 1);
            out << XmlEscape(node.text) << '\n';
        }
        Indent(out, depth);
    } else {
        out << XmlEscape(node.text);
    }
    out << "</" << node.name << ">\n";
}

} // namespace

void XmlWrite(std::ostream& out, const XmlNode& node, int /*flags*/)
{
    WriteNode(out, node, 0);
}
