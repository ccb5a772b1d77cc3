#pragma once

#include <cstdint>

#include "engine/support/KString.h"

namespace FileSys {

#pragma pack(push, 1)
// The 14-byte date of every export record.
struct PackedDate {
    std::uint8_t year;   // year minus 1900, modulo 256
    std::uint8_t month;  // 1-12
    std::uint8_t day;    // 1-31
    std::uint8_t hour;   // 0-23
    std::uint8_t minute; // 0-59
    std::uint8_t second; // 0-59
    std::uint8_t reserved[8];

    // Bytes 0-5 from the local-time breakdown of the time value (seconds
    // since 1970); bytes 6-13 zero. A value that cannot be broken down
    // gives year byte 148, month and day 0, hour, minute and second 255.
    void FromTime(std::int64_t time);
    // A date from FromTime of the current time.
    static PackedDate Now();
};
#pragma pack(pop)
static_assert(sizeof(PackedDate) == 14);

// Converts the 17-byte date text of a volume descriptor (digits of year,
// month, day, hour, minute, second, hundredths; the zone byte ignored).
// The unset date (year 0) gives 1971-01-01 00:00:00.
PackedDate ParseVolumeDateText(const KString& text);

} // namespace FileSys
