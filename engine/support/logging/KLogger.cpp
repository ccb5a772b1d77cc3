#include "engine/support/logging/KLogger.h"

#include <bit>
#include <ctime>
#include <new>

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/files/KFile.h"

namespace {

constexpr std::uint32_t kGrowthStep = 1024;
constexpr char16_t kLineEnd[] = u"\r\n";
constexpr char16_t kTab = u'\t';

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
    if constexpr (std::endian::native == std::endian::little) {
        m_text.Write(units, static_cast<std::uint32_t>(count * sizeof(char16_t)));
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t le[2] = {static_cast<std::uint8_t>(units[i]), static_cast<std::uint8_t>(units[i] >> 8)};
            m_text.Write(le, 2);
        }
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
    const std::uint32_t size = m_text.GetSize();
    if (size > 0) {
        const int written = file.Write(m_text.GetBuffer(), size);
        if (written < 0 || static_cast<std::uint32_t>(written) < size)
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
