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

std::int64_t MakeGmTime(const std::tm* fields)
{
    if (fields == nullptr)
        return -1;
    std::tm copy = *fields;
    return static_cast<std::int64_t>(timegm(&copy));
}
