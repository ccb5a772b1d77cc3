#pragma once

#include <cstdint>

#include "engine/filesys/ISOInfoEx.h"
#include "engine/filesys/PackedDate.h"
#include "engine/support/text/KString.h"

namespace FileSys {

// The user-settable texts, options and dates of an ISO 9660 volume.
struct ISOVolumeInfo {
    // Empty texts, no suffix, level 1, no allow flags, dates unused and
    // set to the current local time.
    ISOVolumeInfo();

    void CopyTo(ISOInfoEx& record) const;
    // Takes the fields of the record that are set.
    void CopyFrom(const ISOInfoEx& record);

    KString abstractFileId;
    KString applicationId;
    KString biblioId;
    KString copyrightFileId;
    KString dataPreparerId;
    KString publisherId;
    KString volumeSetId;
    KString systemId;
    bool addSuffix = false;
    std::int32_t level = 1;
    bool allowManyDirectories = false;
    bool allowLowercaseNames = false;
    bool allowLongISO9660Names = false;
    bool allowLongJolietNames = false;
    bool useCreationDate = false;
    PackedDate creationDate;
    bool useModificationDate = false;
    PackedDate modificationDate;
    bool useExpirationDate = false;
    PackedDate expirationDate;
    bool useEffectiveDate = false;
    PackedDate effectiveDate;
};

} // namespace FileSys
