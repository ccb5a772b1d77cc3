// Brasko's command line: up to six words (type, path, drive, burn flag,
// disc name, exit flag), as the launcher, a desktop entry or a script
// hands them over.
#pragma once

#include <string>
#include <vector>

#include "tools/framework/CommandLine.h"

namespace Quorvex {

struct BraskoArguments {
    // "DATA", "ISO", "UDF" or "BOOT" (any other word is kept as given,
    // upper-cased, and makes a data disc).
    std::string compilationType = "DATA";
    // Without a trailing '/'; empty when no path was given.
    std::string path;
    std::string drive;
    // "-B" burn at once, "-M" continue the disc's last session, "-BM" both.
    std::string burn;
    std::string name;
    // "-X": close after the burn without asking to save.
    std::string exit;

    bool BurnAtOnce() const { return Quorvex::BurnAtOnce(burn); }
    bool ContinueDisc() const { return Quorvex::ContinueDisc(burn); }
    bool ExitAfterBurn() const { return ExitAfterRun(exit); }
    bool BootDisc() const { return compilationType == "BOOT"; }
};

// The words after the program's name.
BraskoArguments ParseBraskoArguments(const std::vector<std::string>& words);

// What the path word names.
enum class CommandPathKind : unsigned char {
    FolderContents,  // ends with "*": the folder's entries go to the root
    TempList,        // file name "templist.tmp": the settings folder's path list
    Folder,          // an existing folder: one top-level folder
    CompilationFile, // extension ".vxcl" in any case
    File,            // anything else, added as one file
};

CommandPathKind ClassifyCommandPath(const std::string& path);

} // namespace Quorvex
