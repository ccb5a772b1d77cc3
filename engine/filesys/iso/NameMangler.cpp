#include "engine/filesys/iso/NameMangler.h"

#include <algorithm>

#include "engine/filesys/iso/FieldWriters.h"

namespace FileSys::ISOLib {

namespace {

int DecimalDigits(int n)
{
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

// The first count code units, one fewer when the cut would split a
// surrogate pair: readers cannot decode half a character.
KString WholeLeft(const KString& text, int count)
{
    if (count > 0 && count < text.GetLength()) {
        const char16_t last = text.GetAt(count - 1);
        if (last >= 0xD800 && last <= 0xDBFF)
            --count;
    }
    return text.Left(count);
}

KString Decimal(int n)
{
    return KString::Formatted("%d", n);
}

std::u16string StemKey(const KString& base, const KString& extension)
{
    std::u16string key(base.WideStr(), static_cast<std::size_t>(base.GetLength()));
    key.push_back(u'\0');
    key.append(extension.WideStr(), static_cast<std::size_t>(extension.GetLength()));
    return key;
}

// Marks [first, last) taken, merging with neighbouring runs.
void AddRun(std::map<int, int>& runs, int first, int last)
{
    auto next = runs.upper_bound(first);
    if (next != runs.begin()) {
        auto previous = std::prev(next);
        if (previous->second >= first) {
            first = previous->first;
            last = std::max(last, previous->second);
            runs.erase(previous);
        }
    }
    next = runs.lower_bound(first);
    while (next != runs.end() && next->first <= last) {
        last = std::max(last, next->second);
        next = runs.erase(next);
    }
    runs[first] = last;
}

// The end of the run holding n, or n when no run holds it.
int SkipTaken(const std::map<int, int>& runs, int n)
{
    auto next = runs.upper_bound(n);
    if (next == runs.begin())
        return n;
    auto run = std::prev(next);
    return n < run->second ? run->second : n;
}

} // namespace

NameMangler::NameMangler(const NameLimits& fileLimits, const NameLimits& dirLimits, bool ignoreCase)
    : m_fileLimits(fileLimits), m_dirLimits(dirLimits), m_limits(fileLimits), m_ignoreCase(ignoreCase)
{
}

std::u16string NameMangler::Key(const KString& name) const
{
    const KString key = m_ignoreCase ? name.Upper() : name;
    return std::u16string(key.WideStr(), static_cast<std::size_t>(key.GetLength()));
}

void NameMangler::AddFileName(const KString& name, KString& out)
{
    m_limits = m_fileLimits;
    out = MangleName(name);
    Record(out);
}

void NameMangler::AddDirName(const KString& name, KString& out)
{
    m_limits = m_dirLimits;
    out = MangleName(name);
    Record(out);
}

bool NameMangler::IsUsed(const KString& name) const
{
    return m_used.count(Key(name)) != 0;
}

void NameMangler::Record(const KString& name)
{
    m_used.insert(Key(name));
}

KString NameMangler::MangleName(const KString& name)
{
    const int dot = name.ReverseFind(u'.');
    const KString base = dot < 0 ? name : name.Left(dot);
    const KString extension = dot < 0 ? KString() : name.Mid(dot + 1);

    const int joinedLength = base.GetLength() + (extension.IsEmpty() ? 0 : extension.GetLength() + 1);
    // A name that fits is kept as it is, a trailing dot included.
    if (base.GetLength() <= m_limits.base && extension.GetLength() <= m_limits.extension &&
        joinedLength + (dot == name.GetLength() - 1 ? 1 : 0) <= m_limits.total && !IsUsed(name))
        return name;
    if (m_limits.base == 8)
        return MangleShort(base, extension);
    return MangleLong(base, extension);
}

KString NameMangler::NumberedShort(const KString& base, const KString& extension, int n) const
{
    const int keep = std::max(0, 7 - DecimalDigits(n));
    return JoinNameExt(WholeLeft(base, keep) + Decimal(n), extension);
}

// The 8.3 form: extension cut, dots in the base made '_', base cut to 8,
// then numbered from the directory's running counter on a clash.
KString NameMangler::MangleShort(const KString& originalBase, const KString& originalExtension)
{
    const KString extension = WholeLeft(originalExtension, std::max(0, m_limits.extension));
    KString base = originalBase;
    for (int i = 0; i < base.GetLength(); ++i)
        if (base.GetAt(i) == u'.')
            base.SetAt(i, u'_');
    base = WholeLeft(base, 8);
    // A name such as ".cache" would lose everything; keep its text as the
    // base so the identifier is never empty.
    if (base.IsEmpty() && extension.IsEmpty()) {
        base = KString(u"_") + originalExtension;
        for (int i = 0; i < base.GetLength(); ++i)
            if (base.GetAt(i) == u'.')
                base.SetAt(i, u'_');
        base = WholeLeft(base, 8);
    }

    KString joined = JoinNameExt(base, extension);
    if (!IsUsed(joined)) {
        m_counter = 0;
        return joined;
    }

    std::map<int, int>& runs = m_taken[StemKey(base, extension)];
    const int first = m_counter;
    int n = SkipTaken(runs, first);
    for (;;) {
        KString candidate = NumberedShort(base, extension, n);
        if (!IsUsed(candidate)) {
            if (n > first)
                AddRun(runs, first, n);
            m_counter = n;
            return candidate;
        }
        n = SkipTaken(runs, n + 1);
    }
}

KString NameMangler::NumberedLong(const KString& base, const KString& extension, int n) const
{
    const KString suffix = Decimal(n);
    KString ext = extension;
    int room = std::min(m_limits.base, m_limits.total - (ext.IsEmpty() ? 0 : ext.GetLength() + 1));
    if (room < suffix.GetLength()) {
        // Make room for the number at the extension's expense.
        const int cut = std::max(0, m_limits.total - suffix.GetLength() - 1);
        ext = WholeLeft(ext, cut);
        room = std::min(m_limits.base, m_limits.total - (ext.IsEmpty() ? 0 : ext.GetLength() + 1));
    }
    return JoinNameExt(WholeLeft(base, std::max(0, room - suffix.GetLength())) + suffix, ext);
}

// The longer limits: cut the base, then the extension, until the name
// fits. A result that clashes with a name already given gets a number in
// place of its last base characters, so names in a directory stay unique.
KString NameMangler::MangleLong(KString base, KString extension)
{
    // The dot counts only when there is an extension to join.
    const int baseRoom = m_limits.base - (extension.IsEmpty() ? 0 : extension.GetLength() + 1);
    if (baseRoom >= 0)
        base = WholeLeft(base, baseRoom);
    for (;;) {
        const int total = base.GetLength() + (extension.IsEmpty() ? 0 : extension.GetLength() + 1);
        const int excess = total - m_limits.total;
        if (excess <= 0)
            break;
        if (!extension.IsEmpty()) {
            if (extension.GetLength() > excess)
                extension = WholeLeft(extension, extension.GetLength() - excess);
            else
                extension.Empty();
        } else {
            base = WholeLeft(base, std::max(0, base.GetLength() - excess));
        }
    }

    KString joined = JoinNameExt(base, extension);
    if (!IsUsed(joined))
        return joined;

    std::map<int, int>& runs = m_taken[StemKey(base, extension)];
    int n = SkipTaken(runs, 1);
    for (;;) {
        KString candidate = NumberedLong(base, extension, n);
        if (!IsUsed(candidate)) {
            if (n > 1)
                AddRun(runs, 1, n);
            return candidate;
        }
        n = SkipTaken(runs, n + 1);
    }
}

} // namespace FileSys::ISOLib
