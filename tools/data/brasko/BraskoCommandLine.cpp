/*
 * Turns the launch words into a BraskoArguments record and sorts a path into a kind by its text
 * first and a disk lookup second.
 */
#include "tools/data/brasko/BraskoCommandLine.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace Quorvex {

namespace {

constexpr CommandWord kBraskoWords[] = {
    {"type", WordKind::Upper, "DATA"}, {"path", WordKind::Path}, {"drive", WordKind::Upper},
    {"burn", WordKind::Upper},         {"name", WordKind::Text}, {"exit", WordKind::Upper},
};

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

BraskoArguments ParseBraskoArguments(const std::vector<std::string>& words)
{
    const CommandLine line(kBraskoWords, words);
    // The braces fill the fields by position, so these six must keep the order in which the struct
    // declares them.
    return {line["type"], line["path"], line["drive"], line["burn"], line["name"], line["exit"]};
}

CommandPathKind ClassifyCommandPath(const std::string& path)
{
    if (!path.empty() && path.back() == '*')
        return CommandPathKind::FolderContents;
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name == "templist.tmp")
        return CommandPathKind::TempList;
    // Tested before the extension, so an existing folder named "x.vxcl" is a Folder, not a
    // compilation.
    if (IsFolder(path))
        return CommandPathKind::Folder;
    const auto dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    // "Mix.vxcl" gives ".VXCL", dot included. The unsigned char parameter matters because toupper
    // is undefined for negative values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (extension == ".VXCL")
        return CommandPathKind::CompilationFile;
    return CommandPathKind::File;
}

} // namespace Quorvex
