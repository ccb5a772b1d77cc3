#pragma once

#include <cstdarg>
#include <cstdint>

#include "engine/support/text/KString.h"

// What every engine part writes its log through. A message is kept only
// when its level is at or above the log's threshold (default 1). Levels in
// use: 0 debug traces, 1 ordinary lines (the forms without a level), 3
// device-layer diagnostics. Text passed as text is never read as a format.
class ILogger {
public:
    virtual ~ILogger() = default;

    virtual void Clear() = 0;
    // 0 written, 3 short write, 139 file not created.
    virtual int SaveToFile(const KString& path) = 0;
    // A block is a title line and the lines after it, one tab deeper, up to
    // the matching EndBlock (same level, same thread). Other threads wait
    // until the block is closed.
    virtual void BeginBlock(int level, const KString& text) = 0;
    virtual void EndBlock(int level) = 0;
    virtual void LogLine(int level, const KString& text) = 0;
    // Formats (%ls takes const char16_t*, %s UTF-8 text), then LogLine.
    virtual void LogV(int level, const char16_t* format, va_list args) = 0;
    virtual void LogV(int level, const char* format, va_list args) = 0;
    // The title line, then one line of upper-case hex digits per 16 bytes.
    virtual void LogHex(int level, const KString& title, const void* bytes, std::uint32_t length) = 0;
    virtual int GetLevel() const = 0;
    virtual void SetLevel(int level) = 0;

    void BeginBlock(const KString& text) { BeginBlock(1, text); }
    void EndBlock() { EndBlock(1); }
    // "name : value"
    void LogValue(int level, const KString& name, const KString& value);
    // "name : %f"
    void LogValue(int level, const KString& name, double value);
    // "name : %i"
    void LogValue(int level, const KString& name, int value);
    void LogValue(const KString& name, const KString& value) { LogValue(1, name, value); }
    void LogValue(const KString& name, double value) { LogValue(1, name, value); }
    void LogValue(const KString& name, int value) { LogValue(1, name, value); }
    void LogLine(const KString& text) { LogLine(1, text); }
    void LogV(const char16_t* format, va_list args) { LogV(1, format, args); }
    void LogV(const char* format, va_list args) { LogV(1, format, args); }
    void LogF(int level, const char16_t* format, ...);
    void LogF(int level, const char* format, ...);
    void LogF(const char16_t* format, ...);
    void LogF(const char* format, ...);
    void LogHex(const KString& title, const void* bytes, std::uint32_t length) { LogHex(1, title, bytes, length); }
};
