/*
 * Turns the words of a compilation tool's command line into arguments and decides what the path
 * word names. Flags are put in upper case for comparing, while path and disc name keep their case.
 * FolderEntries then lists the folder behind a path that ends with a star.
 */
#include "tools/data/compilation/DataToolCommandLine.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace Quorvex {

namespace {

// toupper is undefined for negative values, so the bytes pass as unsigned char.
std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Returns a reference, so the empty word is a static and the caller's words must outlive the
// result.
const std::string& Word(const std::vector<std::string>& words, std::size_t index)
{
    static const std::string none;
    return index < words.size() ? words[index] : none;
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

DataToolArguments ParseDataToolArguments(const std::vector<std::string>& words)
{
    DataToolArguments arguments;
    if (words.empty())
        return arguments;
    arguments.compilationType = Upper(words[0]);
    arguments.path = Word(words, 1);
    // "/" alone stays: without it the path would name nothing.
    if (arguments.path.size() > 1 && arguments.path.back() == '/')
        arguments.path.pop_back();
    arguments.drive = Upper(Word(words, 2));
    arguments.burn = Upper(Word(words, 3));
    arguments.name = Word(words, 4);
    arguments.exit = Upper(Word(words, 5));
    return arguments;
}

CommandPathKind ClassifyCommandPath(const std::string& path)
{
    // The order of the tests decides: a folder called "a.vxcl" is a Folder, because the extension
    // is looked at last.
    if (!path.empty() && path.back() == '*')
        return CommandPathKind::FolderContents;
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name == "templist.tmp")
        return CommandPathKind::TempList;
    if (IsFolder(path))
        return CommandPathKind::Folder;
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && Upper(name.substr(dot)) == ".VXCL")
        return CommandPathKind::CompilationFile;
    return CommandPathKind::File;
}

std::vector<std::string> FolderEntries(const std::string& contentsPath)
{
    std::vector<std::string> entries;
    const auto slash = contentsPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : contentsPath.substr(0, slash == 0 ? 1 : slash);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return entries;
    const std::string prefix = folder == "/" ? "/" : folder + "/";
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            entries.push_back(prefix + name);
    }
    closedir(dir);
    return entries;
}

} // namespace Quorvex
