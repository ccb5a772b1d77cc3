#pragma once

#include <concepts>
#include <cstdarg>
#include <cstdint>
#include <type_traits>

// The engine's text type: UTF-16 code units with a terminator. Narrow text
// is UTF-8. A string without storage counts as the empty text everywhere.
// Every change reallocates the buffer to its exact size.
class KString {
public:
    KString();
    KString(const KString& other);
    KString(KString&& other) noexcept;
    KString(const char16_t* text);
    // Narrow (UTF-8) text; text that is not valid UTF-8 gives the empty string.
    KString(const char* text);
    // The first byteCount bytes of narrow text (kept in the narrow cache).
    KString(const char* text, int byteCount);
    explicit KString(char c);
    explicit KString(char16_t c);
    // count copies of c; a 0 fill gives count zero code units.
    KString(char16_t c, int count);
    ~KString();

    KString& operator=(const KString& other);
    KString& operator=(KString&& other) noexcept;
    KString& operator=(const char16_t* text);
    KString& operator=(const char* text);
    KString& operator=(char16_t c);

    bool operator==(const KString& other) const;
    bool operator==(const char16_t* text) const;
    bool operator==(char16_t c) const;
    bool operator!=(const KString& other) const;
    bool operator!=(const char16_t* text) const;
    bool operator!=(char16_t c) const;
    bool operator!=(const char* text) const;
    bool operator<(const KString& other) const;
    int CompareNoCase(const KString& other) const;
    int CompareNoCase(const char16_t* text) const;

    int GetLength() const { return m_count - 1; }
    bool IsEmpty() const { return m_count == 1; }
    char16_t GetAt(int index) const;
    char16_t operator[](int index) const { return GetAt(index); }
    char16_t GetAtFromEnd(int n) const;
    void SetAt(int index, char16_t c);
    // Never null.
    const char16_t* WideStr() const;
    // Valid until the next call that touches the narrow cache (these calls
    // write the string's cache: one thread at a time per string).
    const char* AnsiStr() const;
    const char* Utf8Str() const;
    static KString FromUtf8(const char* bytes);

    KString& operator+=(const KString& other);
    KString& operator+=(const char16_t* text);
    KString& operator+=(char16_t c);
    KString& operator+=(const char* text);
    friend KString operator+(const KString& a, const KString& b);
    friend KString operator+(const KString& a, const char16_t* b);
    friend KString operator+(const KString& a, char16_t c);
    friend KString operator+(const char16_t* a, const KString& b);

    // Returns the new length.
    int Delete(int pos, int count);
    void Empty();
    void Truncate(int length);
    void SetLength(int length);
    void KeepRight(int count);
    void MakeUpper();
    KString Upper() const;
    void Trim();
    void TrimLeft();
    void TrimRight();
    void TrimLeft(char16_t c);
    void TrimRight(char16_t c);
    // A zero-filled writable copy of at least minLength characters;
    // ReleaseBuffer takes what was written (up to its first 0) back.
    char16_t* GetBuffer(int minLength);
    void ReleaseBuffer();

    int Find(char16_t c, int start = 0) const;
    int Find(char c, int start = 0) const;
    int Find(const char16_t* text) const;
    int Find(const char16_t* text, int start) const;
    int ReverseFind(char16_t c) const;
    int ReverseFind(char c) const;

    KString Left(int count) const;
    KString Right(int count) const;
    KString Mid(int start) const;
    KString Mid(int start, int count) const;

    // printf-style (see TextFormat.h): %s takes UTF-8 text, %ls a
    // const char16_t*. Output beyond 31,999 units is cut.
    KString& Format(const char* format, ...);
    KString& Format(const char16_t* format, ...);
    template <class S, class... Args>
    requires std::same_as<std::remove_cvref_t<S>, KString> KString& Format(const S& format, Args... args)
    {
        return Format(format.WideStr(), args...);
    }
    KString& FormatV(const char* format, va_list args);
    KString& FormatV(const char16_t* format, va_list args);
    static KString Formatted(const char* format, ...);
    static KString Formatted(const char16_t* format, ...);
    template <class S, class... Args>
    requires std::same_as<std::remove_cvref_t<S>, KString>
    static KString Formatted(const S& format, Args... args) { return Formatted(format.WideStr(), args...); }

private:
    void Adopt(char16_t* buffer, int count);
    void SetText(const char16_t* text, int length);
    void AppendText(const char16_t* text, int length);
    void AssignNarrow(const char* text, std::size_t byteCount);
    char* NarrowCache(std::size_t bytes) const;
    void FreeNarrow() const;

    char16_t* m_wide = nullptr;
    mutable char* m_narrow = nullptr;
    std::int32_t m_count = 1;
    // Units of the GetBuffer copy in the narrow cache; 0 when it holds none.
    mutable std::int32_t m_bufferUnits = 0;
};
