#include "engine/filesys/ISOVolumeInfo.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace FileSys {

namespace {

// The record's fields are copied as bytes: a host's record may sit at any
// address.
// The text is cut so that the field always ends with a terminator.
void PutText(void* field, std::size_t units, const KString& text)
{
    const std::size_t used = std::min<std::size_t>(static_cast<std::size_t>(text.GetLength()), units - 1);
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
    : creationDate(PackedDateNow()), modificationDate(PackedDateNow()), expirationDate(PackedDateNow()),
      effectiveDate(PackedDateNow())
{
}

void ISOVolumeInfo::CopyTo(ISOInfoEx& record) const
{
    PutText(record.AbstractFileIdentifier, sizeof(record.AbstractFileIdentifier) / sizeof(char16_t), abstractFileId);
    PutText(record.ApplicationIdentifier, sizeof(record.ApplicationIdentifier) / sizeof(char16_t), applicationId);
    PutText(record.BiblioIdentifier, sizeof(record.BiblioIdentifier) / sizeof(char16_t), biblioId);
    PutText(record.CopyrightFileIdentifier, sizeof(record.CopyrightFileIdentifier) / sizeof(char16_t), copyrightFileId);
    PutText(record.DataPreparerIdentifier, sizeof(record.DataPreparerIdentifier) / sizeof(char16_t), dataPreparerId);
    PutText(record.PublisherIdentifier, sizeof(record.PublisherIdentifier) / sizeof(char16_t), publisherId);
    PutText(record.SetIdentifier, sizeof(record.SetIdentifier) / sizeof(char16_t), volumeSetId);
    PutText(record.SystemIdentifier, sizeof(record.SystemIdentifier) / sizeof(char16_t), systemId);
    record.AddSuffix = addSuffix ? 1 : 0;
    record.Level = level;
    record.AllowManyDirectories = allowManyDirectories ? 1 : 0;
    record.AllowLowercaseNames = 0;
    record.AllowLongISO9660Names = allowLongISO9660Names ? 1 : 0;
    record.AllowLongJolietNames = allowLongJolietNames ? 1 : 0;
    record.UseCreationDateTime = useCreationDate ? 1 : 0;
    record.CreationDateTime = creationDate;
    record.UseModificationDateTime = useModificationDate ? 1 : 0;
    record.ModificationDateTime = modificationDate;
    record.UseExpirationDateTime = useExpirationDate ? 1 : 0;
    record.ExpirationDateTime = expirationDate;
    record.UseEffectiveDateTime = useEffectiveDate ? 1 : 0;
    record.EffectiveDateTime = effectiveDate;
}

void ISOVolumeInfo::CopyFrom(const ISOInfoEx& record)
{
    TakeText(abstractFileId, record.AbstractFileIdentifier, sizeof(record.AbstractFileIdentifier) / sizeof(char16_t));
    TakeText(applicationId, record.ApplicationIdentifier, sizeof(record.ApplicationIdentifier) / sizeof(char16_t));
    TakeText(biblioId, record.BiblioIdentifier, sizeof(record.BiblioIdentifier) / sizeof(char16_t));
    TakeText(copyrightFileId, record.CopyrightFileIdentifier,
             sizeof(record.CopyrightFileIdentifier) / sizeof(char16_t));
    TakeText(dataPreparerId, record.DataPreparerIdentifier, sizeof(record.DataPreparerIdentifier) / sizeof(char16_t));
    TakeText(publisherId, record.PublisherIdentifier, sizeof(record.PublisherIdentifier) / sizeof(char16_t));
    TakeText(volumeSetId, record.SetIdentifier, sizeof(record.SetIdentifier) / sizeof(char16_t));
    TakeText(systemId, record.SystemIdentifier, sizeof(record.SystemIdentifier) / sizeof(char16_t));
    TakeFlag(addSuffix, record.AddSuffix);
    TakeFlag(allowManyDirectories, record.AllowManyDirectories);
    TakeFlag(allowLongISO9660Names, record.AllowLongISO9660Names);
    TakeFlag(allowLongJolietNames, record.AllowLongJolietNames);
    const std::int32_t newLevel = record.Level;
    if (newLevel >= 1 && newLevel <= 4)
        level = newLevel;
    TakeFlag(useCreationDate, record.UseCreationDateTime);
    TakeFlag(useModificationDate, record.UseModificationDateTime);
    TakeFlag(useExpirationDate, record.UseExpirationDateTime);
    TakeFlag(useEffectiveDate, record.UseEffectiveDateTime);
    creationDate = record.CreationDateTime;
    modificationDate = record.ModificationDateTime;
    expirationDate = record.ExpirationDateTime;
    effectiveDate = record.EffectiveDateTime;
}

} // namespace FileSys
