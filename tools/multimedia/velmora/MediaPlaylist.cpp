/*
 * Reads the file paths out of a playlist in two steps: the first collects raw entries, the second
 * filters them by their first character and, for relative ones, by whether the file exists. A PLS
 * file is parsed as a settings document, anything else line by line.
 */
#include "tools/multimedia/velmora/MediaPlaylist.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "tools/framework/PlsEntries.h"
#include "tools/framework/SettingsFile.h"

namespace Velmora {

namespace {

std::string UpperExtension(const std::string& path)
{
    // A dot before the last slash belongs to a folder: /my.music/list gives an empty result,
    // /a/b.m3u gives .M3U.
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension;
}

bool IsFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::string> RawEntries(const std::string& path)
{
    std::vector<std::string> entries;
    if (UpperExtension(path) == ".PLS") {
        Quorvex::TSettingsFile list(path);
        list.Load();
        for (const Quorvex::PlsEntry& entry : Quorvex::ReadPlsEntries(list.Document()))
            entries.push_back(entry.file);
        return entries;
    }
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // Lists with CRLF line ends leave a carriage return that would become part of the file
        // name.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        entries.push_back(line);
    }
    return entries;
}

} // namespace

bool IsPlaylistFile(const std::string& path)
{
    const std::string extension = UpperExtension(path);
    return extension == ".PLS" || extension == ".M3U" || extension == ".M3U8";
}

std::vector<std::string> ReadPlaylistEntries(const std::string& path)
{
    if (!IsFile(path))
        return {};
    // /music/list.m3u gives /music/. Without a slash, npos + 1 wraps to 0 and the folder is empty,
    // so plain names are looked up in the current directory.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    std::vector<std::string> files;
    for (const std::string& entry : RawEntries(path)) {
        if (entry.empty())
            continue;
        // Absolute paths are taken without a check. Entries starting with neither a slash nor a
        // letter or digit, such as #EXTINF lines, are dropped.
        const unsigned char first = static_cast<unsigned char>(entry.front());
        if (first == '/') {
            files.push_back(entry);
        } else if (std::isalnum(first)) {
            if (entry.find('/') != std::string::npos) {
                if (IsFile(entry))
                    files.push_back(entry);
            } else if (IsFile(folder + entry)) {
                files.push_back(folder + entry);
            }
        }
    }
    return files;
}

} // namespace Velmora
