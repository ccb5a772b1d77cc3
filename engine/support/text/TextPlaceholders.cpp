/*
 * Fills printf-style placeholders with ready-made strings in the order they occur, treating the
 * text only as data. Replacing and testing share one scanner, so both agree on what counts as a
 * placeholder, and both step over "%%" before they ask it.
 */
#include "engine/support/text/TextPlaceholders.h"

namespace {

bool IsOneOf(char16_t c, const char16_t* set)
{
    for (; *set; ++set) {
        if (*set == c)
            return true;
    }
    return false;
}

// Length of the placeholder starting at `at` (a '%'), 0 when the '%' does
// not start one: flags, width, precision and length modifier, then the
// conversion letter.
int PlaceholderLength(const KString& text, int at)
{
    const int length = text.GetLength();
    int i = at + 1;
    // Each group is taken greedily in printf order: "%-5.2f" gives 6, "%5-d" gives 0. A space is
    // not accepted as a flag, so the '%' in "100% done" stays plain text.
    while (i < length && IsOneOf(text[i], u"-+#0"))
        ++i;
    while (i < length && IsOneOf(text[i], u"0123456789*."))
        ++i;
    while (i < length && IsOneOf(text[i], u"hlLqjzt"))
        ++i;
    if (i < length && IsOneOf(text[i], u"diouxXeEfFgGaAcCsSp"))
        return i + 1 - at;
    return 0;
}

} // namespace

KString FillPlaceholders(const KString& text, const std::vector<KString>& values)
{
    KString filled;
    std::size_t next = 0;
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (c != u'%') {
            filled += c;
            continue;
        }
        if (i + 1 < length && text[i + 1] == u'%') {
            filled += u'%';
            ++i;
            continue;
        }
        const int placeholder = PlaceholderLength(text, i);
        if (placeholder == 0) {
            filled += c;
            continue;
        }
        if (next < values.size())
            filled += values[next];
        ++next;
        // The loop's own ++i steps over the last character of the placeholder, hence the minus
        // one.
        i += placeholder - 1;
    }
    return filled;
}

bool HasPlaceholder(const KString& text)
{
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        if (text[i] != u'%')
            continue;
        if (i + 1 < length && text[i + 1] == u'%') {
            // Skips the second '%' too, otherwise "%%d" would be taken for "%d".
            ++i;
            continue;
        }
        if (PlaceholderLength(text, i) > 0)
            return true;
    }
    return false;
}
