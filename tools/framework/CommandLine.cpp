/*
 * Turns a program's words into named values by the tool's table, and offers small helpers that
 * interpret such values. The constructor stores one value per table row, so a lookup by a row's
 * name finds an entry even when the user gave no such word. The flag tests compare exactly and
 * rely on the table having upper-cased the word.
 */
#include "tools/framework/CommandLine.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace Quorvex {

namespace {

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string Taken(WordKind kind, std::string word)
{
    switch (kind) {
    case WordKind::Upper: return Upper(std::move(word));
    case WordKind::Path:
        // "/" alone stays: without it the path would name nothing.
        if (word.size() > 1 && word.back() == '/')
            word.pop_back();
        return word;
    case WordKind::Text: break;
    }
    return word;
}

} // namespace

CommandLine::CommandLine(std::span<const CommandWord> table, const std::vector<std::string>& words)
{
    // An empty first word counts as missing too. The words "" and "-B" leave every row at its
    // absent value, and "-B" is dropped; "DATA" alone fills the first row and leaves the later
    // ones at theirs.
    const bool read = !words.empty() && !words.front().empty();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const CommandWord& row = table[i];
        std::string value = read && i < words.size() ? Taken(row.kind, words[i]) : std::string(row.absent);
        m_values.emplace_back(row.name, std::move(value));
    }
}

const std::string& CommandLine::operator[](std::string_view name) const
{
    for (const auto& [key, value] : m_values)
        if (key == name)
            return value;
    throw std::out_of_range("no command-line word \"" + std::string(name) + "\"");
}

bool BurnAtOnce(const std::string& burnWord)
{
    return burnWord == "-B" || burnWord == "-BM";
}

bool ContinueDisc(const std::string& burnWord)
{
    return burnWord == "-M" || burnWord == "-BM";
}

bool ExitAfterRun(const std::string& exitWord)
{
    return exitWord == "-X";
}

int DriveEntryFor(const std::vector<std::string>& entries, const std::string& driveWord)
{
    if (driveWord.size() != 1)
        return -1;
    // The first match wins and case must agree: "e" does not find "E: Recorder". Empty entries are
    // passed over before their first character is read.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].empty() && entries[i][0] == driveWord[0])
            return static_cast<int>(i);
    return -1;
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
