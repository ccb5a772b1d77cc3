#pragma once

#include <atomic>
#include <thread>

#include "engine/support/logging/ILogger.h"
#include "engine/support/files/KMemFile.h"
#include "engine/support/threads/KRecursiveMutex.h"

// The engine log: lines of UTF-16 little-endian text (no byte-order mark)
// ending in CR LF, kept in memory (packed) until saved. A line outside any block
// starts with the local time as "HH:MM:SS "; a line inside a block starts
// with one tab per open block instead.
class KLogger : public ILogger {
public:
    KLogger();
    ~KLogger() override;

    void Clear() override;
    // Empties the log and gives its memory back; the log stays usable.
    void FreeText();
    int SaveToFile(const KString& path) override;
    void BeginBlock(int level, const KString& text) override;
    // Without a matching BeginBlock on this thread it does nothing.
    void EndBlock(int level) override;
    void LogLine(int level, const KString& text) override;
    void LogV(int level, const char16_t* format, va_list args) override;
    void LogV(int level, const char* format, va_list args) override;
    void LogHex(int level, const KString& title, const void* bytes, std::uint32_t length) override;
    int GetLevel() const override;
    void SetLevel(int level) override;

    using ILogger::BeginBlock;
    using ILogger::EndBlock;
    using ILogger::LogHex;
    using ILogger::LogLine;
    using ILogger::LogV;

private:
    void Acquire();
    void Release();
    // Appends one line at the current depth; the lock is held.
    void WriteLine(const KString& text);
    // Appends the units in the packed form the text is kept in.
    void Append(const char16_t* units, std::size_t count);

    KMemFile m_text;
    std::int32_t m_depth = 0;
    KRecursiveMutex m_lock;
    std::atomic<int> m_threshold{1};
    // Which thread holds m_lock and how often, so that an unmatched
    // EndBlock cannot release a lock its thread does not hold.
    std::atomic<std::thread::id> m_owner{};
    int m_holds = 0;
};

// The process's one log, made on the first call. The object is never
// destroyed (threads may still log while the process ends); its text is
// freed when the library is unloaded.
KLogger* GetLogger();
// One formatted line at the given level on the process log.
void KLog(int level, const char* format, ...);
// The same at level 0 (debug traces, dropped at the default threshold).
void KLogF(const char* format, ...);
