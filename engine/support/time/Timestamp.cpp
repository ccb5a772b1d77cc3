#include "engine/support/time/Timestamp.h"

Timestamp::Timestamp(int year, int month, int day, int hour, int minute, int second, int daylight, bool utc)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = utc ? 0 : daylight;
    m_value = utc ? static_cast<std::int64_t>(timegm(&fields)) : static_cast<std::int64_t>(std::mktime(&fields));
}

void ISODateToTime(Timestamp& out, const std::uint8_t fields[6])
{
    out = Timestamp(1900 + fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], -1, false);
}

namespace {

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar
// (month 1..12).
std::int64_t DaysSinceEpoch(std::int64_t year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

} // namespace

std::int64_t MakeGmTime(const std::tm* fields)
{
    if (fields == nullptr)
        return -1;
    // Ordinary dates are counted directly: a disc listing converts one per
    // entry, and the C library's normalising conversion is many times
    // slower. Anything else is left to it.
    const std::tm& f = *fields;
    if (f.tm_year >= -10000 && f.tm_year <= 10000 && f.tm_mon >= 0 && f.tm_mon <= 11 && f.tm_mday >= 1 &&
        f.tm_mday <= 31 && f.tm_hour >= 0 && f.tm_hour <= 23 && f.tm_min >= 0 && f.tm_min <= 59 && f.tm_sec >= 0 &&
        f.tm_sec <= 59)
        return DaysSinceEpoch(1900 + std::int64_t(f.tm_year), f.tm_mon + 1, f.tm_mday) * 86400 + f.tm_hour * 3600 +
               f.tm_min * 60 + f.tm_sec;
    std::tm copy = *fields;
    return static_cast<std::int64_t>(timegm(&copy));
}
