/*
 * Owns a UTF-16 buffer per string and converts, edits, searches and formats it. m_count includes
 * the terminator, so a string with no buffer has m_count 1 and length 0. An edit that changes the
 * length builds a new buffer and hands it to Adopt, which frees the old one; SetAt and MakeUpper
 * write in place. m_narrow is a second, separately owned block that const calls may replace: it
 * holds narrow text or the working copy given out by GetBuffer, not both. Adopt leaves that block
 * alone.
 */
#include "engine/support/text/KString.h"

#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>

#include "engine/support/text/CharClass.h"
#include "engine/support/text/TextFormat.h"
#include "engine/support/text/Utf8.h"

namespace {

// Formatting work buffer, in units; output is cut to one less.
constexpr std::size_t kFormatUnits = 32000;

std::size_t WideLength(const char16_t* text)
{
    std::size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

int CheckedLength(std::size_t length)
{
    // INT_MAX itself is refused, so a length that passes still fits an int after one is added for
    // the terminator.
    if (length >= static_cast<std::size_t>(INT_MAX))
        throw std::length_error("KString too long");
    return static_cast<int>(length);
}

char16_t* AllocateUnits(int count)
{
    return new char16_t[static_cast<std::size_t>(count)];
}

// A narrow character converts on its own only when it is ASCII.
bool NarrowCharToWide(char c, char16_t& out)
{
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80)
        return false;
    out = b;
    return true;
}

} // namespace

// ---- construction and assignment ----

KString::KString() = default;

KString::KString(const KString& other)
{
    SetText(other.m_wide, other.GetLength());
}

KString::KString(KString&& other) noexcept : m_wide(other.m_wide), m_count(other.m_count)
{
    // The moved-from string goes back to null and 1, a usable empty text; its narrow cache stays
    // with it.
    other.m_wide = nullptr;
    other.m_count = 1;
}

KString::KString(const char16_t* text)
{
    if (text != nullptr)
        SetText(text, CheckedLength(WideLength(text)));
}

KString::KString(const char* text)
{
    if (text != nullptr)
        AssignNarrow(text, std::strlen(text));
}

KString::KString(const char* text, int byteCount)
{
    if (text == nullptr)
        return;
    // A negative byteCount counts as 0. The bytes are copied so that a terminator can be added,
    // and strlen then ends the text at a zero byte inside them.
    const std::size_t n = byteCount > 0 ? static_cast<std::size_t>(byteCount) : 0;
    char* copy = NarrowCache(n + 1);
    std::memcpy(copy, text, n);
    copy[n] = 0;
    AssignNarrow(copy, std::strlen(copy));
}

KString::KString(char c)
{
    char16_t w;
    if (c != 0 && NarrowCharToWide(c, w))
        SetText(&w, 1);
}

KString::KString(char16_t c)
{
    SetText(&c, 1);
}

KString::KString(char16_t c, int count)
{
    if (count <= 0)
        return;
    CheckedLength(static_cast<std::size_t>(count) + 1);
    char16_t* buffer = AllocateUnits(count + 1);
    for (int i = 0; i < count; ++i)
        buffer[i] = c;
    buffer[count] = 0;
    Adopt(buffer, count + 1);
}

KString::~KString()
{
    delete[] m_wide;
    FreeNarrow();
}

KString& KString::operator=(const KString& other)
{
    // Equal pointers mean self-assignment or two strings without storage; both already match.
    if (other.m_wide != m_wide)
        SetText(other.m_wide, other.GetLength());
    return *this;
}

KString& KString::operator=(KString&& other) noexcept
{
    if (&other != this && other.m_wide != m_wide) {
        delete[] m_wide;
        m_wide = other.m_wide;
        m_count = other.m_count;
        other.m_wide = nullptr;
        other.m_count = 1;
    }
    return *this;
}

KString& KString::operator=(const char16_t* text)
{
    if (text == nullptr)
        SetText(nullptr, 0);
    else
        SetText(text, CheckedLength(WideLength(text)));
    return *this;
}

KString& KString::operator=(const char* text)
{
    if (text == nullptr)
        SetText(nullptr, 0);
    else
        AssignNarrow(text, std::strlen(text));
    return *this;
}

KString& KString::operator=(char16_t c)
{
    SetText(&c, 1);
    return *this;
}

void KString::Adopt(char16_t* buffer, int count)
{
    // Takes ownership of buffer, which must come from new[] and hold count units including the
    // terminator. A null buffer forces the count to 1, the empty state.
    delete[] m_wide;
    m_wide = buffer;
    m_count = buffer != nullptr ? count : 1;
}

// Replaces the text; text may point into the current buffer.
void KString::SetText(const char16_t* text, int length)
{
    if (text == nullptr || length <= 0) {
        Adopt(nullptr, 1);
        return;
    }
    // The copy is finished before Adopt deletes the old buffer; TrimLeft and KeepRight pass
    // pointers into it.
    char16_t* buffer = AllocateUnits(length + 1);
    std::memcpy(buffer, text, static_cast<std::size_t>(length) * sizeof(char16_t));
    buffer[length] = 0;
    Adopt(buffer, length + 1);
}

// Builds the joined text in a new buffer, so s += s reads its source while the old buffer still
// lives. A zero unit inside text is copied like any other unit.
void KString::AppendText(const char16_t* text, int length)
{
    if (text == nullptr || length <= 0)
        return;
    const int old = GetLength();
    const int total = CheckedLength(static_cast<std::size_t>(old) + static_cast<std::size_t>(length) + 1);
    char16_t* buffer = AllocateUnits(total);
    if (old > 0)
        std::memcpy(buffer, m_wide, static_cast<std::size_t>(old) * sizeof(char16_t));
    std::memcpy(buffer + old, text, static_cast<std::size_t>(length) * sizeof(char16_t));
    buffer[total - 1] = 0;
    Adopt(buffer, total);
}

// Text that is not valid UTF-8 gives the empty string.
void KString::AssignNarrow(const char* text, std::size_t byteCount)
{
    const std::ptrdiff_t units = Utf8ToUtf16Length(text, byteCount);
    if (units <= 0) {
        Adopt(nullptr, 1);
        return;
    }
    const int length = CheckedLength(static_cast<std::size_t>(units));
    char16_t* buffer = AllocateUnits(length + 1);
    Utf8ToUtf16(text, byteCount, buffer);
    buffer[length] = 0;
    Adopt(buffer, length + 1);
}

// Replaces the cached block, so a pointer given out earlier by AnsiStr, Utf8Str or GetBuffer dies
// here. FreeNarrow clears the pointer first, so an allocation that throws leaves null behind and
// not a freed address.
char* KString::NarrowCache(std::size_t bytes) const
{
    FreeNarrow();
    m_narrow = static_cast<char*>(::operator new(bytes));
    return m_narrow;
}

void KString::FreeNarrow() const
{
    ::operator delete(m_narrow);
    m_narrow = nullptr;
    m_bufferUnits = 0;
}

// ---- comparison ----

bool KString::operator==(const KString& other) const
{
    // Lengths are compared first, so memcmp gets equal sizes; the empty case returns before it
    // because m_wide may be null there. Zeros inside the text take part in the comparison.
    if (m_count != other.m_count)
        return false;
    if (m_count == 1)
        return true;
    return std::memcmp(m_wide, other.m_wide, static_cast<std::size_t>(GetLength()) * sizeof(char16_t)) == 0;
}

bool KString::operator==(const char16_t* text) const
{
    if (text == nullptr)
        return IsEmpty();
    const char16_t* mine = WideStr();
    const int length = GetLength();
    for (int i = 0;; ++i) {
        if (i == length)
            return text[i] == 0;
        // Stops at the text's terminator even when this string holds zeros.
        if (text[i] == 0 || mine[i] != text[i])
            return false;
    }
}

bool KString::operator==(char16_t c) const
{
    return m_count == 2 && m_wide[0] == c;
}

bool KString::operator!=(const KString& other) const
{
    return !(*this == other);
}

bool KString::operator!=(const char16_t* text) const
{
    return !(*this == text);
}

bool KString::operator!=(char16_t c) const
{
    return !(*this == c);
}

bool KString::operator!=(const char* text) const
{
    if (text == nullptr)
        return !IsEmpty();
    const std::size_t bytes = std::strlen(text);
    // Invalid UTF-8 would convert to the empty string and so equal an empty text; it is reported
    // as different before that.
    if (Utf8ToUtf16Length(text, bytes) < 0)
        return true;
    return *this != KString(text);
}

// Orders by unit value at the first difference; if one text starts the other, the shorter comes
// first, so "ab" is less than "abc". Units and not code points are compared: a surrogate pair
// starting with 0xD800 sorts before 0xE000.
bool KString::operator<(const KString& other) const
{
    const char16_t* a = WideStr();
    const char16_t* b = other.WideStr();
    const int n = GetLength() < other.GetLength() ? GetLength() : other.GetLength();
    for (int i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i];
    }
    return GetLength() < other.GetLength();
}

// Returns the difference of the first upper-cased units that differ, or 0. Both texts end at their
// first zero, so units behind a zero inside this string are not compared, unlike in operator== for
// two strings. A null text counts as empty.
int KString::CompareNoCase(const char16_t* text) const
{
    const char16_t* a = WideStr();
    const char16_t* b = text != nullptr ? text : u"";
    for (int i = 0;; ++i) {
        // Equal units need no case table: names in one folder mostly share
        // their start.
        if (a[i] == b[i]) {
            if (a[i] == 0)
                return 0;
            continue;
        }
        const int ua = UpperCaseUnit(a[i]);
        const int ub = UpperCaseUnit(b[i]);
        if (ua != ub)
            return ua - ub;
    }
}

int KString::CompareNoCase(const KString& other) const
{
    return CompareNoCase(other.WideStr());
}

// ---- access ----

char16_t KString::GetAt(int index) const
{
    // An index out of range moves to the nearest unit: on "abc", 9 gives 'c' and -1 gives 'a'. A
    // loop must therefore stop at GetLength, since no 0 marks the end.
    if (IsEmpty())
        return 0;
    if (index > GetLength() - 1)
        index = GetLength() - 1;
    if (index < 0)
        index = 0;
    return m_wide[index];
}

char16_t KString::GetAtFromEnd(int n) const
{
    // Unlike GetAt this gives 0 outside the text, so KPath can test the last unit of an empty
    // path.
    if (n < 0 || n >= GetLength())
        return 0;
    return m_wide[GetLength() - 1 - n];
}

// Clamps the index as GetAt does. Writing 0 does not shorten the text, because m_count stays as it
// was.
void KString::SetAt(int index, char16_t c)
{
    if (IsEmpty())
        return;
    if (index > GetLength() - 1)
        index = GetLength() - 1;
    if (index < 0)
        index = 0;
    m_wide[index] = c;
}

const char16_t* KString::WideStr() const
{
    return m_wide != nullptr ? m_wide : u"";
}

const char* KString::AnsiStr() const
{
    // The size is measured first so that the block fits; 0 or less gives an empty narrow text and
    // not null.
    const std::ptrdiff_t bytes = IsEmpty() ? 0 : Utf16ToUtf8Length(m_wide, static_cast<std::size_t>(GetLength()));
    if (bytes <= 0) {
        char* out = NarrowCache(1);
        out[0] = 0;
        return out;
    }
    char* out = NarrowCache(static_cast<std::size_t>(bytes) + 1);
    Utf16ToUtf8(m_wide, static_cast<std::size_t>(GetLength()), out);
    out[bytes] = 0;
    return out;
}

// Each code unit on its own, except that a valid surrogate pair becomes one
// 4-byte sequence; a lone surrogate still gets its 3-byte form.
const char* KString::Utf8Str() const
{
    const int length = GetLength();
    // Three bytes per unit are enough: a unit alone takes at most 3, and a pair takes 4 where 6
    // are reserved.
    char* out = NarrowCache(static_cast<std::size_t>(length) * 3 + 1);
    char* p = out;
    for (int i = 0; i < length; ++i) {
        char32_t cp = m_wide[i];
        if (IsHighSurrogate(cp) && i + 1 < length && IsLowSurrogate(m_wide[i + 1])) {
            // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra ++i skips the
            // second half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (m_wide[i + 1] - 0xDC00);
            ++i;
        }
        p += Utf8EncodeOne(cp, p);
    }
    *p = 0;
    return out;
}

// Lenient: bytes below 0xC0 pass through as code units; continuation bytes
// are not checked. A sequence cut short by the terminator is dropped.
KString KString::FromUtf8(const char* bytes)
{
    KString result;
    if (bytes == nullptr)
        return result;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    const std::size_t n = std::strlen(bytes);
    if (n == 0)
        return result;
    // One unit per byte is enough: sequences of 2 or 3 bytes give one unit and those of 4 at most
    // two.
    char16_t* buffer = AllocateUnits(CheckedLength(n + 1));
    int out = 0;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b0 = s[i];
        if (b0 < 0xC0) {
            buffer[out++] = b0;
            ++i;
            continue;
        }
        if (b0 >= 0xF0 && b0 <= 0xF7) {
            if (i + 3 >= n)
                break;
            char32_t cp = (static_cast<char32_t>(b0 & 0x07) << 18) | (static_cast<char32_t>(s[i + 1] & 0x3F) << 12) |
                          (static_cast<char32_t>(s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            i += 4;
            // The four-byte form can carry values that need fewer bytes or lie above the end of
            // Unicode; each such value becomes one U+FFFD.
            if (cp < 0x10000 || cp > 0x10FFFF) {
                buffer[out++] = 0xFFFD;
                continue;
            }
            cp -= 0x10000;
            buffer[out++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            buffer[out++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            continue;
        }
        if (i + 1 >= n)
            break;
        // Masking with 0x3F keeps bit 5 of a three-byte lead, which puts value at 0x800 or above
        // and so asks for a third byte. E2 82 AC: 0x22 << 6 | 0x02 = 0x882, then 0x082 << 6 | 0x2C
        // = 0x20AC. C3 A9 stays below, at 0xE9.
        char32_t value = (static_cast<char32_t>(b0 & 0x3F) << 6) | (s[i + 1] & 0x3F);
        i += 2;
        if (value >= 0x800) {
            if (i >= n)
                break;
            value = ((value & 0x3FF) << 6) | (s[i] & 0x3F);
            ++i;
        }
        buffer[out++] = static_cast<char16_t>(value);
    }
    buffer[out] = 0;
    if (out == 0) {
        delete[] buffer;
        return result;
    }
    result.Adopt(buffer, out + 1);
    return result;
}

// ---- editing ----

KString& KString::operator+=(const KString& other)
{
    AppendText(other.m_wide, other.GetLength());
    return *this;
}

KString& KString::operator+=(const char16_t* text)
{
    if (text != nullptr)
        AppendText(text, CheckedLength(WideLength(text)));
    return *this;
}

KString& KString::operator+=(char16_t c)
{
    AppendText(&c, 1);
    return *this;
}

KString& KString::operator+=(const char* text)
{
    // The converted copy is made first, so text may come from this string's own AnsiStr. Invalid
    // UTF-8 converts to nothing and appends nothing.
    if (text != nullptr && *text != 0) {
        const KString converted(text);
        AppendText(converted.m_wide, converted.GetLength());
    }
    return *this;
}

KString operator+(const KString& a, const KString& b)
{
    KString result(a);
    result += b;
    return result;
}

KString operator+(const KString& a, const char16_t* b)
{
    KString result(a);
    result += b;
    return result;
}

KString operator+(const KString& a, char16_t c)
{
    KString result(a);
    result += c;
    return result;
}

KString operator+(const char16_t* a, const KString& b)
{
    KString result(a);
    result += b;
    return result;
}

// Removes up to count units. A negative pos moves to 0 without reducing count, so Delete(-1, 2) on
// "abc" leaves "c".
int KString::Delete(int pos, int count)
{
    if (pos < 0)
        pos = 0;
    const int length = GetLength();
    if (pos >= length || count <= 0)
        return length;
    if (count > length - pos)
        count = length - pos;
    const int newLength = length - count;
    char16_t* buffer = AllocateUnits(newLength + 1);
    std::memcpy(buffer, m_wide, static_cast<std::size_t>(pos) * sizeof(char16_t));
    // "abcdef" with pos 1 and count 2: one unit is copied, then three from index 3, giving "adef".
    // Deleting everything leaves a one-unit buffer, so emptiness is judged by m_count and not by
    // m_wide.
    std::memcpy(buffer + pos, m_wide + pos + count, static_cast<std::size_t>(length - pos - count) * sizeof(char16_t));
    buffer[newLength] = 0;
    Adopt(buffer, newLength + 1);
    return newLength;
}

void KString::Empty()
{
    Adopt(nullptr, 1);
    FreeNarrow();
}

void KString::Truncate(int length)
{
    // Shortens only: a larger length changes nothing and a negative one empties the text.
    // SetLength follows the same rule.
    if (m_wide == nullptr || length >= GetLength())
        return;
    SetText(m_wide, length < 0 ? 0 : length);
}

void KString::SetLength(int length)
{
    Truncate(length);
}

void KString::KeepRight(int count)
{
    if (count >= GetLength())
        return;
    if (count < 0)
        count = 0;
    SetText(m_wide + GetLength() - count, count);
}

void KString::MakeUpper()
{
    // One unit is replaced by one unit, so the length holds and no new buffer is needed; the
    // halves of a surrogate pair are looked up separately.
    for (int i = 0; i < GetLength(); ++i)
        m_wide[i] = UpperCaseUnit(m_wide[i]);
}

KString KString::Upper() const
{
    KString result(*this);
    result.MakeUpper();
    return result;
}

void KString::Trim()
{
    if (IsEmpty())
        return;
    TrimRight();
    TrimLeft();
}

void KString::TrimLeft()
{
    int start = 0;
    while (start < GetLength() && IsWhiteSpaceUnit(m_wide[start]))
        ++start;
    if (start > 0)
        SetText(m_wide + start, GetLength() - start);
}

void KString::TrimRight()
{
    int end = GetLength();
    while (end > 0 && IsWhiteSpaceUnit(m_wide[end - 1]))
        --end;
    if (end < GetLength())
        SetText(m_wide, end);
}

void KString::TrimLeft(char16_t c)
{
    int start = 0;
    while (start < GetLength() && m_wide[start] == c)
        ++start;
    if (start > 0)
        SetText(m_wide + start, GetLength() - start);
}

void KString::TrimRight(char16_t c)
{
    int end = GetLength();
    while (end > 0 && m_wide[end - 1] == c)
        --end;
    if (end < GetLength())
        SetText(m_wide, end);
}

// First grows the text itself to minLength with zero units, then hands out a copy held in the
// narrow cache. GetLength reports the grown size until ReleaseBuffer. AnsiStr, Utf8Str or another
// GetBuffer in between frees the copy, so the pointer must not be used after them.
char16_t* KString::GetBuffer(int minLength)
{
    if (minLength > GetLength()) {
        const int count = CheckedLength(static_cast<std::size_t>(minLength) + 1);
        char16_t* buffer = AllocateUnits(count);
        std::memset(buffer, 0, static_cast<std::size_t>(count) * sizeof(char16_t));
        if (m_wide != nullptr)
            std::memcpy(buffer, m_wide, static_cast<std::size_t>(GetLength()) * sizeof(char16_t));
        Adopt(buffer, count);
    }
    auto* copy = reinterpret_cast<char16_t*>(NarrowCache(static_cast<std::size_t>(m_count) * sizeof(char16_t)));
    std::memset(copy, 0, static_cast<std::size_t>(m_count) * sizeof(char16_t));
    if (m_wide != nullptr)
        std::memcpy(copy, m_wide, static_cast<std::size_t>(GetLength()) * sizeof(char16_t));
    m_bufferUnits = m_count;
    return copy;
}

void KString::ReleaseBuffer()
{
    // Without a pending copy, for instance after AnsiStr replaced it, the text stays as it is.
    if (m_bufferUnits == 0 || m_narrow == nullptr)
        return;
    const auto* copy = reinterpret_cast<const char16_t*>(m_narrow);
    int length = 0;
    while (length < m_bufferUnits && copy[length] != 0)
        ++length;
    // SetText reads from the narrow cache, so FreeNarrow must come after it.
    SetText(copy, length);
    FreeNarrow();
}

// ---- searching ----

int KString::Find(char16_t c, int start) const
{
    if (start < 0)
        start = 0;
    // The search ends before the terminator, so looking for 0 finds only zeros inside the text.
    for (int i = start; i < GetLength(); ++i) {
        if (m_wide[i] == c)
            return i;
    }
    return -1;
}

int KString::Find(char c, int start) const
{
    char16_t w;
    if (!NarrowCharToWide(c, w))
        return -1;
    return Find(w, start);
}

int KString::Find(const char16_t* text) const
{
    return Find(text, 0);
}

int KString::Find(const char16_t* text, int start) const
{
    // An empty string gives -1 even for an empty text; otherwise an empty text matches at start,
    // because memcmp over 0 units reports equality.
    if (text == nullptr || IsEmpty())
        return -1;
    if (start < 0)
        start = 0;
    const int length = GetLength();
    if (start >= length)
        return -1;
    const int n = static_cast<int>(WideLength(text));
    for (int i = start; i + n <= length; ++i) {
        if (std::memcmp(m_wide + i, text, static_cast<std::size_t>(n) * sizeof(char16_t)) == 0)
            return i;
    }
    return -1;
}

int KString::ReverseFind(char16_t c) const
{
    for (int i = GetLength() - 1; i >= 0; --i) {
        if (m_wide[i] == c)
            return i;
    }
    return -1;
}

int KString::ReverseFind(char c) const
{
    char16_t w;
    if (!NarrowCharToWide(c, w))
        return -1;
    return ReverseFind(w);
}

// ---- extraction ----

KString KString::Left(int count) const
{
    if (count >= GetLength())
        return *this;
    KString result;
    result.SetText(m_wide, count);
    return result;
}

KString KString::Right(int count) const
{
    if (count >= GetLength())
        return *this;
    KString result;
    if (count > 0)
        result.SetText(m_wide + GetLength() - count, count);
    return result;
}

KString KString::Mid(int start) const
{
    // INT_MAX stands for the rest of the text; the other overload cuts it down without adding to
    // start, so nothing overflows.
    return Mid(start, INT_MAX);
}

KString KString::Mid(int start, int count) const
{
    if (start < 0)
        start = 0;
    KString result;
    if (start >= GetLength() || count <= 0)
        return result;
    if (count > GetLength() - start)
        count = GetLength() - start;
    result.SetText(m_wide + start, count);
    return result;
}

// ---- formatting ----

KString& KString::FormatV(const char* format, va_list args)
{
    char work[kFormatUnits];
    // The result is built in work and assigned afterwards, so arguments may point into this
    // string's own text or narrow cache.
    std::size_t n = FormatTextV(work, sizeof work, format != nullptr ? format : "", args);
    // A cut may split the last character; drop that piece rather than
    // losing the whole text to a failed conversion.
    if (n == kFormatUnits - 1) {
        std::size_t start = n;
        // A full buffer ending in E2 82: start walks from 31999 to 31998, the lead byte at 31997
        // does not decode, and n becomes 31997. A complete last character decodes and stays.
        while (start > 0 && (static_cast<unsigned char>(work[start - 1]) & 0xC0) == 0x80 && n - start < 3)
            --start;
        if (start > 0 && static_cast<unsigned char>(work[start - 1]) >= 0xC0) {
            char32_t cp;
            if (Utf8DecodeOne(work + start - 1, work + n, cp) == 0)
                n = start - 1;
        }
    }
    AssignNarrow(work, n);
    return *this;
}

KString& KString::FormatV(const char16_t* format, va_list args)
{
    char16_t work[kFormatUnits];
    const std::size_t n = FormatTextV(work, kFormatUnits, format != nullptr ? format : u"", args);
    SetText(work, static_cast<int>(n));
    return *this;
}

KString& KString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
    return *this;
}

KString& KString::Format(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
    return *this;
}

KString KString::Formatted(const char* format, ...)
{
    KString result;
    va_list args;
    va_start(args, format);
    result.FormatV(format, args);
    va_end(args);
    return result;
}

KString KString::Formatted(const char16_t* format, ...)
{
    KString result;
    va_list args;
    va_start(args, format);
    result.FormatV(format, args);
    va_end(args);
    return result;
}
