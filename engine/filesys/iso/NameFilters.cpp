/*
 * Turns characters that a target's names cannot hold into underscores, with separate filters for
 * ISO 9660, Joliet, Rock Ridge and UDF. The filters share Replace, which swaps one character for
 * one, and differ in the test they give it. Different names can come out equal: "a:b" and "a?b"
 * both become "A_B" in the ISO filter without keepCase.
 */
#include "engine/filesys/iso/NameFilters.h"

#include <utility>

#include "engine/support/tables/NameCharSets.h"

namespace FileSys::ISOLib {

namespace {

// The set ends at its zero character, so a zero c is not found in it.
bool InSet(char16_t c, const char16_t* set)
{
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}

template <class Reject>
KString Replace(KString name, Reject reject)
{
    const int length = name.GetLength();
    for (int i = 0; i < length; ++i)
        if (reject(name.GetAt(i)))
            name.SetAt(i, u'_');
    return name;
}

bool RejectedByJoliet(char16_t c)
{
    return c < 0x20 || InSet(c, kJolietForbiddenChars);
}

} // namespace

KString ISONameFilter(const KString& name, bool keepCase)
{
    KString text = keepCase ? name : name.Upper();
    return Replace(std::move(text), [keepCase](char16_t c) {
        const bool accepted = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'.' ||
                              (keepCase && c >= u'a' && c <= u'z');
        return !accepted;
    });
}

KString ISOIdentifierFilter(const KString& name, bool keepCase, bool isFile)
{
    KString text = ISONameFilter(name, keepCase);
    // Only a file's last dot survives: "my.file.txt" becomes "MY_FILE.TXT" as a file and
    // "MY_FILE_TXT" as a directory, where -1 matches no index.
    const int separator = isFile ? text.ReverseFind(u'.') : -1;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text.GetAt(i) == u'.' && i != separator)
            text.SetAt(i, u'_');
    // An empty extension's separator is the builder's to add, after the
    // name is made unique.
    if (separator >= 0 && separator == text.GetLength() - 1)
        text.Truncate(separator);
    return text;
}

KString JolietNameFilter(const KString& name)
{
    return Replace(name, RejectedByJoliet);
}

KString RockRidgeNameFilter(const KString& name)
{
    return Replace(name, [](char16_t c) { return c == u'/'; });
}

KString UDFNameFilter(const KString& name, bool keepNonAscii)
{
    return Replace(name, [keepNonAscii](char16_t c) {
        return (!keepNonAscii && c > 127) || c < 0x20 || InSet(c, kUdfForbiddenChars);
    });
}

} // namespace FileSys::ISOLib
