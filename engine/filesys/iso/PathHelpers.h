#pragma once

#include "engine/support/text/KString.h"

namespace FileSys {

// Host paths use '/', project paths '\'; both count as separators here.

// Text up to and including the last separator; empty without one.
KString ExtractFilePath(const KString& path);
// Text after the last separator; the whole path without one.
KString ExtractFileName(const KString& path);
// The last folder of the path's folder part with its leading separator
// (when it has one) and a trailing one: C:\a\b\f.txt gives \b\, C:\f.txt
// gives C:\; a lone backslash when the path has no separator.
KString ExtractLastFolder(const KString& path);
// The C library's atoi of the narrow form.
int ParseInt(const KString& text);
// Sleeps count / 1000 milliseconds (rounded down).
void SleepMicroseconds(unsigned int count);

} // namespace FileSys
