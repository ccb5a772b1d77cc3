#pragma once

#include "engine/support/text/KString.h"

// Checks and splits of host paths and names. Host paths are POSIX paths;
// the backslash is accepted as a separator too.

// The six characters no path or name may hold: * " ? < > |
bool IsForbiddenPathChar(char16_t c);
bool HasForbiddenPathChar(const KString& text);

// At the last separator: folder up to and including it, name after it.
void SplitPath(const KString& path, KString& folder, KString& name);
// False for an empty path; true when mustExist is false; else whether the
// path (without a trailing separator, the root "/" kept) exists.
bool CheckPath(KString path, bool mustExist);
// False with a forbidden character, or, with noSeparators, a separator
// (slash or backslash) or a colon.
bool IsValidFileName(const KString& name, bool noSeparators);
// Appends a separator unless the text is empty or already ends with one:
// a slash to a host path that starts with one, else a backslash.
void AppendBackslash(KString& text);
