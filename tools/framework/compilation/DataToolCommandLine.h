// The data tools' command line: up to six words (type, path, drive, burn
// flag, disc name, exit flag), as the launcher, a desktop entry or a script
// hands them over. Each tool reads its own burn flags.
#pragma once

#include <string>
#include <vector>

#include "tools/framework/compilation/CommandPath.h"
#include "tools/framework/CommandLine.h"

namespace Quorvex {

struct DataToolArguments {
    // "DATA", "ISO", "UDF" or "BOOT" (any other word is kept as given,
    // upper-cased, and makes a data disc).
    std::string compilationType = "DATA";
    // Without a trailing '/'; empty when no path was given.
    std::string path;
    std::string drive;
    // The data disc tool: "-B" burn at once, "-M" continue the disc's last
    // session, "-BM" both; the spanning tool: "-B" and its disc-size flags.
    std::string burn;
    std::string name;
    // "-X": close after the burn without asking to save.
    std::string exit;

    bool BurnAtOnce() const { return Quorvex::BurnAtOnce(burn); }
    bool ContinueDisc() const { return Quorvex::ContinueDisc(burn); }
    bool ExitAfterBurn() const { return ExitAfterRun(exit); }
    bool BootDisc() const { return compilationType == "BOOT"; }
};

// The words after the program's name; absentType stands for a missing type.
DataToolArguments ParseDataToolArguments(const std::vector<std::string>& words, const char* absentType = "DATA");

} // namespace Quorvex
