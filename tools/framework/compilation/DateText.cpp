/*
 * Converts date values to the locale's text and back, and shifts them by the time zone's
 * whole-hour offset. Writing and reading build their patterns from the same two helpers, so both
 * must run under the same locale for a text to read back. The offset is fixed when a
 * FileDateCorrection is constructed, while daylight saving is looked up for each date.
 */
#include "tools/framework/compilation/DateText.h"

#include <langinfo.h>

#include <cmath>
#include <ctime>

#include "tools/framework/QuorvexHelpers.h"

namespace Quorvex {

namespace {

// The locale's short date with a four-digit year, so the text reads back
// to the same day in any century.
std::string DateFormat()
{
    std::string format = nl_langinfo(D_FMT);
    // "%m/%d/%y" becomes "%m/%d/%Y"; the search resumes behind the replaced pair.
    for (std::size_t at = format.find("%y"); at != std::string::npos; at = format.find("%y", at + 2))
        format[at + 1] = 'Y';
    return format.empty() ? "%Y-%m-%d" : format;
}

std::string TimeFormat()
{
    const std::string format = nl_langinfo(T_FMT);
    return format.empty() ? "%H:%M:%S" : format;
}

std::tm ToTm(const CivilTime& time)
{
    std::tm parts{};
    parts.tm_year = time.year - 1900;
    parts.tm_mon = time.month - 1;
    parts.tm_mday = time.day;
    parts.tm_hour = time.hour;
    parts.tm_min = time.minute;
    parts.tm_sec = time.second;
    // A negative flag makes mktime work out daylight saving itself; 0 would claim standard time.
    parts.tm_isdst = -1;
    return parts;
}

// A date that cannot be decoded or converted counts as standard time.
bool DaylightSavingAt(TDateTime value)
{
    CivilTime time;
    if (!Decode(value, time))
        return false;
    std::tm parts = ToTm(time);
    return std::mktime(&parts) != static_cast<std::time_t>(-1) && parts.tm_isdst > 0;
}

// Date values count in days, so an hour is a twenty-fourth.
constexpr double kHour = 1.0 / 24.0;

} // namespace

std::string DateTimeText(TDateTime value)
{
    CivilTime time;
    if (!Decode(value, time))
        return {};
    const std::tm parts = ToTm(time);
    const bool midnight = time.hour == 0 && time.minute == 0 && time.second == 0;
    const std::string format = midnight ? DateFormat() : DateFormat() + " " + TimeFormat();
    char text[128];
    const std::size_t length = std::strftime(text, sizeof text, format.c_str(), &parts);
    return std::string(text, length);
}

bool TextToDateTime(const std::string& text, TDateTime& value)
{
    // A format counts only if it consumes the whole text. A date alone fails the first and matches
    // the second, where the zeroed fields give midnight. On failure the output stays untouched.
    for (const std::string& format : {DateFormat() + " " + TimeFormat(), DateFormat()}) {
        std::tm parts{};
        const char* end = strptime(text.c_str(), format.c_str(), &parts);
        if (end && *end == '\0') {
            value = Encode(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                           parts.tm_sec);
            return true;
        }
    }
    return false;
}

std::string TimeOfDayText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, TimeFormat().c_str(), &local);
    return std::string(text, length);
}

TDateTime LocalDateTime(std::int64_t secondsSinceEpoch)
{
    const std::time_t moment = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm local{};
    if (!localtime_r(&moment, &local))
        return 0;
    return Encode(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

FileDateCorrection::FileDateCorrection()
{
    tzset();
    // timezone: seconds west of UTC in standard time, the bias's sign.
    m_offsetHours = static_cast<int>(timezone / 60 / 60);
}

// With offset 5, noon in summer moves to 17:00 and then back to 16:00.
TDateTime FileDateCorrection::Forward(TDateTime value) const
{
    if (m_offsetHours <= 0)
        return value;
    const TDateTime moved = value + m_offsetHours * kHour;
    return DaylightSavingAt(moved) ? moved - kHour : moved;
}

// Negative offsets count too: with -1, summer noon becomes 11:00, then 10:00.
TDateTime FileDateCorrection::ToUniversal(TDateTime value) const
{
    if (m_offsetHours == 0)
        return value;
    const TDateTime moved = value + m_offsetHours * kHour;
    return DaylightSavingAt(moved) ? moved - kHour : moved;
}

// Daylight saving is tested at the incoming value, not the moved one: with offset 5, 16:00 in
// summer becomes 11:00, then noon, undoing Forward.
TDateTime FileDateCorrection::Backward(TDateTime value) const
{
    if (m_offsetHours <= 0)
        return value;
    const TDateTime moved = value - m_offsetHours * kHour;
    return DaylightSavingAt(value) ? moved + kHour : moved;
}

} // namespace Quorvex
