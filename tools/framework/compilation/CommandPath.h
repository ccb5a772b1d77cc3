// What the path word of a compilation tool's command line names.
#pragma once

#include <string>

namespace Quorvex {

// What the path word names.
enum class CommandPathKind : unsigned char {
    FolderContents,  // ends with "*": the folder's entries go to the root
    TempList,        // file name "templist.tmp": the settings folder's path list
    Folder,          // an existing folder: one top-level folder
    CompilationFile, // extension ".vxcl" in any case
    File,            // anything else, added as one file
};

CommandPathKind ClassifyCommandPath(const std::string& path);
// True when what the path names is not there: the folder of "folder/*", or
// the folder or file itself (the settings folder's path list is checked
// where it is read).
bool CommandPathMissing(const std::string& path);

} // namespace Quorvex
