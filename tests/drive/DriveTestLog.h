// The lines the engine log holds, without their time stamps, for checking
// what the device layer wrote.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/support/logging/KLogger.h"
#include "tests/testkit/TempDir.h"

inline std::vector<std::string> EngineLogLines()
{
    TempDir dir;
    const std::string path = dir.File("log.txt");
    GetLogger()->SaveToFile(KString(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
        if (unit == u'\r')
            continue;
        if (unit == u'\n') {
            // "HH:MM:SS " in front of lines outside blocks.
            if (line.size() >= 9 && line[2] == ':' && line[5] == ':' && line[8] == ' ')
                line.erase(0, 9);
            lines.push_back(line);
            line.clear();
            continue;
        }
        line += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return lines;
}
