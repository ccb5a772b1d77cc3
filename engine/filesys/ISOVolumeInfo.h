#pragma once

#include <cstdint>
#include <optional>

#include "engine/filesys/PackedDate.h"
#include "engine/support/text/KString.h"

namespace FileSys {

struct ISOVolumeInfoChange;

// The user-settable texts, options and dates of an ISO 9660 volume.
struct ISOVolumeInfo {
    // Empty texts, no suffix, level 1, no allow flags, dates unused and
    // set to the current local time.
    ISOVolumeInfo();

    // Takes the fields of the change that are set; a level only from 1 to 4.
    void Take(const ISOVolumeInfoChange& change);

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

// A change to the volume settings: each field empty leaves its value.
struct ISOVolumeInfoChange {
    std::optional<KString> abstractFileId;
    std::optional<KString> applicationId;
    std::optional<KString> biblioId;
    std::optional<KString> copyrightFileId;
    std::optional<KString> dataPreparerId;
    std::optional<KString> publisherId;
    std::optional<KString> volumeSetId;
    std::optional<KString> systemId;
    std::optional<bool> addSuffix;
    std::optional<std::int32_t> level;
    std::optional<bool> allowManyDirectories;
    std::optional<bool> allowLongISO9660Names;
    std::optional<bool> allowLongJolietNames;
    std::optional<bool> useCreationDate;
    std::optional<PackedDate> creationDate;
    std::optional<bool> useModificationDate;
    std::optional<PackedDate> modificationDate;
    std::optional<bool> useExpirationDate;
    std::optional<PackedDate> expirationDate;
    std::optional<bool> useEffectiveDate;
    std::optional<PackedDate> effectiveDate;
};

} // namespace FileSys
