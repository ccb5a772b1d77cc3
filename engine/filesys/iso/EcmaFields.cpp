/*
 * Encodes a Unix time as the seven-byte date of directory records, broken down in UTC, with one
 * fixed pattern for times whose year does not fit a byte.
 */
#include "engine/filesys/iso/EcmaFields.h"

#include <ctime>

namespace FileSys::ISOLib {

void PutRecordDate(std::uint8_t* p, std::int64_t time)
{
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm fields{};
    if (!gmtime_r(&value, &fields) || fields.tm_year < 0 || fields.tm_year > 255) {
        const std::uint8_t invalid[7] = {148, 0, 0, 255, 255, 255, 0};
        for (int i = 0; i < 7; ++i)
            p[i] = invalid[i];
        return;
    }
    p[0] = static_cast<std::uint8_t>(fields.tm_year);
    // tm_mon counts from 0 but the field from 1, so January becomes 1.
    p[1] = static_cast<std::uint8_t>(fields.tm_mon + 1);
    p[2] = static_cast<std::uint8_t>(fields.tm_mday);
    p[3] = static_cast<std::uint8_t>(fields.tm_hour);
    p[4] = static_cast<std::uint8_t>(fields.tm_min);
    p[5] = static_cast<std::uint8_t>(fields.tm_sec);
    p[6] = 0;
}

} // namespace FileSys::ISOLib
