#pragma once

#include <cstddef>
#include <string>

// Strict UTF-8 <-> UTF-16 conversion: overlong forms, encoded surrogates,
// values above U+10FFFF, sequences cut short and lone surrogates do not
// convert. Supplementary characters are surrogate pairs in UTF-16.

// Decodes one sequence from [p, end): its byte length with cp set, or 0
// when the bytes at p do not form a valid sequence.
int Utf8DecodeOne(const char* p, const char* end, char32_t& cp);
// Encodes cp (at most 0x10FFFF) into out, which has room for 4 bytes;
// returns the byte count.
int Utf8EncodeOne(char32_t cp, char* out);

// UTF-16 units that the bytes decode to, or -1 when they do not convert.
std::ptrdiff_t Utf8ToUtf16Length(const char* text, std::size_t bytes);
// Decodes text already measured by Utf8ToUtf16Length.
void Utf8ToUtf16(const char* text, std::size_t bytes, char16_t* out);

// UTF-8 bytes that the units encode to, or -1 for a lone surrogate.
std::ptrdiff_t Utf16ToUtf8Length(const char16_t* text, std::size_t units);
// Encodes text already measured by Utf16ToUtf8Length.
void Utf16ToUtf8(const char16_t* text, std::size_t units, char* out);
// The units in UTF-8, or empty when they do not convert; for callers that
// must not leave a narrow copy behind on a long-lived string.
std::string Utf16ToUtf8String(const char16_t* text, std::size_t units);

inline bool IsHighSurrogate(char32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool IsLowSurrogate(char32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}
