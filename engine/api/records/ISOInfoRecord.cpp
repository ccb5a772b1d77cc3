/*
 * Moves ISO volume settings between the hosts' packed record and the project's structs. The way in
 * yields a change, in which texts and flags may be not set; the way out writes a full set of
 * values, so its flags are 0 or 1 and never 255. Texts pass through the shared record helpers by
 * offset and length rather than by a pointer to the field.
 */
#include "engine/api/records/ISOInfoRecord.h"

#include <cstddef>
#include <cstring>

#include "engine/api/records/RecordFields.h"

namespace RavIZA {

namespace {

// Expands to two arguments, the field's byte offset and its length in UTF-16 units: an array of 64
// bytes gives 32, terminator included.
#define KORVANE_TEXT_FIELD(field) offsetof(::ISOInfoEx, field), sizeof(::ISOInfoEx::field) / sizeof(char16_t)

// Only the marker text gives nullopt. An array that starts with a terminator gives an empty text,
// which counts as set.
std::optional<KString> TextFrom(const ::ISOInfoEx& record, std::size_t offset, std::size_t units)
{
    KString text = ReadRecordText(&record, offset, units);
    if (text == KESTROM_NOT_SET_TEXT)
        return std::nullopt;
    return text;
}

} // namespace

FileSys::ISOVolumeInfoChange ISOInfoChangeFromRecord(const ::ISOInfoEx& record)
{
    FileSys::ISOVolumeInfoChange change;
    change.abstractFileId = TextFrom(record, KORVANE_TEXT_FIELD(AbstractFileIdentifier));
    change.applicationId = TextFrom(record, KORVANE_TEXT_FIELD(ApplicationIdentifier));
    change.biblioId = TextFrom(record, KORVANE_TEXT_FIELD(BiblioIdentifier));
    change.copyrightFileId = TextFrom(record, KORVANE_TEXT_FIELD(CopyrightFileIdentifier));
    change.dataPreparerId = TextFrom(record, KORVANE_TEXT_FIELD(DataPreparerIdentifier));
    change.publisherId = TextFrom(record, KORVANE_TEXT_FIELD(PublisherIdentifier));
    change.volumeSetId = TextFrom(record, KORVANE_TEXT_FIELD(SetIdentifier));
    change.systemId = TextFrom(record, KORVANE_TEXT_FIELD(SystemIdentifier));
    change.addSuffix = FlagFromRecord(record.AddSuffix);
    // Values such as 0 or 5 leave change.level as it was constructed, and no error is raised.
    const std::int32_t level = record.Level;
    if (level >= 1 && level <= 4)
        change.level = level;
    change.allowManyDirectories = FlagFromRecord(record.AllowManyDirectories);
    change.allowLongISO9660Names = FlagFromRecord(record.AllowLongISO9660Names);
    change.allowLongJolietNames = FlagFromRecord(record.AllowLongJolietNames);
    change.useCreationDate = FlagFromRecord(record.UseCreationDateTime);
    // Copied whatever the flag above says, so a date the host left at zero is passed on as zero.
    // The other three dates work the same way.
    change.creationDate = record.CreationDateTime;
    change.useModificationDate = FlagFromRecord(record.UseModificationDateTime);
    change.modificationDate = record.ModificationDateTime;
    change.useExpirationDate = FlagFromRecord(record.UseExpirationDateTime);
    change.expirationDate = record.ExpirationDateTime;
    change.useEffectiveDate = FlagFromRecord(record.UseEffectiveDateTime);
    change.effectiveDate = record.EffectiveDateTime;
    return change;
}

void FillISOInfoRecord(const FileSys::ISOVolumeInfo& info, ::ISOInfoEx& record)
{
    // A text equal to the marker would read back as not set.
    WriteRecordText(&record, KORVANE_TEXT_FIELD(AbstractFileIdentifier), info.abstractFileId);
    WriteRecordText(&record, KORVANE_TEXT_FIELD(ApplicationIdentifier), info.applicationId);
    WriteRecordText(&record, KORVANE_TEXT_FIELD(BiblioIdentifier), info.biblioId);
    WriteRecordText(&record, KORVANE_TEXT_FIELD(CopyrightFileIdentifier), info.copyrightFileId);
    WriteRecordText(&record, KORVANE_TEXT_FIELD(DataPreparerIdentifier), info.dataPreparerId);
    WriteRecordText(&record, KORVANE_TEXT_FIELD(PublisherIdentifier), info.publisherId);
    WriteRecordText(&record, KORVANE_TEXT_FIELD(SetIdentifier), info.volumeSetId);
    WriteRecordText(&record, KORVANE_TEXT_FIELD(SystemIdentifier), info.systemId);
    record.AddSuffix = info.addSuffix ? 1 : 0;
    // Written without a range check: a level outside 1-4 stored here would be ignored when the
    // record is read back.
    record.Level = info.level;
    record.AllowManyDirectories = info.allowManyDirectories ? 1 : 0;
    record.AllowLowercaseNames = 0; // not taken, so never reported
    record.AllowLongISO9660Names = info.allowLongISO9660Names ? 1 : 0;
    record.AllowLongJolietNames = info.allowLongJolietNames ? 1 : 0;
    record.UseCreationDateTime = info.useCreationDate ? 1 : 0;
    record.CreationDateTime = info.creationDate;
    record.UseModificationDateTime = info.useModificationDate ? 1 : 0;
    record.ModificationDateTime = info.modificationDate;
    record.UseExpirationDateTime = info.useExpirationDate ? 1 : 0;
    record.ExpirationDateTime = info.expirationDate;
    record.UseEffectiveDateTime = info.useEffectiveDate ? 1 : 0;
    record.EffectiveDateTime = info.effectiveDate;
}

#undef KORVANE_TEXT_FIELD

} // namespace RavIZA
