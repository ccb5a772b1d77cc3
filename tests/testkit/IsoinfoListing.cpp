#include "tests/testkit/IsoinfoListing.h"

#include <regex>
#include <sstream>

std::map<std::string, IsoinfoEntry> ParseIsoinfoListing(const std::string& output)
{
    static const std::regex header("^Directory listing of (/.*)$");
    // Links, owner and group, then the size. Owner and group are octal in
    // narrow columns: a large id (65534 is 177776) fills its column, and
    // the two then run together as one number.
    static const std::regex line(
        R"(^([-dl][-rwxsStT]{9})\s+\d+\s+\d+(?:\s+\d+)?\s+(\d+)\s+(\w{3})\s+(\d{1,2}) (\d{4})\s+\[\s*\d+ [0-9A-F]+\]?\s+(.*?)\s*$)");
    std::map<std::string, IsoinfoEntry> listing;
    std::istringstream in(output);
    std::string text, folder;
    std::smatch m;
    while (std::getline(in, text)) {
        if (std::regex_match(text, m, header)) {
            folder = m[1];
            continue;
        }
        if (!std::regex_match(text, m, line))
            continue;
        const char kind = m[1].str()[0];
        std::string name = m[6], target;
        if (const auto arrow = name.find(" -> "); kind == 'l' && arrow != std::string::npos) {
            target = name.substr(arrow + 4);
            name.resize(arrow);
        }
        if (name == "." || name == "..")
            continue;
        if (const auto semicolon = name.rfind(';'); semicolon != std::string::npos)
            name.resize(semicolon);
        IsoinfoEntry& entry = listing[folder + name];
        entry.kind = kind;
        entry.mode = m[1];
        entry.target = target;
        if (kind != 'd')
            entry.size += std::stoull(m[2]);
        entry.day = m[3].str() + (m[4].length() == 1 ? " 0" : " ") + m[4].str() + " " + m[5].str();
    }
    return listing;
}
