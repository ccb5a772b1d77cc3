/*
 * Reads and writes text lines as UTF-8 on the stream that GetHandle returns. Both bounded ReadLine
 * forms share the loop in ReadBounded and pass it a lambda that stores one character, while the
 * KString form gathers bytes and converts them once the line is complete. Lead bytes come through
 * NextByte, which folds CR LF, and the stream lock is held for the whole line because the unlocked
 * getc calls depend on it. The wide and KString writes end in the const char* form.
 */
#include "engine/support/files/KStdioFile.h"

#include <string>

#include "engine/support/text/Utf8.h"

namespace {

// Bytes in a UTF-8 sequence from its lead byte; 1 for bytes that cannot lead.
int SequenceLength(int lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 upward would pass U+10FFFF, so these
    // count as single bytes.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    return 1;
}

} // namespace

int KStdioFile::WriteString(const char16_t* text)
{
    const KString converted(text);
    return WriteString(converted.AnsiStr());
}

int KStdioFile::WriteString(const char* text)
{
    std::FILE* f = GetHandle();
    if (!f || !text)
        return -1;
    // fputs stops at the first NUL and adds no line feed, so the caller includes its own.
    return std::fputs(text, f) >= 0 ? 0 : -1;
}

int KStdioFile::WriteString(const KString& text)
{
    return WriteString(text.AnsiStr());
}

int KStdioFile::NextByte()
{
    std::FILE* f = GetHandle();
    int c = getc_unlocked(f);
    if (c == '\r' && IsTextMode()) {
        const int next = getc_unlocked(f);
        if (next == '\n')
            return '\n';
        // A lone CR is ordinary data and the byte after it goes back: CR CR LF reads as CR, then
        // LF.
        if (next != EOF)
            ungetc(next, f);
    }
    return c;
}

bool KStdioFile::EndRead(bool gotSomething)
{
    std::FILE* f = GetHandle();
    // Drops the error flag of a failed read so that a later call can try again; a reached end of
    // file stays flagged.
    if (!gotSomething && !std::feof(f))
        std::clearerr(f);
    return gotSomething;
}

bool KStdioFile::ReadLine(KString& line)
{
    line.Empty();
    std::FILE* f = GetHandle();
    if (!f)
        return false;
    std::string bytes;
    bool got = false;
    flockfile(f);
    for (int c; (c = NextByte()) != EOF;) {
        // Set for the line feed too, so a blank line returns true with empty text, unlike the end
        // of the file.
        got = true;
        if (c == '\n')
            break;
        bytes += static_cast<char>(c);
    }
    funlockfile(f);
    if (!got)
        return EndRead(false);
    if (!bytes.empty())
        line = KString(bytes.data(), static_cast<int>(bytes.size()));
    return true;
}

template <class Unit, class Take>
bool KStdioFile::ReadBounded(Unit* buffer, int size, Take take)
{
    std::FILE* f = GetHandle();
    if (!f || !buffer || size <= 0)
        return false;
    int n = 0;
    bool got = false;
    flockfile(f);
    // One unit is kept for the terminator. With size 1 nothing is read, the buffer becomes empty
    // and the result is false.
    while (n < size - 1) {
        const int lead = NextByte();
        if (lead == EOF)
            break;
        const int stored = take(lead, buffer + n, size - 1 - n, n == 0);
        if (stored == 0) {
            // One pushed-back byte is enough, because take refuses a character before reading past
            // its lead.
            ungetc(lead, f);
            break;
        }
        got = true;
        n += stored;
        if (lead == '\n')
            break;
    }
    funlockfile(f);
    buffer[n] = 0;
    return EndRead(got);
}

bool KStdioFile::ReadLine(char* buffer, int size)
{
    return ReadBounded(buffer, size, [](int lead, char* out, int, bool) {
        *out = static_cast<char>(lead);
        return 1;
    });
}

bool KStdioFile::ReadLine(char16_t* buffer, int size)
{
    std::FILE* f = GetHandle();
    return ReadBounded(buffer, size, [f](int lead, char16_t* out, int room, bool first) {
        const int length = SequenceLength(lead);
        // A character that needs a surrogate pair waits for the next call
        // when only one unit is left (a one-unit buffer gets U+FFFD).
        if (length == 4 && room < 2 && !first)
            return 0;
        char bytes[4] = {static_cast<char>(lead)};
        int have = 1;
        while (have < length) {
            const int c = getc_unlocked(f);
            if (c == EOF)
                break;
            // The byte belongs to the next character: E2 82 41 uses up two bytes here and leaves
            // 41 to be read again.
            if ((c & 0xC0) != 0x80) {
                ungetc(c, f);
                break;
            }
            bytes[have++] = static_cast<char>(c);
        }
        char32_t cp = 0;
        if (Utf8DecodeOne(bytes, bytes + have, cp) != have)
            cp = 0xFFFD; // not UTF-8
        if (cp > 0xFFFF && room < 2)
            cp = 0xFFFD;
        if (cp > 0xFFFF) {
            // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
            cp -= 0x10000;
            out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
            out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            return 2;
        }
        out[0] = static_cast<char16_t>(cp);
        return 1;
    });
}
