// An INI text kept line by line: lookups match section and key names
// without regard to ASCII letter case, and edits touch only the line they
// change, so comments, order and other programs' keys survive a save.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvex {

class IniDocument {
public:
    // UTF-8 text; a leading byte-order mark is kept aside. A line "[name]"
    // opens a section, "key=value" gives the value after the first '=';
    // names and values are trimmed of blanks; lines starting with ';' and
    // lines of any other form are kept but never match.
    static IniDocument Parse(std::string_view text);

    // The first value of the key in the first section of that name that
    // holds it; none when absent.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    bool HasSection(std::string_view section) const;
    // Every key line of the sections of that name, in the text's order.
    void ForEachKey(std::string_view section,
                    const std::function<void(const std::string& key, const std::string& value)>& visit) const;

    // Replaces the key's line, or adds it at the end of the section (the
    // section at the end of the text when it is new). False, and nothing
    // changed, for names or values the format cannot carry (line breaks,
    // '=' or a leading '[' or ';' in a key, ']' in a section name).
    bool SetValue(std::string_view section, std::string_view key, std::string_view value);

    // The text again: every line that was not changed comes back byte for
    // byte with its own line end; added lines take the first line's end.
    std::string Text() const;

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        std::string text;
        std::string end; // the line's own break ("\n", "\r\n", ...); empty for a last line without one
        Kind kind = Kind::Other;
        std::string name; // the section's or the key's name
        std::string value;
    };

    static Line ParseLine(std::string text, std::string end);
    // Inserts a line with the document's line end; at the end of a text
    // that has no final line end, the line takes over that state.
    void InsertLine(std::size_t at, std::string text);
    // Gives a last line without a line end one; false when it had one.
    bool CompleteLastLine();
    // Index of the key's line in the first section that holds it, or -1.
    long FindKey(std::string_view section, std::string_view key) const;

    std::vector<Line> m_lines;
    std::string m_byteOrderMark;
    std::string m_lineEnd = "\n"; // for added lines
};

// ASCII letters compared without case; other bytes as they are.
bool EqualNoCase(std::string_view a, std::string_view b);

} // namespace Quorvex
