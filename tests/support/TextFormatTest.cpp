/*
 * Tests the engine's own printf-style formatter for narrow (char) and wide (char16_t) output.
 * Plain numbers are compared with what the C library prints for the same format, while text,
 * pointers, odd specifications and cutting are compared with fixed strings. The variadic helpers
 * Fmt and Libc format into 512-unit buffers, and the SAME macro runs one format through both of
 * them and through the wide variant.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/support/text/TextFormat.h"

namespace {

// Formats into a 512-unit buffer, narrow or wide.
template <class C>
std::basic_string<C> Fmt(const C* format, ...)
{
    C out[512];
    va_list args;
    va_start(args, format);
    const std::size_t n = FormatTextV(out, 512, format, args);
    va_end(args);
    // The returned count leaves out the terminator, so it must equal the length of the text in the
    // buffer.
    EXPECT_EQ(std::char_traits<C>::length(out), n);
    return std::basic_string<C>(out, n);
}

std::string Libc(const char* format, ...)
{
    char out[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(out, sizeof out, format, args);
    va_end(args);
    return out;
}

// Numeric conversions agree with the C library, in narrow and wide formats.
TEST(TextFormat, NumbersMatchTheCLibrary)
{
// The format must be a literal, because u"" is joined to it to make the wide one. The arguments
// are expanded three times and so must have no side effects. Copying char by char into a u16string
// is enough, as the expected output is ASCII.
#define SAME(fmt, ...)                                                                                                 \
    do {                                                                                                               \
        const std::string expected = Libc(fmt, __VA_ARGS__);                                                           \
        EXPECT_EQ(expected, Fmt(fmt, __VA_ARGS__)) << fmt;                                                             \
        const std::u16string wide = Fmt(u"" fmt, __VA_ARGS__);                                                         \
        EXPECT_EQ(std::u16string(expected.begin(), expected.end()), wide) << fmt;                                      \
    } while (0)
    SAME("%d|%i|%5d|%-5d|%05d|%+d|% d", 42, -42, 42, 42, -42, 42, 42);
    // With precision 0 the value 0 prints no digits at all, while 3 still prints as 3.
    SAME("%.3d|%.0d|%.0d|%8.3d|%-+6d|%x", 7, 0, 3, -7, 9, 255);
    SAME("%u %o %#o %#o %x %X %#x %#X %#x", 4000000000u, 8u, 8u, 0u, 0xbeefu, 0xbeefu, 255u, 255u, 0u);
    // The length modifiers narrow the values: 300 becomes 44 in eight bits, 70000 becomes 4464 in
    // sixteen.
    SAME("%hhd %hhu %hd %hu", 300, 300, 70000, 70000);
    SAME("%ld %lu %lld %llu %llx", -5L, 5UL, LLONG_MIN, ULLONG_MAX, 0x123456789abcdefULL);
    SAME("%zu %zd %jd %ju %td", static_cast<std::size_t>(123), static_cast<ssize_t>(-3), INTMAX_MIN, UINTMAX_MAX,
         static_cast<std::ptrdiff_t>(-9));
    SAME("%02X%02X %08x %0.2x %2.2d %0.5x %04i %0.3d", 0xAu, 0xBu, 0x1234u, 5u, 3, 0xabu, -12, 4);
    // A negative width passed through * means left alignment, so -4 with 5 gives the digit and
    // three blanks.
    SAME("%*d|%-*d|%.*d|%*d", 6, 1, 6, 2, 4, 3, -4, 5);
    SAME("%f %.2f %.1f %e %E %g %G % f %+.3e", 3.14159, 2.005, -0.05, 12345.678, 0.000123, 1e-5, 1e20, 1.0, 5.5);
    SAME("%10.3f|%-10.2f|%010.2f|%+08.1f|%#.0f|%a", 3.14159, 2.5, -2.5, 1.25, 3.0, 1.0);
    SAME("%Lf %.3Lg %8.2Lf", 1.5L, 123456.0L, -0.125L);
    // Infinity and NaN are padded with blanks even when the zero flag is set.
    SAME("%f %f %5f %-6f|%06f", 1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0, 1.0 / 0.0, -1.0 / 0.0);
    // Neither %% nor %5% takes an argument, so the final 0 is left over.
    SAME("%c%c%3c%-3c|%%|%5%", 'a', 'b', 'c', 'd', 0);
#undef SAME
}

TEST(TextFormat, TextConversions)
{
    // %s narrow UTF-8, %ls engine wide text, in either format width.
    EXPECT_EQ("x=\xC3\xA9 y=\xE2\x82\xAC\xF0\x9F\x98\x80", Fmt("x=%s y=%ls", "\xC3\xA9", u"\u20AC\U0001F600"));
    EXPECT_EQ(u"x=\u00E9 y=\u20AC\U0001F600", Fmt(u"x=%s y=%ls", "\xC3\xA9", u"\u20AC\U0001F600"));
    EXPECT_EQ("[  ab][ab  ][a]", Fmt("[%4s][%-4ls][%.1s]", "ab", u"ab", "abc"));
    EXPECT_EQ(u"[  ab][ab  ][a]", Fmt(u"[%4s][%-4ls][%.1ls]", "ab", u"ab", u"abc"));
    EXPECT_EQ("(null) (null)", Fmt("%s %ls", static_cast<char*>(nullptr), static_cast<char16_t*>(nullptr)));
    EXPECT_EQ("narrow wide", Fmt("%hs %S", "narrow", u"wide"));
    // %S means text of the other width: wide in the narrow format above, narrow in this wide one.
    EXPECT_EQ(u"narrow wide", Fmt(u"%S %ls", "narrow", u"wide"));
    // Characters: %c narrow, %lc a UTF-16 unit.
    EXPECT_EQ("a\xE2\x82\xAC", Fmt("%c%lc", 'a', u'\u20AC'));
    EXPECT_EQ(u"a\u20AC", Fmt(u"%c%lc", 'a', u'\u20AC'));
    // Invalid UTF-8 in wide output and lone surrogates in narrow output
    // become the replacement character.
    EXPECT_EQ(u"a\uFFFDb", Fmt(u"%s", "a\xFF"
                                      "b"));
    EXPECT_EQ("a\xEF\xBF\xBD", Fmt("%ls", u"a\xDC00"));
}

TEST(TextFormat, PrecisionNeverSplitsACharacter)
{
    // Precision counts units of the output. The accented letter needs two bytes, but after "a"
    // only one of the two is left, so the letter is dropped whole.
    EXPECT_EQ("a", Fmt("%.2s", "a\xC3\xA9"));
    EXPECT_EQ("a\xC3\xA9", Fmt("%.3s", "a\xC3\xA9"));
    // The euro sign takes three bytes in UTF-8, so with "a" it would need four.
    EXPECT_EQ("a", Fmt("%.3ls", u"a\u20AC"));
    EXPECT_EQ(u"a", Fmt(u"%.2ls", u"a\U0001F600"));
    // The limit applies to UTF-16 units here, not to the UTF-8 bytes read: "a" and a surrogate
    // pair need three.
    EXPECT_EQ(u"a", Fmt(u"%.2s", "a\xF0\x9F\x98\x80"));
    EXPECT_EQ(u"a\U0001F600", Fmt(u"%.3s", "a\xF0\x9F\x98\x80"));
    // With a precision the text need not be terminated.
    const char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_EQ("xy", Fmt("%.2s", unterminated));
}

TEST(TextFormat, PointersAndOddSpecs)
{
    int value = 0;
    EXPECT_EQ(Libc("%p", static_cast<void*>(&value)), Fmt("%p", static_cast<void*>(&value)));
    EXPECT_EQ("(nil)", Fmt("%p", static_cast<void*>(nullptr)));
    // %n writes nothing and the following arguments stay in step.
    EXPECT_EQ("ab7", Fmt("a%nb%d", &value, 7));
    EXPECT_EQ(0, value);
    EXPECT_EQ("50%", Fmt("50%"));
    // Unknown conversions are copied as they stand and take no argument, so %d still receives the
    // 1.
    EXPECT_EQ("%y %k1", Fmt("%y %k%d", 1));
}

TEST(TextFormat, CutsToCapacity)
{
    char small[6];
    // Six units hold five characters and the terminator; the count returned is what was stored,
    // not the full length as with snprintf.
    EXPECT_EQ(5u, FormatText(small, sizeof small, "%s-%d", "abcdef", 12345));
    EXPECT_STREQ("abcde", small);
    char16_t wide[4];
    EXPECT_EQ(3u, FormatText(wide, 4, u"%d", 123456));
    EXPECT_EQ(u"123", std::u16string(wide));
    // A huge width costs nothing beyond the capacity.
    EXPECT_EQ(5u, FormatText(small, sizeof small, "%*f", 1000000000, 1.0));
    // A capacity of 1 has room for the terminator only.
    EXPECT_EQ(0u, FormatText(small, 1, "%d", 5));
    EXPECT_EQ('\0', small[0]);
    // With capacity 0 not even a terminator is written, so a null buffer is allowed.
    EXPECT_EQ(0u, FormatText(static_cast<char*>(nullptr), 0, "%d", 5));
}

} // namespace
