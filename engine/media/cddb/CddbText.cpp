/*
 * Turns the raw bytes of a reply into UTF-16 and cuts that text into lines, values, names and
 * numbers. DecodeReplyText comes first and owns its result; SplitLines and TrimBlanks return views
 * into the text they are given, so that text must outlive them. The functions share no state.
 */
#include "engine/media/cddb/CddbText.h"

#include "engine/support/text/Utf8.h"

namespace Media {

CddbText DecodeReplyText(std::string_view bytes)
{
    CddbText text;
    // Enough for every case: a UTF-8 sequence of one to three bytes makes one unit, one of four
    // bytes makes two, and a bad byte makes one.
    text.reserve(bytes.size());
    // Valid runs convert as a whole; each byte between them becomes U+FFFD
    // and each zero is dropped (an engine string ends at its first zero).
    auto flush = [&](const char* from, const char* to) {
        const std::ptrdiff_t units = Utf8ToUtf16Length(from, static_cast<std::size_t>(to - from));
        const std::size_t at = text.size();
        text.resize(at + static_cast<std::size_t>(units));
        Utf8ToUtf16(from, static_cast<std::size_t>(to - from), text.data() + at);
    };
    const char* run = bytes.data();
    const char* p = run;
    const char* end = run + bytes.size();
    while (p < end) {
        char32_t cp = 0;
        const int length = Utf8DecodeOne(p, end, cp);
        if (length > 0 && cp != 0) {
            p += length;
            continue;
        }
        flush(run, p);
        if (length <= 0)
            text.push_back(u'\uFFFD');
        // Passes over a single byte, so the bytes after a bad one are judged afresh.
        run = ++p;
    }
    flush(run, p);
    return text;
}

KString ToKString(CddbView text)
{
    return KString(CddbText(text).c_str());
}

std::vector<CddbView> SplitLines(CddbView text)
{
    std::vector<CddbView> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        lines.push_back(text.substr(pos, end - pos));
        if (end >= text.size())
            break;
        // With CR LF CR LF between a and b, CR LF CR is dropped here and the last LF then yields
        // an empty line. A break at the very end yields no further line.
        pos = end + 1;
        while (pos < text.size() && text[pos] == u'\n')
            ++pos;
        while (pos < text.size() && text[pos] == u'\r')
            ++pos;
    }
    return lines;
}

CddbView TrimBlanks(CddbView text)
{
    auto dropFront = [&](char16_t c) {
        while (!text.empty() && text.front() == c)
            text.remove_prefix(1);
    };
    auto dropBack = [&](char16_t c) {
        while (!text.empty() && text.back() == c)
            text.remove_suffix(1);
    };
    dropFront(u' ');
    dropFront(u'\t');
    dropBack(u' ');
    dropBack(u'\t');
    return text;
}

// Output is not scanned again: two backslashes and an n give a backslash and an n, not a line
// feed. An unknown escape or a lone backslash at the end stays as it is.
int UnescapeCDDBText(CddbText& text)
{
    CddbText out;
    out.reserve(text.size());
    int escapes = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const char16_t next = text[i + 1];
            const char16_t meant = next == u'\\' ? u'\\' : next == u'n' ? u'\n' : next == u't' ? u'\t' : 0;
            if (meant) {
                out.push_back(meant);
                ++escapes;
                ++i;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    text = std::move(out);
    return escapes;
}

std::pair<CddbText, CddbText> SplitArtistTitle(CddbView text)
{
    // The blanks count: "A/B / C / D" gives "A/B" and "C / D".
    const std::size_t separator = text.find(u" / ");
    if (separator == CddbView::npos)
        return {CddbText(), CddbText(text)};
    return {CddbText(text.substr(0, separator)), CddbText(text.substr(separator + 3))};
}

void AppendWithSeparator(KString& field, const KString& value)
{
    if (!field.IsEmpty())
        field += u' ';
    field += value;
}

std::optional<std::int32_t> LeadingNumber(CddbView text)
{
    std::int64_t value = 0;
    std::size_t digits = 0;
    for (; digits < text.size() && text[digits] >= u'0' && text[digits] <= u'9'; ++digits) {
        value = value * 10 + (text[digits] - u'0');
        // Checked after each digit, so the 64-bit value cannot overflow however many digits
        // follow.
        if (value > INT32_MAX)
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> WholeNumber(CddbView text)
{
    // Empty text passes this test and is turned down by LeadingNumber.
    if (text.find_first_not_of(u"0123456789") != CddbView::npos)
        return std::nullopt;
    return LeadingNumber(text);
}

} // namespace Media
