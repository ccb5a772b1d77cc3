#pragma once

#include <cstdint>

#include "engine/filesys/udf/UdfRecords.h"

namespace FileSys::UDFLib {

// Seconds since 1970 (UTC) as local calendar time with its offset from
// universal time (type 1); fractions zero. Leaves the stamp as it was when
// the time cannot be broken down.
void TimeToUDFTimestamp(std::int64_t time, UDFTimestamp& stamp);
UDFTimestamp TimeToUDFTimestamp(std::int64_t time);

// Back to seconds since 1970 (UTC): type 0 as universal time, type 1 with
// its offset applied, anything else as local time. Fractions are dropped.
std::int64_t UDFTimestampToTime(const UDFTimestamp& stamp);

} // namespace FileSys::UDFLib
