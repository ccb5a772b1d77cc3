/*
 * Parses a text file line by line into section-prefixed entries. Each line loses its newline, then
 * its comment, then its outer blanks, and is then taken as blank, section or pair. The current
 * section name carries over until the next section line.
 */
#include "engine/support/config/LoadConfigFile.h"

#include "engine/support/config/KConfigContainer.h"
#include "engine/support/files/KStdioFile.h"
#include "engine/support/text/KString.h"

#include <cstdio>
#include <cstring>

namespace {

// Longest piece read at a time; a longer line arrives as several lines.
constexpr int kLineBytes = 1024;

// Cuts the line at the first '#' not preceded by a backslash and turns
// each backslash '#' pair into '#'.
std::string StripComment(const std::string& line)
{
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // "a\#b#c" comes out as "a#b"; a backslash before anything else is kept.
        if (c == '\\' && i + 1 < line.size() && line[i + 1] == '#') {
            out += '#';
            ++i;
        } else if (c == '#') {
            break;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string TrimSpaceTab(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool LoadConfigFile(KConfigContainer& container, const char* path)
{
    if (path == nullptr)
        return false;
    // Text mode: CR LF line ends arrive as LF.
    KStdioFile file(KString(path), "r");
    if (!file.IsOpen())
        return false;

    unsigned char mark[3];
    // Without a full mark, the bytes just read belong to the first line, so reading starts over.
    if (file.Read(mark, 3) != 3 || mark[0] != 0xEF || mark[1] != 0xBB || mark[2] != 0xBF)
        file.Rewind();

    std::string section;
    char buffer[kLineBytes];
    while (file.ReadLine(buffer, kLineBytes)) {
        std::string line(buffer, std::strlen(buffer));
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        line = TrimSpaceTab(StripComment(line));

        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            const auto close = line.find(']');
            // The count is close - 1 because the name starts at index 1: "[ab]" has close 3 and
            // yields two characters.
            section = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            return false;
        // Only the first '=' splits: "a=b=c" in section s stores "b=c" under "s.a". Before any
        // section line, keys start with the dot.
        container.SetValue(section + "." + TrimSpaceTab(line.substr(0, equals)), TrimSpaceTab(line.substr(equals + 1)));
    }
    return !std::ferror(file.GetHandle());
}
