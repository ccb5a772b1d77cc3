/*
 * Splits path text at its last '/' or '\', which the three path functions find through one shared
 * backward scan, and adds two thin wrappers for number parsing and sleeping.
 */
#include "engine/filesys/iso/PathHelpers.h"

#include <cstdlib>

#include "engine/support/time/KClock.h"

namespace FileSys {

namespace {

int LastSeparator(const KString& path)
{
    for (int i = path.GetLength() - 1; i >= 0; --i) {
        const char16_t c = path.GetAt(i);
        if (c == u'/' || c == u'\\')
            return i;
    }
    return -1;
}

} // namespace

KString ExtractFilePath(const KString& path)
{
    const int separator = LastSeparator(path);
    return separator < 0 ? KString() : path.Left(separator + 1);
}

KString ExtractFileName(const KString& path)
{
    const int separator = LastSeparator(path);
    return separator < 0 ? path : path.Mid(separator + 1);
}

KString ExtractLastFolder(const KString& path)
{
    const int separator = LastSeparator(path);
    if (separator < 0)
        return KString(u"\\");
    const KString folder = path.Left(separator);
    const int previous = LastSeparator(folder);
    // The separator before the folder stays, so a/b/f.txt gives /b/. The closing one is copied
    // from the path, which keeps its own style.
    KString last = previous < 0 ? folder : folder.Mid(previous);
    last += path.GetAt(separator);
    return last;
}

int ParseInt(const KString& text)
{
    return std::atoi(text.AnsiStr());
}

void SleepMicroseconds(unsigned int count)
{
    // The integer division makes 2500 sleep 2 milliseconds and 999 pass 0.
    KClock::Sleep(count / 1000);
}

} // namespace FileSys
