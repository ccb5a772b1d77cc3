/*
 * Splits an INI text into lines, each kept with its raw text and its own line end beside the
 * parsed name and value. Lookups walk the lines with a flag that each section line switches on or
 * off, so a section that appears twice is searched in both places. Edits replace or insert whole
 * lines through ParseLine, which keeps the raw text and the parsed fields in step, and Text joins
 * the pieces again.
 */
#include "tools/framework/IniDocument.h"

namespace Quorvex {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

char Lower(char c)
{
    // Done by hand because std::tolower depends on the locale and is undefined for negative char
    // values, which UTF-8 bytes can be.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

IniDocument::Line IniDocument::ParseLine(std::string text, std::string end)
{
    Line line;
    line.end = std::move(end);
    const std::string_view trimmed = Trim(text);
    if (!trimmed.empty() && trimmed.front() == '[') {
        const auto close = trimmed.find(']');
        // A '[' line without a ']' stays Kind::Other and so does not end the current section. Text
        // after the first ']' is ignored: "[a] x" gives the name "a".
        if (close != std::string_view::npos) {
            line.kind = Kind::Section;
            line.name = Trim(trimmed.substr(1, close - 1));
        }
    } else if (!trimmed.empty() && trimmed.front() != ';') {
        const auto equals = trimmed.find('=');
        // A line such as "=x" has no name and stays Kind::Other. "a = b=c" gives the name "a" and
        // the value "b=c".
        if (equals != std::string_view::npos && !Trim(trimmed.substr(0, equals)).empty()) {
            line.kind = Kind::Key;
            line.name = Trim(trimmed.substr(0, equals));
            line.value = Trim(trimmed.substr(equals + 1));
        }
    }
    // Moved only now, because trimmed is a view into text; name and value are already copies.
    line.text = std::move(text);
    return line;
}

IniDocument IniDocument::Parse(std::string_view text)
{
    IniDocument document;
    // With the mark left in place, a "[name]" on the first line would not begin with '[' and its
    // section would be missed.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        document.m_byteOrderMark = text.substr(0, 3);
        text.remove_prefix(3);
    }
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        const bool broken = end != std::string_view::npos;
        if (!broken)
            end = text.size();
        // Every carriage return before the line feed belongs to the line
        // end ("\r\n", or "\r\r\n" from a text converted twice), not to the
        // value.
        auto textEnd = end;
        while (textEnd > start && text[textEnd - 1] == '\r')
            --textEnd;
        // For "a=1\r\n" end is 4 and textEnd is 3, so the line's text is "a=1" and its end "\r\n".
        // A last line without a line feed gets only its trailing carriage returns here, or
        // nothing.
        const std::string_view lineEnd = text.substr(textEnd, (broken ? end + 1 : end) - textEnd);
        if (document.m_lines.empty() && broken)
            document.m_lineEnd = lineEnd;
        document.m_lines.push_back(ParseLine(std::string(text.substr(start, textEnd - start)), std::string(lineEnd)));
        // After an unbroken last line this passes text.size() and ends the loop. A text that ends
        // in a line feed gets no extra empty line.
        start = end + 1;
    }
    return document;
}

bool IniDocument::CompleteLastLine()
{
    if (m_lines.empty() || m_lines.back().end.find('\n') != std::string::npos)
        return false;
    std::string& end = m_lines.back().end;
    // A last line that ends in a lone "\r" gains just the "\n" and becomes "\r\n"; one with no end
    // at all takes the document's.
    end = end.empty() ? m_lineEnd : end + "\n";
    return true;
}

void IniDocument::InsertLine(std::size_t at, std::string text)
{
    // Added after a last line without a line end, the new line is the one
    // without it.
    const bool last = at == m_lines.size() && CompleteLastLine();
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at),
                   ParseLine(std::move(text), last ? std::string() : m_lineEnd));
}

long IniDocument::FindKey(std::string_view section, std::string_view key) const
{
    bool inSection = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Kind::Section)
            inSection = EqualNoCase(line.name, section);
        else if (inSection && line.kind == Kind::Key && EqualNoCase(line.name, key))
            return static_cast<long>(i);
    }
    return -1;
}

std::optional<std::string> IniDocument::Value(std::string_view section, std::string_view key) const
{
    // A key with nothing after its '=' gives an empty string, not nullopt.
    const long index = FindKey(section, key);
    if (index < 0)
        return std::nullopt;
    return m_lines[static_cast<std::size_t>(index)].value;
}

void IniDocument::ForEachKey(std::string_view section,
                             const std::function<void(const std::string& key, const std::string& value)>& visit) const
{
    bool inSection = false;
    for (const Line& line : m_lines) {
        if (line.kind == Kind::Section)
            inSection = EqualNoCase(line.name, section);
        else if (inSection && line.kind == Kind::Key)
            visit(line.name, line.value);
    }
}

bool IniDocument::HasSection(std::string_view section) const
{
    for (const Line& line : m_lines)
        if (line.kind == Kind::Section && EqualNoCase(line.name, section))
            return true;
    return false;
}

bool IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    // Trimmed before the checks, so that " ;x" is refused like ";x". The empty test comes first
    // because front() needs at least one character.
    key = Trim(key);
    section = Trim(section);
    if (key.empty() || HasLineBreak(key) || HasLineBreak(section) || HasLineBreak(value) ||
        key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';' ||
        section.find(']') != std::string_view::npos)
        return false;
    value = Trim(value);

    const long existing = FindKey(section, key);
    if (existing >= 0) {
        Line& line = m_lines[static_cast<std::size_t>(existing)];
        // Built from the name found in the text, so its spelling stays while the blanks around '='
        // go: setting "name" to "new" turns "Name = old" into "Name=new".
        line = ParseLine(line.name + "=" + std::string(value), line.end);
        return true;
    }

    // After the last key of the first section of that name, so blank lines
    // and comments that open the next section stay with it.
    long insertAt = -1;
    bool inSection = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Kind::Section) {
            // The next section line ends the search, even when it has the same name, so the key
            // goes into the first such section.
            if (insertAt >= 0)
                break;
            inSection = EqualNoCase(line.name, section);
            // Directly below the header as long as no key is found. With the header at index 2,
            // keys at 3 and 4 and a blank line at 5, insertAt ends as 5, before the blank line.
            if (inSection)
                insertAt = static_cast<long>(i) + 1;
        } else if (inSection && line.kind == Kind::Key) {
            insertAt = static_cast<long>(i) + 1;
        }
    }
    std::string added = std::string(key) + "=" + std::string(value);
    if (insertAt >= 0) {
        InsertLine(static_cast<std::size_t>(insertAt), std::move(added));
        return true;
    }
    // A new section ends with a line end, whatever the text did before.
    CompleteLastLine();
    // One blank line sets the new section apart, unless the text is empty or already ends in a
    // blank line.
    if (!m_lines.empty() && !Trim(m_lines.back().text).empty())
        m_lines.push_back(ParseLine("", m_lineEnd));
    m_lines.push_back(ParseLine("[" + std::string(section) + "]", m_lineEnd));
    m_lines.push_back(ParseLine(std::move(added), m_lineEnd));
    return true;
}

std::string IniDocument::Text() const
{
    std::string text = m_byteOrderMark;
    for (const Line& line : m_lines)
        text += line.text + line.end;
    return text;
}

} // namespace Quorvex
