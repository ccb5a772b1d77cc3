#include "engine/support/logging/KLogger.h"

#include <ctime>
#include <new>

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/files/KFile.h"
#include "engine/support/text/Utf8.h"

namespace {

constexpr std::uint32_t kGrowthStep = 1024;
constexpr char16_t kLineEnd[] = u"\r\n";
constexpr char16_t kTab = u'\t';
// Units packed per step.
constexpr std::size_t kPackRun = 256;

// The text is kept as UTF-8 (a surrogate without its partner in its own
// three-byte form, so that every unit comes back) and widened when saved:
// a log of paths is mostly ASCII, and a line per added file held at two
// bytes a character for the whole run was a large part of a big burn's
// memory.

// Reads back one character of the packed text; returns the bytes taken.
int UnpackCodePoint(const std::uint8_t* in, std::uint32_t left, char32_t& c)
{
    const std::uint8_t lead = in[0];
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (static_cast<std::uint32_t>(length) > left) {
        c = 0xFFFD;
        return static_cast<int>(left);
    }
    static constexpr std::uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    c = lead & kLeadBits[length];
    for (int i = 1; i < length; ++i)
        c = (c << 6) | (in[i] & 0x3F);
    return length;
}

// "HH:MM:SS " of the local time, or nothing when it cannot be formatted.
std::size_t TimeStamp(char16_t* out, std::size_t capacity)
{
    const std::time_t now = std::time(nullptr);
    std::tm local;
    char text[256];
    if (!localtime_r(&now, &local))
        return 0;
    const std::size_t n = std::strftime(text, sizeof text, "%H:%M:%S ", &local);
    std::size_t i = 0;
    for (; i < n && i < capacity; ++i)
        out[i] = static_cast<unsigned char>(text[i]);
    return i;
}

} // namespace

KLogger::KLogger() : m_text(kGrowthStep) {}

KLogger::~KLogger()
{
    m_text.Close();
}

void KLogger::Acquire()
{
    m_lock.Lock();
    if (m_holds++ == 0)
        m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void KLogger::Release()
{
    if (--m_holds == 0)
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
    m_lock.Unlock();
}

void KLogger::Append(const char16_t* units, std::size_t count)
{
    char packed[3 * kPackRun];
    while (count > 0) {
        std::size_t run = count < kPackRun ? count : kPackRun;
        // A surrogate pair stays in one run.
        if (run < count && run > 1 && IsHighSurrogate(units[run - 1]))
            --run;
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < run; ++i) {
            char32_t c = units[i];
            if (IsHighSurrogate(c) && i + 1 < run && IsLowSurrogate(units[i + 1]))
                c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
            bytes += static_cast<std::size_t>(Utf8EncodeOne(c, packed + bytes));
        }
        m_text.Write(packed, static_cast<std::uint32_t>(bytes));
        units += run;
        count -= run;
    }
}

void KLogger::WriteLine(const KString& text)
{
    char16_t prefix[256];
    std::size_t n = 0;
    if (m_depth <= 0) {
        n = TimeStamp(prefix, sizeof prefix / sizeof prefix[0]);
        Append(prefix, n);
    } else {
        for (std::int32_t d = 0; d < m_depth; ++d)
            Append(&kTab, 1);
    }
    Append(text.WideStr(), static_cast<std::size_t>(text.GetLength()));
    Append(kLineEnd, 2);
}

void KLogger::Clear()
{
    Acquire();
    m_text.SetSize(0);
    Release();
}

void KLogger::FreeText()
{
    Acquire();
    m_text.Close();
    Release();
}

int KLogger::SaveToFile(const KString& path)
{
    KFile file(path, "wb");
    if (!file.GetHandle())
        return ErrCannotOpenFile;
    int result = 0;
    Acquire();
    const auto* packed = m_text.GetBuffer();
    const std::uint32_t size = m_text.GetSize();
    std::uint8_t wide[2 * kPackRun * 2];
    for (std::uint32_t at = 0; at < size && result == 0;) {
        std::size_t n = 0;
        while (at < size && n + 4 <= sizeof wide) {
            char32_t c = 0;
            at += static_cast<std::uint32_t>(UnpackCodePoint(packed + at, size - at, c));
            auto put = [&](char32_t unit) {
                wide[n++] = static_cast<std::uint8_t>(unit);
                wide[n++] = static_cast<std::uint8_t>(unit >> 8);
            };
            if (c >= 0x10000) {
                put(0xD800 + ((c - 0x10000) >> 10));
                put(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                put(c);
            }
        }
        const int written = file.Write(wide, static_cast<std::uint32_t>(n));
        if (written < 0 || static_cast<std::size_t>(written) < n)
            result = 3;
    }
    Release();
    // Data still in the stream's buffer counts as unwritten until it is out.
    if (file.Flush() != 0)
        result = 3;
    file.Close();
    return result;
}

void KLogger::BeginBlock(int level, const KString& text)
{
    if (level < GetLevel())
        return;
    Acquire();
    WriteLine(text);
    ++m_depth;
}

void KLogger::EndBlock(int level)
{
    if (level < GetLevel())
        return;
    if (m_owner.load(std::memory_order_relaxed) != std::this_thread::get_id())
        return;
    // This thread holds the lock, so the depth counts its own open blocks.
    if (m_depth <= 0)
        return;
    --m_depth;
    Release();
}

void KLogger::LogLine(int level, const KString& text)
{
    if (level < GetLevel())
        return;
    Acquire();
    WriteLine(text);
    Release();
}

void KLogger::LogV(int level, const char16_t* format, va_list args)
{
    if (level < GetLevel())
        return;
    KString line;
    line.FormatV(format, args);
    LogLine(level, line);
}

void KLogger::LogV(int level, const char* format, va_list args)
{
    if (level < GetLevel())
        return;
    KString line;
    line.FormatV(format, args);
    LogLine(level, line);
}

void KLogger::LogHex(int level, const KString& title, const void* bytes, std::uint32_t length)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    BeginBlock(level, title);
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    char16_t digits[33];
    for (std::uint32_t at = 0; p && at < length; at += 16) {
        const std::uint32_t n = length - at < 16 ? length - at : 16;
        for (std::uint32_t i = 0; i < n; ++i) {
            digits[2 * i] = kDigits[p[at + i] >> 4];
            digits[2 * i + 1] = kDigits[p[at + i] & 0x0F];
        }
        digits[2 * n] = 0;
        LogLine(1, KString(digits));
    }
    EndBlock(level);
}

int KLogger::GetLevel() const
{
    return m_threshold.load(std::memory_order_relaxed);
}

void KLogger::SetLevel(int level)
{
    m_threshold.store(level, std::memory_order_relaxed);
}

namespace {

// The log lives in the library's own storage rather than on the heap, so
// nothing of it is left behind once the library is unloaded.
alignas(KLogger) unsigned char g_loggerStorage[sizeof(KLogger)];
std::atomic<KLogger*> g_logger{nullptr};

// Made when the library is loaded, so it is destroyed after everything
// made later (the engine left running included): no engine thread logs by
// then. A thread that still does only grows a new text.
struct FreeLogTextAtUnload {
    ~FreeLogTextAtUnload()
    {
        if (KLogger* logger = g_logger.load())
            logger->FreeText();
    }
} g_freeLogTextAtUnload;

} // namespace

KLogger* GetLogger()
{
    static KLogger* const logger = [] {
        auto* made = new (g_loggerStorage) KLogger();
        g_logger.store(made);
        return made;
    }();
    return logger;
}

void KLog(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    GetLogger()->LogV(level, format, args);
    va_end(args);
}

void KLogF(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    GetLogger()->LogV(0, format, args);
    va_end(args);
}
