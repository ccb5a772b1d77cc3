#include "engine/support/files/HostPath.h"

#include <sys/stat.h>

namespace {

bool IsSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

int LastSeparator(const KString& path)
{
    const int slash = path.ReverseFind(u'/');
    const int backslash = path.ReverseFind(u'\\');
    return slash > backslash ? slash : backslash;
}

} // namespace

bool IsForbiddenPathChar(char16_t c)
{
    switch (c) {
    case u'*':
    case u'"':
    case u'?':
    case u'<':
    case u'>':
    case u'|': return true;
    default: return false;
    }
}

bool HasForbiddenPathChar(const KString& text)
{
    const char16_t* p = text.WideStr();
    for (int i = 0; i < text.GetLength(); ++i) {
        if (IsForbiddenPathChar(p[i]))
            return true;
    }
    return false;
}

void SplitPath(const KString& path, KString& folder, KString& name)
{
    const int at = LastSeparator(path);
    if (at < 0) {
        folder.Empty();
        name = path;
        return;
    }
    // path may be the same object as folder or name.
    KString whole(path);
    folder = whole.Left(at + 1);
    name = whole.Mid(at + 1);
}

bool CheckPath(KString path, bool mustExist)
{
    // A host name may hold any character but the separator: the disc-side
    // rules of each file system apply to the names on the disc only.
    if (path.IsEmpty())
        return false;
    if (!mustExist)
        return true;
    // The root keeps its separator, as does a drive root (X:\).
    const bool root = path.GetLength() == 1 || (path.GetLength() >= 2 && path.GetAtFromEnd(1) == u':');
    if (IsSeparator(path.GetAtFromEnd(0)) && !root)
        path.Truncate(path.GetLength() - 1);
    const char* narrow = path.AnsiStr();
    if (*narrow == 0)
        return false;
    struct stat st;
    return ::stat(narrow, &st) == 0;
}

bool IsValidFileName(const KString& name, bool noSeparators)
{
    if (HasForbiddenPathChar(name))
        return false;
    if (noSeparators && (name.Find(u'/') >= 0 || name.Find(u'\\') >= 0 || name.Find(u':') >= 0))
        return false;
    return true;
}

void AppendBackslash(KString& text)
{
    if (text.IsEmpty() || IsSeparator(text.GetAtFromEnd(0)))
        return;
    text += text.GetAt(0) == u'/' ? u'/' : u'\\';
}
