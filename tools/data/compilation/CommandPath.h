// What the path word of a compilation tool's command line names, and the
// entries a "folder/*" path stands for.
#pragma once

#include <string>
#include <vector>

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

// The entries of the folder a "folder/*" path names, in the order the file
// system gives them; none when it is not a folder.
std::vector<std::string> FolderEntries(const std::string& contentsPath);

// The word at index, empty when the command line is shorter.
const std::string& CommandWord(const std::vector<std::string>& words, std::size_t index);

// A command-line word in upper case, as the tools compare their flags.
std::string UpperWord(std::string text);

} // namespace Quorvex
