// A tool's command line: positional words, each declared once in the
// tool's table with how it is taken. The launcher, desktop entries and
// scripts hand the words over in that order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvex {

enum class WordKind : std::uint8_t {
    Upper, // upper-cased: a type word ("DATA", "ISO") or a flag ("-B", "-BM", "-X")
    Path,  // a file or folder as given, without a trailing '/' ("/" alone stays)
    Text,  // as given: a disc name, or a drive letter whose case matters
};

struct CommandWord {
    const char* name;
    WordKind kind;
    // The value when the word is missing, and for every word when the
    // first one is missing: without it the rest of the line is not read.
    const char* absent = "";
};

class CommandLine {
public:
    // The words after the program's name, taken by the table's rows in order;
    // words beyond the table are ignored.
    CommandLine(std::span<const CommandWord> table, const std::vector<std::string>& words);

    // The word of that name; a name the table lacks throws std::out_of_range,
    // so a misspelt name fails at once instead of reading as empty.
    const std::string& operator[](std::string_view name) const;

private:
    std::vector<std::pair<std::string, std::string>> m_values;
};

// The burn word: "-B" burns at once, "-M" continues the disc's last
// session, "-BM" does both. The exit word "-X" closes the tool after its run.
bool BurnAtOnce(const std::string& burnWord);
bool ContinueDisc(const std::string& burnWord);
bool ExitAfterRun(const std::string& exitWord);

// The drive box entry a drive word selects: the entry whose first
// character is the word, which must be one character ("E", not "E:");
// -1 when none does.
int DriveEntryFor(const std::vector<std::string>& entries, const std::string& driveWord);

// The entries of the folder a "folder/*" word names, in the order the file
// system gives them; none when it is not a folder.
std::vector<std::string> FolderEntries(const std::string& contentsPath);

} // namespace Quorvex
