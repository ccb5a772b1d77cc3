/*
 * Turns UDF option records into a settings change and fills records from settings. The extended
 * record names its valid fields in a mask, which steers both directions. The short record is
 * handled as if its four fields were all chosen: on the way in it is widened to an extended one
 * with a fixed mask, on the way out each is written.
 */
#include "engine/api/records/UDFOptionsRecords.h"

#include <cstring>

namespace RavIZA {

namespace {

using FileSys::UDFLib::UDFSettings;
using FileSys::UDFLib::UDFSettingsChange;

// The implementation identifier bit is left out: the widened record holds zeros there, and with
// the bit set they would be taken as an identifier.
constexpr std::uint32_t kEveryShortField =
    KESTROM_UDF_VERSION | KESTROM_UDF_PARTITION_TYPE | KESTROM_UDF_FILE_STREAMS | KESTROM_UDF_AVCHD;

} // namespace

UDFSettingsChange UDFChangeFromRecord(const ::UDFOptions& record)
{
    ::UDFOptionsEx full{};
    full.Mask = kEveryShortField;
    full.Version = record.Version;
    full.PartitionType = record.PartitionType;
    full.WriteFileStreams = record.WriteFileStreams;
    full.IsAvchdDisc = record.IsAvchdDisc;
    return UDFChangeFromRecord(full);
}

UDFSettingsChange UDFChangeFromRecord(const ::UDFOptionsEx& record)
{
    UDFSettingsChange change;
    const std::uint32_t mask = record.Mask;
    if (mask & KESTROM_UDF_VERSION)
        change.Version = record.Version;
    if (mask & KESTROM_UDF_PARTITION_TYPE)
        change.PartitionType = record.PartitionType;
    // Any nonzero value is on, 255 included; not set is told by the mask alone.
    if (mask & KESTROM_UDF_FILE_STREAMS)
        change.WriteFileStreams = record.WriteFileStreams != 0;
    if (mask & KESTROM_UDF_AVCHD)
        change.IsAvchdDisc = record.IsAvchdDisc != 0;
    if (mask & KESTROM_UDF_IMPLEMENTATION_ID) {
        change.ImplementationID.emplace();
        // The length comes from the destination, so the record's array must be at least that long.
        std::memcpy(change.ImplementationID->data(), record.ImplementationID, change.ImplementationID->size());
    }
    return change;
}

void FillUDFRecord(const UDFSettings& settings, ::UDFOptions& record)
{
    record.Version = settings.Version;
    record.PartitionType = settings.PartitionType;
    record.WriteFileStreams = settings.WriteFileStreams ? 1 : 0;
    record.IsAvchdDisc = settings.IsAvchdDisc ? 1 : 0;
}

// The caller sets the mask beforehand; a field whose bit is clear keeps its old content, and a
// mask of 0 changes nothing.
void FillUDFRecord(const UDFSettings& settings, ::UDFOptionsEx& record)
{
    const std::uint32_t mask = record.Mask;
    if (mask & KESTROM_UDF_VERSION)
        record.Version = settings.Version;
    if (mask & KESTROM_UDF_PARTITION_TYPE)
        record.PartitionType = settings.PartitionType;
    if (mask & KESTROM_UDF_FILE_STREAMS)
        record.WriteFileStreams = settings.WriteFileStreams ? 1 : 0;
    if (mask & KESTROM_UDF_AVCHD)
        record.IsAvchdDisc = settings.IsAvchdDisc ? 1 : 0;
    if (mask & KESTROM_UDF_IMPLEMENTATION_ID)
        std::memcpy(record.ImplementationID, settings.ImplementationID.data(), settings.ImplementationID.size());
}

} // namespace RavIZA
