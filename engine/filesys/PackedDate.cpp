#include "engine/filesys/PackedDate.h"

#include <cstring>
#include <ctime>

namespace FileSys {

PackedDate PackedDateFromTime(std::int64_t time)
{
    PackedDate date;
    std::memset(&date, 0, sizeof(date));
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm fields{};
    if (!localtime_r(&value, &fields)) {
        date.year = static_cast<std::uint8_t>(0 - 1900);
        date.hour = date.minute = date.second = 255;
        return date;
    }
    date.year = static_cast<std::uint8_t>(fields.tm_year + 1900 - 1900);
    date.month = static_cast<std::uint8_t>(fields.tm_mon + 1);
    date.day = static_cast<std::uint8_t>(fields.tm_mday);
    date.hour = static_cast<std::uint8_t>(fields.tm_hour);
    date.minute = static_cast<std::uint8_t>(fields.tm_min);
    date.second = static_cast<std::uint8_t>(fields.tm_sec);
    return date;
}

PackedDate PackedDateNow()
{
    return PackedDateFromTime(static_cast<std::int64_t>(std::time(nullptr)));
}

namespace {

// Decimal value of up to count characters from start; a non-digit ends it.
int Digits(const KString& text, int start, int count)
{
    int value = 0;
    for (int i = start; i < start + count && i < text.GetLength(); ++i) {
        const char16_t c = text.GetAt(i);
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

PackedDate ParseVolumeDateText(const KString& text)
{
    std::tm fields{};
    const int year = Digits(text, 0, 4);
    if (year == 0) {
        fields.tm_year = 71;
        fields.tm_mon = 0;
        fields.tm_mday = 1;
    } else {
        fields.tm_year = year - 1900;
        fields.tm_mon = Digits(text, 4, 2) - 1;
        fields.tm_mday = Digits(text, 6, 2);
        fields.tm_hour = Digits(text, 8, 2);
        fields.tm_min = Digits(text, 10, 2);
        fields.tm_sec = Digits(text, 12, 2);
    }
    // The C library decides on daylight saving: forcing it off would move
    // every summer date an hour on the way back through local time.
    fields.tm_isdst = -1;
    PackedDate date = PackedDateFromTime(static_cast<std::int64_t>(std::mktime(&fields)));
    return date;
}

} // namespace FileSys
