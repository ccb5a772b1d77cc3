/*
 * Formats printf-style text into a fixed buffer of UTF-8 bytes or UTF-16 units, with one template,
 * FormatCore, for both. FormatCore copies plain text, parses a directive, reads its argument and
 * passes it to an Emit function. Those functions find the size in output units first, because
 * padding may precede the text, and write through a Sink that drops what does not fit. Text in the
 * other encoding goes through a reader that yields code points. The returned count is what was
 * written, not, as with snprintf, what a larger buffer would have held.
 */
#include "engine/support/text/TextFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <type_traits>
#include <cstring>
#include <cstddef>
#include <sys/types.h>
#include <vector>

#include "engine/support/text/Utf8.h"

namespace {

enum class Length { None, Hh, H, L, Ll, Z, J, T, BigL };

// One parsed directive. width is not negative, since a negative * argument sets minus instead;
// precision -1 means none was given, which differs from an explicit 0.
struct Directive {
    bool minus = false;
    bool plus = false;
    bool space = false;
    bool hash = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    Length length = Length::None;
};

// Bounded writer: m_pos never passes m_limit, which is capacity - 1, so Finish has room for the
// terminator. With a null buffer or capacity 0 the limit is 0 and nothing is written, not even the
// terminator.
template <class C>
class Sink {
public:
    Sink(C* out, std::size_t capacity)
        : m_out(out), m_limit(capacity > 0 ? capacity - 1 : 0), m_valid(capacity > 0 && out != nullptr)
    {
        if (!m_valid)
            m_limit = 0;
    }

    bool Full() const { return m_pos >= m_limit; }

    void Put(char32_t unit)
    {
        if (m_pos < m_limit)
            m_out[m_pos++] = static_cast<C>(unit);
    }

    void Repeat(char32_t unit, std::size_t count)
    {
        for (std::size_t i = 0; i < count && !Full(); ++i)
            Put(unit);
    }

    void Ascii(const char* text, std::size_t count)
    {
        for (std::size_t i = 0; i < count && !Full(); ++i)
            Put(static_cast<unsigned char>(text[i]));
    }

    std::size_t Finish()
    {
        if (m_valid)
            m_out[m_pos] = 0;
        return m_pos;
    }

private:
    C* m_out;
    std::size_t m_limit;
    bool m_valid;
    std::size_t m_pos = 0;
};

// Code point readers for text of the other width than the output.
struct Utf8Reader {
    const char* p;
    const char* end;

    bool Next(char32_t& cp)
    {
        if (p >= end)
            return false;
        const int n = Utf8DecodeOne(p, end, cp);
        // A byte that does not decode yields U+FFFD and the reader moves on by one, so it makes
        // progress and can resume at the next valid sequence.
        if (n == 0) {
            cp = 0xFFFD;
            ++p;
        } else {
            p += n;
        }
        return true;
    }
};

struct Utf16Reader {
    const char16_t* p;

    bool Next(char32_t& cp)
    {
        if (*p == 0)
            return false;
        cp = *p++;
        // Reading *p after a high surrogate stays in bounds, since at worst it is the terminator.
        // Half a pair becomes U+FFFD.
        if (IsHighSurrogate(cp) && IsLowSurrogate(*p)) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (*p - 0xDC00);
            ++p;
        } else if (IsHighSurrogate(cp) || IsLowSurrogate(cp)) {
            cp = 0xFFFD;
        }
        return true;
    }
};

// Yields one value once. A value of 0 is delivered too, where Utf16Reader would take it for the
// end of the text, so EmitWideChar can print a zero character.
struct SingleReader {
    char32_t value;
    bool done = false;

    bool Next(char32_t& cp)
    {
        if (done)
            return false;
        done = true;
        cp = value;
        return true;
    }
};

// The unnamed first argument only selects the overload for the output type. U+20AC counts 3 units
// here and 1 in the char16_t version.
std::size_t UnitsOf(char, char32_t cp)
{
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

std::size_t UnitsOf(char16_t, char32_t cp)
{
    return cp >= 0x10000 ? 2 : 1;
}

// The sink takes the bytes one at a time, so a full buffer may keep only the first part of a
// character; KString::FormatV looks for such a piece at the end.
void PutCodePoint(Sink<char>& sink, char32_t cp)
{
    char bytes[4];
    const int n = Utf8EncodeOne(cp, bytes);
    for (int i = 0; i < n; ++i)
        sink.Put(static_cast<unsigned char>(bytes[i]));
}

void PutCodePoint(Sink<char16_t>& sink, char32_t cp)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        sink.Put(0xD800 + (cp >> 10));
        sink.Put(0xDC00 + (cp & 0x3FF));
    } else {
        sink.Put(cp);
    }
}

// PadBefore and PadAfter are called as a pair with the same units, and minus decides which one
// writes. Width counts output units and not characters. It is compared before subtracting because
// the unsigned difference would wrap.
template <class C>
void PadBefore(Sink<C>& sink, const Directive& directive, std::size_t units)
{
    if (!directive.minus && static_cast<std::size_t>(directive.width) > units)
        sink.Repeat(' ', static_cast<std::size_t>(directive.width) - units);
}

template <class C>
void PadAfter(Sink<C>& sink, const Directive& directive, std::size_t units)
{
    if (directive.minus && static_cast<std::size_t>(directive.width) > units)
        sink.Repeat(' ', static_cast<std::size_t>(directive.width) - units);
}

// Text converted code point by code point; precision limits output units
// and never splits a character.
template <class C, class Reader>
void EmitConverted(Sink<C>& sink, const Directive& directive, Reader reader)
{
    const std::size_t limit = directive.precision >= 0 ? static_cast<std::size_t>(directive.precision) : SIZE_MAX;
    std::size_t units = 0;
    std::size_t chars = 0;
    // A copy of the reader measures first, since right-aligned padding goes ahead of the text.
    // With %5.5ls and two U+20AC in UTF-8 output, the first takes 3 units and the second would
    // make 6, so units is 3, chars is 1, and two spaces precede it.
    Reader measure = reader;
    char32_t cp;
    while (measure.Next(cp)) {
        const std::size_t u = UnitsOf(C(), cp);
        if (units + u > limit)
            break;
        units += u;
        ++chars;
    }
    PadBefore(sink, directive, units);
    for (std::size_t i = 0; i < chars && reader.Next(cp); ++i)
        PutCodePoint(sink, cp);
    PadAfter(sink, directive, units);
}

// Text already in the output's encoding, copied unit by unit.
// GCC 12 at -O3 follows the "(null)" text into the walk back over a cut
// character and finds an index below zero there, which `lead > 0` rules out.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
template <class C>
void EmitSame(Sink<C>& sink, const Directive& directive, const C* text)
{
    std::size_t n = 0;
    const std::size_t limit = directive.precision >= 0 ? static_cast<std::size_t>(directive.precision) : SIZE_MAX;
    // The limit is tested before the unit is read, so text with a precision needs no terminator
    // within that range.
    while (n < limit && text[n] != 0)
        ++n;
    if (n == limit && n > 0) {
        // Do not end inside a multi-unit character.
        if constexpr (sizeof(C) == 1) {
            std::size_t lead = n - 1;
            // Walks back to the lead byte of the last character and drops that character when it
            // does not fit whole. For 61 E2 82 AC, precision 3 gives n 3 and lead 1; need is 3 but
            // 2 bytes are there, so n becomes 1. At precision 4 n stays.
            while (lead > 0 && n - lead < 4 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
                --lead;
            const auto b = static_cast<unsigned char>(text[lead]);
            const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            if (need > n - lead)
                n = lead;
        } else {
            if (IsHighSurrogate(text[n - 1]))
                --n;
        }
    }
    PadBefore(sink, directive, n);
    for (std::size_t i = 0; i < n && !sink.Full(); ++i)
        sink.Put(static_cast<std::make_unsigned_t<C>>(text[i]));
    PadAfter(sink, directive, n);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

template <class C>
void EmitNarrowText(Sink<C>& sink, const Directive& directive, const char* text)
{
    if constexpr (sizeof(C) == 1) {
        EmitSame(sink, directive, text);
    } else {
        // Each output unit takes at least one byte and at most four per
        // character, so a bounded scan suffices when a precision is given.
        std::size_t bytes;
        // A precision of 3 scans at most 16 bytes, so text without a terminator is not read beyond
        // that.
        if (directive.precision >= 0)
            bytes = strnlen(text, static_cast<std::size_t>(directive.precision) * 4 + 4);
        else
            bytes = std::strlen(text);
        EmitConverted(sink, directive, Utf8Reader{text, text + bytes});
    }
}

template <class C>
void EmitWideText(Sink<C>& sink, const Directive& directive, const char16_t* text)
{
    if constexpr (sizeof(C) == 2)
        EmitSame(sink, directive, text);
    else
        EmitConverted(sink, directive, Utf16Reader{text});
}

template <class C>
void EmitNarrowChar(Sink<C>& sink, const Directive& directive, unsigned char c)
{
    // Precision is ignored. The byte becomes one unit as it is: 0xE9 is U+00E9 in UTF-16 output
    // and a bare byte in narrow output.
    PadBefore(sink, directive, 1);
    sink.Put(c);
    PadAfter(sink, directive, 1);
}

template <class C>
void EmitWideChar(Sink<C>& sink, const Directive& directive, char16_t c)
{
    if constexpr (sizeof(C) == 2) {
        PadBefore(sink, directive, 1);
        sink.Put(c);
        PadAfter(sink, directive, 1);
    } else {
        char32_t cp = c;
        if (IsHighSurrogate(cp) || IsLowSurrogate(cp))
            cp = 0xFFFD;
        Directive whole = directive;
        // Precision would count bytes: %.1lc with U+00E9 needs 2 and would print nothing.
        whole.precision = -1;
        EmitConverted(sink, whole, SingleReader{cp});
    }
}

// Prints padding, sign, prefix, zeros, digits and padding in that order. The caller passes the
// magnitude unsigned with its sign apart, so the most negative value works like the rest.
template <class C>
void EmitInteger(Sink<C>& sink, const Directive& directive, std::uintmax_t magnitude, bool negative, bool isSigned,
                 int base, bool upper)
{
    const char* digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Digits are stored lowest first and printed backwards below. A 64-bit value needs at most 22
    // of them in base 8, the smallest base used here.
    char digits[72];
    int count = 0;
    while (magnitude != 0) {
        digits[count++] = digitSet[magnitude % static_cast<unsigned>(base)];
        magnitude /= static_cast<unsigned>(base);
    }
    // Zero with an explicit precision 0 prints no digits.
    if (count == 0 && directive.precision != 0)
        digits[count++] = '0';
    std::size_t zeros = directive.precision > count ? static_cast<std::size_t>(directive.precision - count) : 0;
    // The octal # form needs a leading 0 and adds one only when precision has not; for zero with
    // precision 0 this prints the single 0.
    if (base == 8 && directive.hash && zeros == 0 && (count == 0 || digits[count - 1] != '0'))
        zeros = 1;

    char sign = 0;
    if (negative)
        sign = '-';
    else if (isSigned && directive.plus)
        sign = '+';
    else if (isSigned && directive.space)
        sign = ' ';
    const char* prefix = "";
    if (base == 16 && directive.hash && !(count == 1 && digits[0] == '0') && count > 0)
        prefix = upper ? "0X" : "0x";
    const std::size_t prefixLength = std::strlen(prefix);

    std::size_t total = (sign ? 1 : 0) + prefixLength + zeros + static_cast<std::size_t>(count);
    // Zero fill widens the number itself and is off with a minus flag or a precision. %#06x of
    // 255: prefix 2 and digits 2 make total 4, zeros becomes 2, and 0x00ff fills the width,
    // leaving PadBefore nothing to add.
    if (directive.zero && !directive.minus && directive.precision < 0 &&
        static_cast<std::size_t>(directive.width) > total) {
        zeros += static_cast<std::size_t>(directive.width) - total;
        total = static_cast<std::size_t>(directive.width);
    }
    PadBefore(sink, directive, total);
    if (sign)
        sink.Put(static_cast<unsigned char>(sign));
    sink.Ascii(prefix, prefixLength);
    sink.Repeat('0', zeros);
    for (int i = count - 1; i >= 0; --i)
        sink.Put(static_cast<unsigned char>(digits[i]));
    PadAfter(sink, directive, total);
}

template <class C>
void EmitFloat(Sink<C>& sink, const Directive& directive, char conversion, long double value, bool isLong)
{
    // The C library does the digits; width is applied here so that a wide
    // field costs no large buffer.
    char format[32];
    char* f = format;
    *f++ = '%';
    if (directive.plus)
        *f++ = '+';
    if (directive.space)
        *f++ = ' ';
    if (directive.hash)
        *f++ = '#';
    if (directive.precision >= 0)
        f += std::snprintf(f, 16, ".%d", directive.precision);
    if (isLong)
        *f++ = 'L';
    *f++ = conversion;
    *f = 0;

    char small[512];
    std::vector<char> large;
    char* text = small;
    // Without L the format expects a double, so the value is cast back; it came from a double, and
    // nothing is lost.
    int n = isLong ? std::snprintf(small, sizeof small, format, value)
                   : std::snprintf(small, sizeof small, format, static_cast<double>(value));
    if (n < 0)
        return;
    // snprintf reports the full length even when it cuts, so a result of 512 or more is printed
    // again into a vector of exact size. The decimal point follows the C locale.
    if (static_cast<std::size_t>(n) >= sizeof small) {
        large.resize(static_cast<std::size_t>(n) + 1);
        n = isLong ? std::snprintf(large.data(), large.size(), format, value)
                   : std::snprintf(large.data(), large.size(), format, static_cast<double>(value));
        if (n < 0)
            return;
        text = large.data();
    }
    const std::size_t length = static_cast<std::size_t>(n);
    const std::size_t width = static_cast<std::size_t>(directive.width);
    const std::size_t fill = width > length ? width - length : 0;
    if (directive.minus) {
        sink.Ascii(text, length);
        sink.Repeat(' ', fill);
    } else if (directive.zero && std::isfinite(value)) {
        // Zeros go after the sign and after the 0x of %a. %08.2f of -3.14159 has the text -3.14,
        // length 5, fill 3 and head 1, giving -0003.14. Infinity and NaN take the branch with
        // spaces.
        std::size_t head = (text[0] == '-' || text[0] == '+' || text[0] == ' ') ? 1 : 0;
        if ((conversion == 'a' || conversion == 'A') && length >= head + 2 && text[head] == '0')
            head += 2;
        sink.Ascii(text, head);
        sink.Repeat('0', fill);
        sink.Ascii(text + head, length - head);
    } else {
        sink.Repeat(' ', fill);
        sink.Ascii(text, length);
    }
}

bool IsDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

// Works on a va_copy, so the caller's list is not consumed. A full sink ends the loop, and later
// directives and their arguments are not read. A null format gives an empty text.
template <class C>
std::size_t FormatCore(C* out, std::size_t capacity, const C* format, va_list args)
{
    Sink<C> sink(out, capacity);
    if (format == nullptr)
        return sink.Finish();
    va_list ap;
    va_copy(ap, args);
    const C* p = format;
    while (*p != 0 && !sink.Full()) {
        if (*p != '%') {
            sink.Put(static_cast<std::make_unsigned_t<C>>(*p++));
            continue;
        }
        const C* start = p++;
        Directive directive;
        for (;; ++p) {
            if (*p == '-')
                directive.minus = true;
            else if (*p == '+')
                directive.plus = true;
            else if (*p == ' ')
                directive.space = true;
            else if (*p == '#')
                directive.hash = true;
            else if (*p == '0')
                directive.zero = true;
            else
                break;
        }
        if (*p == '*') {
            ++p;
            const int w = va_arg(ap, int);
            if (w < 0) {
                directive.minus = true;
                directive.width = w == INT32_MIN ? INT32_MAX : -w;
            } else {
                directive.width = w;
            }
        } else {
            while (IsDigit(*p)) {
                // Digits past the cap are skipped, not stored: the largest result is 99999999 * 10
                // + 9 = 999999999, which fits an int.
                if (directive.width < 100000000)
                    directive.width = directive.width * 10 + (*p - '0');
                ++p;
            }
        }
        if (*p == '.') {
            ++p;
            directive.precision = 0;
            if (*p == '*') {
                ++p;
                const int v = va_arg(ap, int);
                // A negative * precision counts as none given.
                directive.precision = v < 0 ? -1 : v;
            } else {
                while (IsDigit(*p)) {
                    if (directive.precision < 100000000)
                        directive.precision = directive.precision * 10 + (*p - '0');
                    ++p;
                }
            }
        }
        switch (*p) {
        case 'h':
            ++p;
            directive.length = Length::H;
            if (*p == 'h') {
                ++p;
                directive.length = Length::Hh;
            }
            break;
        case 'l':
            ++p;
            directive.length = Length::L;
            if (*p == 'l') {
                ++p;
                directive.length = Length::Ll;
            }
            break;
        case 'q':
            ++p;
            directive.length = Length::Ll;
            break;
        case 'L':
            ++p;
            directive.length = Length::BigL;
            break;
        case 'z':
            ++p;
            directive.length = Length::Z;
            break;
        case 'j':
            ++p;
            directive.length = Length::J;
            break;
        case 't':
            ++p;
            directive.length = Length::T;
            break;
        default: break;
        }
        const char32_t conversion = static_cast<std::make_unsigned_t<C>>(*p);
        if (conversion == 0) {
            // A lone '%' at the end is printed as it stands.
            for (const C* q = start; q < p; ++q)
                sink.Put(static_cast<std::make_unsigned_t<C>>(*q));
            // p stays on the terminator, and %-5 at the end prints as %-5.
            break;
        }
        ++p;
        switch (conversion) {
        case 'd':
        case 'i': {
            std::intmax_t v;
            switch (directive.length) {
            // char and short arrive promoted to int and are narrowed back: %hhd with 300 prints
            // 44.
            case Length::Hh: v = static_cast<signed char>(va_arg(ap, int)); break;
            case Length::H: v = static_cast<short>(va_arg(ap, int)); break;
            case Length::L: v = va_arg(ap, long); break;
            case Length::Ll:
            case Length::BigL: v = va_arg(ap, long long); break;
            case Length::Z: v = va_arg(ap, ssize_t); break;
            case Length::J: v = va_arg(ap, std::intmax_t); break;
            case Length::T: v = va_arg(ap, std::ptrdiff_t); break;
            default: v = va_arg(ap, int); break;
            }
            const bool negative = v < 0;
            // Negating as unsigned gives the right magnitude for the smallest intmax_t too, where
            // -v would overflow.
            const std::uintmax_t magnitude =
                negative ? 0 - static_cast<std::uintmax_t>(v) : static_cast<std::uintmax_t>(v);
            EmitInteger(sink, directive, magnitude, negative, true, 10, false);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            std::uintmax_t v;
            switch (directive.length) {
            case Length::Hh: v = static_cast<unsigned char>(va_arg(ap, unsigned)); break;
            case Length::H: v = static_cast<unsigned short>(va_arg(ap, unsigned)); break;
            case Length::L: v = va_arg(ap, unsigned long); break;
            case Length::Ll:
            case Length::BigL: v = va_arg(ap, unsigned long long); break;
            case Length::Z: v = va_arg(ap, std::size_t); break;
            case Length::J: v = va_arg(ap, std::uintmax_t); break;
            case Length::T: v = static_cast<std::uintmax_t>(va_arg(ap, std::ptrdiff_t)); break;
            default: v = va_arg(ap, unsigned); break;
            }
            const int base = conversion == 'u' ? 10 : conversion == 'o' ? 8 : 16;
            EmitInteger(sink, directive, v, false, false, base, conversion == 'X');
            break;
        }
        case 'p': {
            const void* v = va_arg(ap, void*);
            if (v == nullptr) {
                Directive text = directive;
                // Without a precision the word (nil) is printed whole.
                text.precision = -1;
                if constexpr (sizeof(C) == 1)
                    EmitSame(sink, text, "(nil)");
                else
                    EmitSame(sink, text, u"(nil)");
            } else {
                Directive hex = directive;
                hex.hash = true;
                EmitInteger(sink, hex, reinterpret_cast<std::uintptr_t>(v), false, false, 16, false);
            }
            break;
        }
        case 'c':
        case 'C': {
            const int v = va_arg(ap, int);
            // C and S without a modifier mean text of the other width: char16_t for narrow output
            // and char for UTF-16 output. Plain c and s take char in both.
            bool wide = directive.length == Length::L;
            if (conversion == 'C' && directive.length == Length::None)
                wide = sizeof(C) == 1;
            if (wide)
                EmitWideChar(sink, directive, static_cast<char16_t>(v));
            else
                EmitNarrowChar(sink, directive, static_cast<unsigned char>(v));
            break;
        }
        case 's':
        case 'S': {
            bool wide = directive.length == Length::L;
            if (conversion == 'S' && directive.length == Length::None)
                wide = sizeof(C) == 1;
            if (wide) {
                const char16_t* text = va_arg(ap, const char16_t*);
                EmitWideText(sink, directive, text != nullptr ? text : u"(null)");
            } else {
                const char* text = va_arg(ap, const char*);
                EmitNarrowText(sink, directive, text != nullptr ? text : "(null)");
            }
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            const bool isLong = directive.length == Length::BigL;
            const long double v = isLong ? va_arg(ap, long double) : va_arg(ap, double);
            EmitFloat(sink, directive, static_cast<char>(conversion), v, isLong);
            break;
        }
        case 'n':
            // Writing through a pointer taken from the arguments is never
            // done; the argument is skipped.
            (void)va_arg(ap, void*);
            break;
        case '%': sink.Put('%'); break;
        default:
            // An unknown conversion is copied from its percent sign through its letter, and no
            // value is read for it.
            for (const C* q = start; q < p; ++q)
                sink.Put(static_cast<std::make_unsigned_t<C>>(*q));
            break;
        }
    }
    va_end(ap);
    return sink.Finish();
}

} // namespace

// Returns the units written without the terminator. A result of capacity - 1 means the buffer is
// full, so the text may have been cut; KString::FormatV tests for this.
std::size_t FormatTextV(char* out, std::size_t capacity, const char* format, va_list args)
{
    return FormatCore(out, capacity, format, args);
}

std::size_t FormatTextV(char16_t* out, std::size_t capacity, const char16_t* format, va_list args)
{
    return FormatCore(out, capacity, format, args);
}

std::size_t FormatText(char* out, std::size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::size_t n = FormatTextV(out, capacity, format, args);
    va_end(args);
    return n;
}

std::size_t FormatText(char16_t* out, std::size_t capacity, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::size_t n = FormatTextV(out, capacity, format, args);
    va_end(args);
    return n;
}
