/*
 * Reduces the convenience forms to the virtual LogLine and LogV. No level is checked here, so
 * LogValue builds its text even when the logger then drops the line.
 */
#include "engine/support/logging/ILogger.h"

void ILogger::LogValue(int level, const KString& name, const KString& value)
{
    // Joined without a format, so a percent sign in the name or value stays as written.
    KString line(name);
    line += u" : ";
    line += value;
    LogLine(level, line);
}

void ILogger::LogValue(int level, const KString& name, double value)
{
    LogLine(level, KString::Formatted(u"%ls : %f", name.WideStr(), value));
}

void ILogger::LogValue(int level, const KString& name, int value)
{
    LogLine(level, KString::Formatted(u"%ls : %i", name.WideStr(), value));
}

void ILogger::LogF(int level, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(level, format, args);
    va_end(args);
}

void ILogger::LogF(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(level, format, args);
    va_end(args);
}

void ILogger::LogF(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    // Forms without a level log at 1, the default threshold.
    LogV(1, format, args);
    va_end(args);
}

void ILogger::LogF(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(1, format, args);
    va_end(args);
}
