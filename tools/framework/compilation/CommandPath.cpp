/*
 * Sorts a command line's path word into one kind by its spelling first and the file system second,
 * and builds the missing check on that same sorting, so both agree on what the word names.
 */
#include "tools/framework/compilation/CommandPath.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace Quorvex {

namespace {

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string UpperWord(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

CommandPathKind ClassifyCommandPath(const std::string& path)
{
    // Tested before any look at the file system, so an existing file whose name ends in an
    // asterisk still counts as folder contents.
    if (!path.empty() && path.back() == '*')
        return CommandPathKind::FolderContents;
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name == "templist.tmp")
        return CommandPathKind::TempList;
    if (IsFolder(path))
        return CommandPathKind::Folder;
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && UpperWord(name.substr(dot)) == ".VXCL")
        return CommandPathKind::CompilationFile;
    return CommandPathKind::File;
}

bool CommandPathMissing(const std::string& path)
{
    struct stat info {};
    switch (ClassifyCommandPath(path)) {
    case CommandPathKind::TempList: return false;
    case CommandPathKind::FolderContents: {
        // A bare "*" leaves an empty folder name here, which stands for the current directory.
        std::string folder = path.substr(0, path.size() - 1);
        return !IsFolder(folder.empty() ? "." : folder);
    }
    default: return stat(path.c_str(), &info) != 0;
    }
}

} // namespace Quorvex
