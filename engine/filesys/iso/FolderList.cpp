/*
 * Finds host files and folders by wildcard on top of the POSIX directory calls. ListFolder does
 * the reading and tests each name with MatchesWildcard; FolderExists builds a pattern and asks
 * ListFolder, while FileExists needs only a stat.
 */
#include "engine/filesys/iso/FolderList.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

#include "engine/filesys/iso/PathHelpers.h"
#include "engine/support/text/CharClass.h"
#include "engine/support/files/KStat.h"

namespace FileSys {

namespace {

// '*' any run, '?' one unit, case ignored; linear backtracking on the last
// star.
bool GlobMatch(const char16_t* name, int nameLength, const char16_t* pattern, int patternLength)
{
    int n = 0, p = 0, starP = -1, starN = 0;
    while (n < nameLength) {
        if (p < patternLength && pattern[p] == u'*') {
            // Remembers the star and where it began, first letting it match nothing.
            starP = p++;
            starN = n;
        } else if (p < patternLength && (pattern[p] == u'?' || UpperCaseUnit(pattern[p]) == UpperCaseUnit(name[n]))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            // On a mismatch the last star takes one more unit and the rest is tried again: for
            // "aab" and "*ab", the star first takes nothing, then "a".
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the pattern match an empty run.
    while (p < patternLength && pattern[p] == u'*')
        ++p;
    return p == patternLength;
}

} // namespace

bool MatchesWildcard(const KString& name, const KString& pattern)
{
    if (pattern == u"*.*")
        return true;
    const char16_t* text = name.WideStr();
    const char16_t* wild = pattern.WideStr();
    const int patternLength = pattern.GetLength();
    if (GlobMatch(text, name.GetLength(), wild, patternLength))
        return true;
    // As in the Windows shell, a final ".*" also matches a name without
    // any extension ("readme.*" finds readme).
    return patternLength >= 2 && wild[patternLength - 2] == u'.' && wild[patternLength - 1] == u'*' &&
           GlobMatch(text, name.GetLength(), wild, patternLength - 2);
}

int ListFolder(const KString& pattern, std::vector<KString>& list)
{
    const KString folder = ExtractFilePath(pattern);
    const KString namePattern = ExtractFileName(pattern);
    if (namePattern.IsEmpty())
        return 1;

    DIR* directory = opendir(folder.IsEmpty() ? "." : folder.Utf8Str());
    if (!directory)
        return 1;
    bool found = false;
    bool failed = false;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        const dirent* entry = readdir(directory);
        if (!entry) {
            failed = errno != 0;
            break;
        }
        const KString name(entry->d_name);
        // A name that is not valid UTF-8 cannot be addressed by engine text.
        if (name.IsEmpty() || !MatchesWildcard(name, namePattern))
            continue;
        // Set before "." and ".." are skipped, so they count as matches without being listed.
        found = true;
        if (name == u"." || name == u"..")
            continue;
        list.push_back(folder + name);
    }
    closedir(directory);
    // After a read error the entries found so far stay in the list.
    return found && !failed ? 0 : 1;
}

void FreeFolderList(std::vector<KString>& list)
{
    // The swap also gives back the memory, which clear() would keep.
    std::vector<KString>().swap(list);
}

bool FolderExists(const KString& path, bool addWildcard)
{
    KString pattern = path;
    if (addWildcard) {
        while (!pattern.IsEmpty() && (pattern.GetAtFromEnd(0) == u'/' || pattern.GetAtFromEnd(0) == u'\\'))
            pattern.Truncate(pattern.GetLength() - 1);
        pattern += u"/*";
    }
    std::vector<KString> list;
    return ListFolder(pattern, list) == 0;
}

bool FileExists(const KString& path)
{
    struct stat status;
    return KStat(path, &status) == 0;
}

} // namespace FileSys
