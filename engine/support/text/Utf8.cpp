/*
 * Converts text in two passes: a length function validates and measures the input, then a
 * converter fills a buffer that the caller has sized from that result. The converters do no bounds
 * checks on their output, so measuring has to come first, with the same text and count. Both UTF-8
 * passes rest on the same single-sequence decoder, which keeps the measured and the written size
 * equal.
 */
#include "engine/support/text/Utf8.h"

int Utf8DecodeOne(const char* p, const char* end, char32_t& cp)
{
    if (p >= end)
        return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    const std::size_t avail = static_cast<std::size_t>(end - p);
    const unsigned char b0 = s[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    int len;
    char32_t value;
    char32_t minimum;
    // C0 and C1 could only begin overlong forms, and F5 upwards would exceed U+10FFFF. Together
    // with stray continuation bytes (80 to BF) they fall through to the final else.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        value = b0 & 0x1F;
        minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        value = b0 & 0x0F;
        minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        value = b0 & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (avail < static_cast<std::size_t>(len))
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (s[i] & 0x3F);
    }
    // The lead byte alone cannot rule out everything: E0 80 80 falls below the minimum, F4 90 80
    // 80 lies above the maximum, and ED A0 80 would be a surrogate. cp is left untouched on
    // failure.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    cp = value;
    return len;
}

int Utf8EncodeOne(char32_t cp, char* out)
{
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

std::ptrdiff_t Utf8ToUtf16Length(const char* text, std::size_t bytes)
{
    const char* p = text;
    const char* end = text + bytes;
    std::ptrdiff_t units = 0;
    while (p < end) {
        // A shortcut for ASCII; the decoder would give the same single unit.
        if (static_cast<unsigned char>(*p) < 0x80) {
            ++p;
            ++units;
            continue;
        }
        char32_t cp;
        const int n = Utf8DecodeOne(p, end, cp);
        if (n == 0)
            return -1;
        p += n;
        units += cp >= 0x10000 ? 2 : 1;
    }
    return units;
}

void Utf8ToUtf16(const char* text, std::size_t bytes, char16_t* out)
{
    const char* p = text;
    const char* end = text + bytes;
    while (p < end) {
        char32_t cp;
        const int n = Utf8DecodeOne(p, end, cp);
        if (n == 0)
            return;
        p += n;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600: the upper ten bits give D83D, the lower ten DE00.
            cp -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(cp);
        }
    }
}

std::ptrdiff_t Utf16ToUtf8Length(const char16_t* text, std::size_t units)
{
    std::ptrdiff_t bytes = 0;
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = text[i];
        if (u < 0x80) {
            bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (IsHighSurrogate(u)) {
            if (i + 1 >= units || !IsLowSurrogate(text[i + 1]))
                return -1;
            // The low half is consumed here, so a low surrogate met by the loop itself has no
            // partner.
            ++i;
            bytes += 4;
        } else if (IsLowSurrogate(u)) {
            return -1;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

void Utf16ToUtf8(const char16_t* text, std::size_t units, char* out)
{
    for (std::size_t i = 0; i < units; ++i) {
        char32_t cp = text[i];
        if (IsHighSurrogate(cp) && i + 1 < units && IsLowSurrogate(text[i + 1])) {
            // Reverses the split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        out += Utf8EncodeOne(cp, out);
    }
}

std::string Utf16ToUtf8String(const char16_t* text, std::size_t units)
{
    const std::ptrdiff_t bytes = Utf16ToUtf8Length(text, units);
    std::string out;
    // Both -1 and 0 end in an empty string, so the result does not tell failed input from empty
    // input.
    if (bytes > 0) {
        out.resize(static_cast<std::size_t>(bytes));
        Utf16ToUtf8(text, units, out.data());
    }
    return out;
}
