/*
 * Holds the settings of an ISO 9660 volume and merges partial changes into them. A new object
 * starts with its four dates at the current time. Take then overwrites just the fields a change
 * carries, so of several changes applied in turn the later one wins.
 */
#include "engine/filesys/ISOVolumeInfo.h"

namespace FileSys {

namespace {

// An empty text or a false flag still counts as set and overwrites; only a missing optional keeps
// the old value.
template <class T>
void TakeIfSet(T& target, const std::optional<T>& value)
{
    if (value)
        target = *value;
}

} // namespace

ISOVolumeInfo::ISOVolumeInfo()
    : creationDate(PackedDateNow()), modificationDate(PackedDateNow()), expirationDate(PackedDateNow()),
      effectiveDate(PackedDateNow())
{
}

void ISOVolumeInfo::Take(const ISOVolumeInfoChange& change)
{
    TakeIfSet(abstractFileId, change.abstractFileId);
    TakeIfSet(applicationId, change.applicationId);
    TakeIfSet(biblioId, change.biblioId);
    TakeIfSet(copyrightFileId, change.copyrightFileId);
    TakeIfSet(dataPreparerId, change.dataPreparerId);
    TakeIfSet(publisherId, change.publisherId);
    TakeIfSet(volumeSetId, change.volumeSetId);
    TakeIfSet(systemId, change.systemId);
    TakeIfSet(addSuffix, change.addSuffix);
    TakeIfSet(allowManyDirectories, change.allowManyDirectories);
    TakeIfSet(allowLongISO9660Names, change.allowLongISO9660Names);
    TakeIfSet(allowLongJolietNames, change.allowLongJolietNames);
    // A level out of range is dropped without an error while the other fields still apply: 5
    // leaves level 1 at 1.
    if (change.level && *change.level >= 1 && *change.level <= 4)
        level = *change.level;
    TakeIfSet(useCreationDate, change.useCreationDate);
    TakeIfSet(useModificationDate, change.useModificationDate);
    TakeIfSet(useExpirationDate, change.useExpirationDate);
    TakeIfSet(useEffectiveDate, change.useEffectiveDate);
    TakeIfSet(creationDate, change.creationDate);
    TakeIfSet(modificationDate, change.modificationDate);
    TakeIfSet(expirationDate, change.expirationDate);
    TakeIfSet(effectiveDate, change.effectiveDate);
}

} // namespace FileSys
