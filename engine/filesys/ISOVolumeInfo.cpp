#include "engine/filesys/ISOVolumeInfo.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace FileSys {

namespace {

// The record's fields are copied as bytes: a host's record may sit at any
// address.
void PutText(void* field, std::size_t units, const KString& text)
{
    const std::size_t used = std::min<std::size_t>(static_cast<std::size_t>(text.GetLength()), units);
    std::memset(field, 0, units * sizeof(char16_t));
    std::memcpy(field, text.WideStr(), used * sizeof(char16_t));
}

// Up to the terminator, at most the field; "BS_NDEF" keeps the current text.
void TakeText(KString& target, const void* field, std::size_t units)
{
    std::u16string text(units, u'\0');
    std::memcpy(text.data(), field, units * sizeof(char16_t));
    text.resize(std::min(text.find(u'\0'), units));
    if (text != u"BS_NDEF")
        target = text.c_str();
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
    PutText(record.AbstractFileId, sizeof(record.AbstractFileId) / sizeof(char16_t), abstractFileId);
    PutText(record.ApplicationId, sizeof(record.ApplicationId) / sizeof(char16_t), applicationId);
    PutText(record.BiblioId, sizeof(record.BiblioId) / sizeof(char16_t), biblioId);
    PutText(record.CopyrightFileId, sizeof(record.CopyrightFileId) / sizeof(char16_t), copyrightFileId);
    PutText(record.DataPreparerId, sizeof(record.DataPreparerId) / sizeof(char16_t), dataPreparerId);
    PutText(record.PublisherId, sizeof(record.PublisherId) / sizeof(char16_t), publisherId);
    PutText(record.VolumeSetId, sizeof(record.VolumeSetId) / sizeof(char16_t), volumeSetId);
    PutText(record.SystemId, sizeof(record.SystemId) / sizeof(char16_t), systemId);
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
    TakeText(abstractFileId, record.AbstractFileId, sizeof(record.AbstractFileId) / sizeof(char16_t));
    TakeText(applicationId, record.ApplicationId, sizeof(record.ApplicationId) / sizeof(char16_t));
    TakeText(biblioId, record.BiblioId, sizeof(record.BiblioId) / sizeof(char16_t));
    TakeText(copyrightFileId, record.CopyrightFileId, sizeof(record.CopyrightFileId) / sizeof(char16_t));
    TakeText(dataPreparerId, record.DataPreparerId, sizeof(record.DataPreparerId) / sizeof(char16_t));
    TakeText(publisherId, record.PublisherId, sizeof(record.PublisherId) / sizeof(char16_t));
    TakeText(volumeSetId, record.VolumeSetId, sizeof(record.VolumeSetId) / sizeof(char16_t));
    TakeText(systemId, record.SystemId, sizeof(record.SystemId) / sizeof(char16_t));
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
