/*
 * Converts the two DVD-Video flags between record bytes and optional bools, so a byte of 2 reads
 * as on and is written back as 1.
 */
#include "engine/api/records/DVDVideoOptionsRecord.h"

#include "engine/api/records/RecordFields.h"

namespace RavIZA {

Projects::DVDVideoOptions DVDVideoOptionsFromRecord(const ::DVDVideoOptions& record)
{
    return {FlagFromRecord(record.Padding), FlagFromRecord(record.ForceUppercase)};
}

::DVDVideoOptions RecordFromDVDVideoOptions(const Projects::DVDVideoOptions& options)
{
    ::DVDVideoOptions record{};
    record.Padding = FlagToRecord(options.Padding);
    record.ForceUppercase = FlagToRecord(options.ForceUppercase);
    return record;
}

} // namespace RavIZA
