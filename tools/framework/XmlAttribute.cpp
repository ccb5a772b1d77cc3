/*
 * Escapes text for an XML attribute value by appending it character by character.
 */
#include "tools/framework/XmlAttribute.h"

namespace Quorvex {

void AppendXmlAttribute(std::string& out, std::string_view value)
{
    for (const char c : value) {
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        // Bytes of multi-byte UTF-8 characters also land here, since the cases above are all
        // ASCII.
        default: out += c;
        }
    }
}

} // namespace Quorvex
