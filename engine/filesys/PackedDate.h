#pragma once

#include <cstdint>

#include "engine/support/public/kestrom.h"
#include "engine/support/text/KString.h"

namespace FileSys {

// The 14-byte date of the export records, in the hosts' layout.
using PackedDate = ::PackedDate;

// Bytes 0-5 from the local-time breakdown of the time value (seconds since
// 1970); bytes 6-13 zero. A value that cannot be broken down gives year
// byte 148, month and day 0, hour, minute and second 255.
PackedDate PackedDateFromTime(std::int64_t time);
// The current time as a packed date.
PackedDate PackedDateNow();

// Converts the 17-byte date text of a volume descriptor (digits of year,
// month, day, hour, minute, second, hundredths; the zone byte ignored).
// The unset date (year 0) gives 1971-01-01 00:00:00.
PackedDate ParseVolumeDateText(const KString& text);

} // namespace FileSys
