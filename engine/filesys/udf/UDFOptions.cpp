/*
 * Checks a project's UDF revision against its partition type and named streams, and turns revision
 * codes into text.
 */
#include "engine/filesys/udf/UDFOptions.h"

#include <cstdio>

#include "engine/support/errors/EngineErrors.h"

namespace FileSys::UDFLib {

std::int32_t ValidateUDFOptions(std::int32_t revision, std::uint32_t partitionType, std::uint8_t writeFileStreams)
{
    // Tested before the revision, so a bad type with an unknown revision reports the option error.
    if (partitionType > kPartitionSparable)
        return ErrInvalidUDFOption;
    switch (revision) {
    case kUDF260:
    case kUDF250:
    case kUDF201:
    case kUDF200: return ErrNone;
    case kUDF102: return partitionType != kPartitionPhysical || writeFileStreams ? ErrInvalidUDFOption : ErrNone;
    case kUDF150: return writeFileStreams ? ErrInvalidUDFOption : ErrNone;
    default: return ErrInvalidUDFVersion;
    }
}

KString FormatUDFRevision(std::uint16_t revision)
{
    switch (revision) {
    case kUDF102:
    case kUDF150:
    case kUDF200:
    case kUDF201:
    case kUDF250:
    case kUDF260: {
        char text[8];
        // Hexadecimal digits are the decimal ones of the revision: 0x201 gives 2 and 01, so
        // "2.01".
        std::snprintf(text, sizeof text, "%x.%02x", revision >> 8, revision & 0xFF);
        return KString(text);
    }
    default: return KString("'unknown revision'");
    }
}

} // namespace FileSys::UDFLib
