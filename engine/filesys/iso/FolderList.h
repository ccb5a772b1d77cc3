#pragma once

#include <vector>

#include "engine/support/text/KString.h"

namespace FileSys {

// Lists the entries of a host folder that match a wildcard pattern
// (folder/name-pattern) with the matching rules of the Windows shell: '*'
// any run, '?' one character, case ignored, "*.*" every entry. Each match
// except "." and ".." is added as the pattern's folder part followed by
// the entry name. Returns 0 when something matched (an existing empty
// folder matches its own "." entry), 1 when nothing matched or the folder
// cannot be read.
int ListFolder(const KString& pattern, std::vector<KString>& list);
// Empties a list made by ListFolder.
void FreeFolderList(std::vector<KString>& list);
// With addWildcard, trailing separators are dropped and "/*" appended;
// true when ListFolder of the result finds anything. Without it the path
// itself must be found as an entry of its parent (a trailing separator
// fails).
bool FolderExists(const KString& path, bool addWildcard);
// True when stat succeeds (files and folders).
bool FileExists(const KString& path);
// The wildcard test on its own.
bool MatchesWildcard(const KString& name, const KString& pattern);

} // namespace FileSys
