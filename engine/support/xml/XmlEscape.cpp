/*
 * Converts text to and from XML's escaped form. Escaping is one pass over the bytes; unescaping
 * looks from an ampersand to a nearby semicolon and tries the entity table first, then a numeric
 * reference. When neither fits, the ampersand alone is copied and the scan goes on behind it.
 */
#include "engine/support/xml/XmlEscape.h"

#include "engine/support/text/Utf8.h"

namespace {

struct Entity {
    std::string_view name;
    char character;
};

constexpr Entity kEntities[] = {
    {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''},
};

// The code point of a numeric reference body ("#65", "#x41"), or -1.
long NumericReference(std::string_view body)
{
    if (body.size() < 2 || body[0] != '#')
        return -1;
    // Only a lower-case x marks hexadecimal; in "#X41" the X is taken as a decimal digit and
    // refused.
    const bool hex = body[1] == 'x';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8)
        return -1;
    long value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return -1;
        // "#x41" gives 4, then 4 * 16 + 1 = 65, the letter A.
        value = value * (hex ? 16 : 10) + d;
    }
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return -1;
    return value;
}

} // namespace

std::string XmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string XmlUnescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // No reference is longer than "&#x10FFFF;", so the search stays short.
        const std::size_t semi = c == '&' ? text.substr(0, i + 11).find(';', i + 1) : std::string_view::npos;
        if (semi == std::string_view::npos) {
            out += c;
            ++i;
            continue;
        }
        const std::string_view body = text.substr(i + 1, semi - i - 1);
        bool replaced = false;
        for (const Entity& e : kEntities) {
            if (body == e.name) {
                out += e.character;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            const long cp = NumericReference(body);
            if (cp > 0) {
                char bytes[4];
                out.append(bytes, static_cast<std::size_t>(Utf8EncodeOne(static_cast<char32_t>(cp), bytes)));
                replaced = true;
            }
        }
        if (replaced) {
            // Resuming behind the semicolon keeps the result from being read again: "&amp;lt;"
            // becomes "&lt;", not "<".
            i = semi + 1;
        } else {
            // Only one byte is passed over, so a reference further on still counts: in "&&lt;" the
            // body "&lt" matches nothing, the first ampersand is copied, and the rest then becomes
            // "<".
            out += c;
            ++i;
        }
    }
    return out;
}
