#pragma once

#include <cstdint>
#include <ctime>

// Seconds since 1970-01-01 00:00:00 UTC.
class Timestamp {
public:
    Timestamp() = default;
    explicit Timestamp(std::int64_t seconds) : m_value(seconds) {}
    // Calendar fields (full year, month 1-12); daylight -1 lets the C
    // library decide, 0 no, 1 yes; ignored when utc is true. -1 when the
    // fields cannot be converted.
    Timestamp(int year, int month, int day, int hour, int minute, int second, int daylight, bool utc);

    std::int64_t Value() const { return m_value; }

private:
    std::int64_t m_value = 0;
};

// Six bytes of an ISO 9660 directory record date (years since 1900, month,
// day, hour, minute, second) as local time; the record's UTC offset is not
// applied.
void ISODateToTime(Timestamp& out, const std::uint8_t fields[6]);
// Universal-time conversion of a broken-down time; -1 for null.
std::int64_t MakeGmTime(const std::tm* fields);
