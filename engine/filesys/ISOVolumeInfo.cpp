#include "engine/filesys/ISOVolumeInfo.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace FileSys {

namespace {

template <std::size_t N>
void PutText(char16_t (&field)[N], const KString& text)
{
    const std::size_t units = std::min<std::size_t>(static_cast<std::size_t>(text.GetLength()), N);
    std::memset(field, 0, sizeof(field));
    std::memcpy(field, text.WideStr(), units * sizeof(char16_t));
}

// Up to the terminator, at most the field; "BS_NDEF" keeps the current text.
template <std::size_t N>
void TakeText(KString& target, const char16_t (&field)[N])
{
    std::size_t units = 0;
    while (units < N && field[units] != 0)
        ++units;
    const KString text(std::u16string(field, units).c_str());
    if (text != u"BS_NDEF")
        target = text;
}

void TakeFlag(bool& target, std::uint8_t value)
{
    if (value != 255)
        target = value != 0;
}

} // namespace

ISOVolumeInfo::ISOVolumeInfo()
    : creationDate(PackedDate::Now()),
      modificationDate(PackedDate::Now()),
      expirationDate(PackedDate::Now()),
      effectiveDate(PackedDate::Now())
{
}

void ISOVolumeInfo::CopyTo(ISOInfoEx& record) const
{
    PutText(record.AbstractFileId, abstractFileId);
    PutText(record.ApplicationId, applicationId);
    PutText(record.BiblioId, biblioId);
    PutText(record.CopyrightFileId, copyrightFileId);
    PutText(record.DataPreparerId, dataPreparerId);
    PutText(record.PublisherId, publisherId);
    PutText(record.VolumeSetId, volumeSetId);
    PutText(record.SystemId, systemId);
    record.AddSuffix = addSuffix ? 1 : 0;
    record.Level = level;
    record.AllowManyDirectories = allowManyDirectories ? 1 : 0;
    record.AllowLowercaseNames = 0;
    record.AllowLongISO9660Names = allowLongISO9660Names ? 1 : 0;
    record.AllowLongJolietNames = allowLongJolietNames ? 1 : 0;
    record.UseCreationDate = useCreationDate ? 1 : 0;
    record.CreationDate = creationDate;
    record.UseModificationDate = useModificationDate ? 1 : 0;
    record.ModificationDate = modificationDate;
    record.UseExpirationDate = useExpirationDate ? 1 : 0;
    record.ExpirationDate = expirationDate;
    record.UseEffectiveDate = useEffectiveDate ? 1 : 0;
    record.EffectiveDate = effectiveDate;
}

void ISOVolumeInfo::CopyFrom(const ISOInfoEx& record)
{
    TakeText(abstractFileId, record.AbstractFileId);
    TakeText(applicationId, record.ApplicationId);
    TakeText(biblioId, record.BiblioId);
    TakeText(copyrightFileId, record.CopyrightFileId);
    TakeText(dataPreparerId, record.DataPreparerId);
    TakeText(publisherId, record.PublisherId);
    TakeText(volumeSetId, record.VolumeSetId);
    TakeText(systemId, record.SystemId);
    TakeFlag(addSuffix, record.AddSuffix);
    TakeFlag(allowManyDirectories, record.AllowManyDirectories);
    TakeFlag(allowLongISO9660Names, record.AllowLongISO9660Names);
    TakeFlag(allowLongJolietNames, record.AllowLongJolietNames);
    const std::int32_t newLevel = record.Level;
    if (newLevel >= 1 && newLevel <= 4)
        level = newLevel;
    TakeFlag(useCreationDate, record.UseCreationDate);
    TakeFlag(useModificationDate, record.UseModificationDate);
    TakeFlag(useExpirationDate, record.UseExpirationDate);
    TakeFlag(useEffectiveDate, record.UseEffectiveDate);
    creationDate = record.CreationDate;
    modificationDate = record.ModificationDate;
    expirationDate = record.ExpirationDate;
    effectiveDate = record.EffectiveDate;
}

} // namespace FileSys
