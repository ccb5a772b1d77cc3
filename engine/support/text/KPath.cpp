/*
 * Keeps project paths in one backslash form and takes them apart by index; the constructors
 * normalise once, but later edits through KString methods do not normalise again.
 */
#include "engine/support/text/KPath.h"

#include "engine/support/files/HostPath.h"

KPath::KPath(const KString& text) : KString(text)
{
    Normalize();
}

KPath::KPath(const char16_t* text) : KString(text)
{
    Normalize();
}

KPath::KPath(const char* text) : KString(text)
{
    Normalize();
}

void KPath::Normalize()
{
    // A lone backslash becomes the empty path.
    if (GetAtFromEnd(0) == u'\\')
        Truncate(GetLength() - 1);
    if (GetLength() >= 2 && GetAt(0) == u'\\' && GetAt(1) == u'\\')
        Delete(0, 1);
}

KString KPath::GetFirstComponent() const
{
    // GetAt gives 0 on an empty path, so no length check is needed.
    const int start = GetAt(0) == u'\\' ? 1 : 0;
    const int end = Find(u'\\', start);
    return end < 0 ? Mid(start) : Mid(start, end - start);
}

void KPath::RemoveFirstComponent()
{
    const int start = GetAt(0) == u'\\' ? 1 : 0;
    const int end = Find(u'\\', start);
    // For \dir\file end is 4, so Delete leaves \file.
    if (end < 0)
        Empty();
    else
        Delete(0, end);
}

bool KPath::IsValidProjectPath() const
{
    if (HasForbiddenPathChar(*this))
        return false;
    if (!IsEmpty() && GetAt(0) != u'\\')
        return false;
    return Find(u"\\\\") < 0 && Find(u':') < 0;
}

void KPath::Split(KString* folder, KString* name) const
{
    const int slash = ReverseFind(u'\\');
    if (folder != nullptr)
        *folder = slash < 0 ? KString() : Left(slash);
    if (name != nullptr)
        *name = Mid(slash + 1);
}
