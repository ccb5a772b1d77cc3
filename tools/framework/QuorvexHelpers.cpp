/*
 * Converts the engine's dates, attribute bits and file entries for the wrapper. Date-times are
 * days since 1899-12-30 with the time of day as a fraction: Encode and Decode translate them
 * through a pair of calendar routines, and the packed-date conversions build on those two.
 * FileEntryFromEngine joins the text, date and attribute conversions into one entry. Nothing is
 * kept between calls.
 */
#include "tools/framework/QuorvexHelpers.h"

#include <cmath>
#include <ctime>

#include "tools/framework/RecordText.h"

namespace Quorvex {

namespace {

// Indexed by TFileAttribute, so the order must follow that enum from ftReadOnly to
// ftAdvancedHidden. ftAll has no element, and the loops below stop before it.
constexpr std::int32_t kAttributeBits[] = {
    KESTROM_ATTRIBUTE_READ_ONLY, KESTROM_ATTRIBUTE_HIDDEN,  KESTROM_ATTRIBUTE_SYSTEM,
    KESTROM_ATTRIBUTE_DIRECTORY, KESTROM_ATTRIBUTE_ARCHIVE, KESTROM_ATTRIBUTE_ADVANCED_HIDDEN,
};

// Day 0 of TDateTime, 1899-12-30, counted from 1970-01-01.
constexpr long long kEpochOffsetDays = 25569;

// Days since 1899-12-30 to a civil date (proleptic Gregorian).
void CivilFromDays(long long days, int& year, int& month, int& day)
{
    // Shift to days since 0000-03-01, then the usual era arithmetic.
    const long long z = days - kEpochOffsetDays + 719468;
    // Division truncates toward zero, so negative values are shifted first to round down: z = -1
    // gives era -1 and day 146096 of it. An era is 400 years, or 146097 days.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. On the era's last day, 146096 - 100 + 4 - 1
    // = 145999, which gives year 399 and not 400.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March = 0, which puts the leap day at the end of the year. For day 0, z is
    // 693899, era 4, yoe 299, doy 304 and mp 9: 1899-12-30.
    const long long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// The inverse: days since 1899-12-30 of a civil date.
long long DaysFromCivil(int year, int month, int day)
{
    // January and February belong to the previous March-based year. 1970-01-01 becomes year 1969
    // with doy 306 and comes out as 25569.
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yoe = year - era * 400;
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + kEpochOffsetDays;
}

// The month must be 1 to 12, as it indexes the table; DateTimeFromEngine checks it before calling.
int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

} // namespace

TDateTime Encode(int year, int month, int day, int hour, int minute, int second)
{
    // The time counts forward even before day 0: 1899-12-29 06:00 is -1 + 0.25 = -0.75, which
    // Decode's floor splits the same way.
    return static_cast<double>(DaysFromCivil(year, month, day)) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

bool Decode(TDateTime value, CivilTime& time)
{
    // -693593 is 0001-01-01. On false, time is left untouched.
    if (!std::isfinite(value) || value < -693593.0 || value > 2958466.0)
        return false;
    const double days = std::floor(value);
    long long seconds = std::llround((value - days) * 86400.0);
    long long wholeDays = static_cast<long long>(days);
    // Rounding can reach a full day: 23:59:59.7 gives 86400 and must become midnight of the next
    // day, not hour 24.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++wholeDays;
    }
    CivilFromDays(wholeDays, time.year, time.month, time.day);
    time.hour = static_cast<int>(seconds / 3600);
    time.minute = static_cast<int>(seconds / 60 % 60);
    time.second = static_cast<int>(seconds % 60);
    return true;
}

std::int32_t AttributesToEngine(TFileAttributes attributes)
{
    std::int32_t bits = 0;
    for (int member = ftReadOnly; member <= ftAdvancedHidden; ++member)
        if (attributes.Contains(static_cast<TFileAttribute>(member)))
            bits |= kAttributeBits[member];
    return bits;
}

TFileAttributes AttributesFromEngine(std::uint32_t bits)
{
    TFileAttributes attributes;
    for (int member = ftReadOnly; member <= ftAdvancedHidden; ++member)
        if (bits & static_cast<std::uint32_t>(kAttributeBits[member]))
            attributes.Include(static_cast<TFileAttribute>(member));
    return attributes;
}

PackedDate DateTimeToEngine(TDateTime value)
{
    // Zeroed first, since the early returns hand it back as "no date". NaN also fails value > 0
    // and ends there.
    PackedDate date{};
    CivilTime time;
    if (!(value > 0) || !Decode(value, time))
        return date;
    // 4501 is the far-future date some programs put in place of "none".
    if (time.year == 4501)
        time.year = 2024;
    // The year is one byte counted from 1900, so 2024 is stored as 124 and 2155 is the last that
    // fits.
    if (time.year < 1900 || time.year > 1900 + 255)
        return date;
    date.year = static_cast<std::uint8_t>(time.year - 1900);
    date.month = static_cast<std::uint8_t>(time.month);
    date.day = static_cast<std::uint8_t>(time.day);
    date.hour = static_cast<std::uint8_t>(time.hour);
    date.minute = static_cast<std::uint8_t>(time.minute);
    date.second = static_cast<std::uint8_t>(time.second);
    return date;
}

TDateTime Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return Encode(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

TDateTime DateTimeFromEngine(const PackedDate& date)
{
    // An all-zero record has month 0 and fails the test below, so "no date" does not survive a
    // round trip.
    const int year = date.year + 1900;
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > DaysInMonth(year, date.month) ||
        date.hour > 23 || date.minute > 59 || date.second > 59)
        return Now();
    return Encode(year, date.month, date.day, date.hour, date.minute, date.second);
}

TFileEntry FileEntryFromEngine(const FileEntryRecord& entry)
{
    TFileEntry result;
    result.FileName = FixedText(entry.FileName);
    result.FilePath = FixedText(entry.FilePath);
    result.FileOrigin = FixedText(entry.FileOrigin);
    result.Address = static_cast<std::int32_t>(entry.Address);
    // Both forms hold the same size: 5368709120 bytes give high 1 and low 1073741824.
    const std::uint64_t size = entry.FileSize;
    result.FileSize = static_cast<std::int64_t>(size);
    result.FileSizeHigh = static_cast<std::uint32_t>(size >> 32);
    result.FileSizeLow = static_cast<std::uint32_t>(size);
    result.DateTime = DateTimeFromEngine(entry.DateTime);
    result.CreationTime = DateTimeFromEngine(entry.CreationTime);
    result.AccessTime = DateTimeFromEngine(entry.AccessTime);
    result.Attrib = AttributesFromEngine(entry.Attrib);
    result.UserParam = entry.UserParam;
    return result;
}

bool IsWalkableName(const SdkString& name)
{
    // Only the whole name is compared with the dots, so "..a" passes.
    return !name.empty() && name != u"." && name != u".." && name.find(u'\\') == SdkString::npos &&
           name.find(u'/') == SdkString::npos;
}

} // namespace Quorvex
