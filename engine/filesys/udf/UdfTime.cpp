/*
 * Converts between seconds since 1970 and UDF timestamps. The top four bits of typeAndTimezone
 * hold the type and the low twelve a signed offset in minutes, which both directions pack and
 * unpack in the same way.
 */
#include "engine/filesys/udf/UdfTime.h"

#include <ctime>

#include "engine/support/time/Timestamp.h"

namespace FileSys::UDFLib {

namespace {

constexpr int kDayMinutes = 1440;
// Offset value that marks a type 1 stamp as having no known zone.
constexpr int kUnspecifiedZone = -2047;
constexpr std::uint16_t kTypeLocal = 0x1000;

} // namespace

void TimeToUDFTimestamp(std::int64_t time, UDFTimestamp& stamp)
{
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm local{};
    if (localtime_r(&value, &local) == nullptr)
        return;
    stamp = UDFTimestamp{};
    stamp.year = static_cast<std::int16_t>(local.tm_year + 1900);
    stamp.month = static_cast<std::uint8_t>(local.tm_mon + 1);
    stamp.day = static_cast<std::uint8_t>(local.tm_mday);
    stamp.hour = static_cast<std::uint8_t>(local.tm_hour);
    stamp.minute = static_cast<std::uint8_t>(local.tm_min);
    stamp.second = static_cast<std::uint8_t>(local.tm_sec);
    // Reading the local fields as if they were UTC and subtracting the true time leaves the zone
    // offset: two hours ahead gives 7200 / 60 = 120, stored as 0x1078.
    int offset = static_cast<int>((MakeGmTime(&local) - time) / 60);
    if (offset < -kDayMinutes) {
        stamp.typeAndTimezone = kTypeLocal | (static_cast<unsigned>(-kDayMinutes) & 0xFFF);
        return;
    }
    if (offset > kDayMinutes)
        offset = kDayMinutes;
    stamp.typeAndTimezone = static_cast<std::uint16_t>(kTypeLocal | (static_cast<unsigned>(offset) & 0xFFF));
}

UDFTimestamp TimeToUDFTimestamp(std::int64_t time)
{
    UDFTimestamp stamp{};
    TimeToUDFTimestamp(time, stamp);
    return stamp;
}

std::int64_t UDFTimestampToTime(const UDFTimestamp& stamp)
{
    const int type = stamp.typeAndTimezone >> 12;
    int offset = stamp.typeAndTimezone & 0xFFF;
    // Extends the sign of the 12-bit offset: 0xED4 is 3796, less 4096 gives -300, five hours
    // behind UTC.
    if (offset & 0x800)
        offset -= 0x1000;
    const bool universal = type == 0 || (type == 1 && offset != kUnspecifiedZone);
    const Timestamp value(stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second, -1, universal);
    // The fields were read as UTC, so the offset is taken off: at -300 minutes, 18000 seconds are
    // added.
    if (type == 1 && offset != kUnspecifiedZone)
        return value.Value() - static_cast<std::int64_t>(offset) * 60;
    return value.Value();
}

} // namespace FileSys::UDFLib
