#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/filesys/PackedDate.h"

namespace FileSys {

#pragma pack(push, 1)
// ISO volume settings as the host exchanges them. Texts are UTF-16 without
// a terminator when they fill their field; on set, "BS_NDEF" texts and 255
// flag bytes leave the current value.
struct ISOInfoEx {
    char16_t AbstractFileId[36];
    char16_t ApplicationId[128];
    char16_t BiblioId[36];
    char16_t CopyrightFileId[36];
    char16_t DataPreparerId[128];
    char16_t PublisherId[128];
    char16_t VolumeSetId[128];
    char16_t SystemId[31];
    std::uint8_t AddSuffix;
    std::int32_t Level;
    std::uint8_t AllowManyDirectories;
    std::uint8_t AllowLowercaseNames;
    std::uint8_t AllowLongISO9660Names;
    std::uint8_t AllowLongJolietNames;
    std::uint8_t UseCreationDate;
    PackedDate CreationDate;
    std::uint8_t UseModificationDate;
    PackedDate ModificationDate;
    std::uint8_t UseExpirationDate;
    PackedDate ExpirationDate;
    std::uint8_t UseEffectiveDate;
    PackedDate EffectiveDate;
};
#pragma pack(pop)

static_assert(offsetof(ISOInfoEx, ApplicationId) == 72);
static_assert(offsetof(ISOInfoEx, BiblioId) == 328);
static_assert(offsetof(ISOInfoEx, CopyrightFileId) == 400);
static_assert(offsetof(ISOInfoEx, DataPreparerId) == 472);
static_assert(offsetof(ISOInfoEx, PublisherId) == 728);
static_assert(offsetof(ISOInfoEx, VolumeSetId) == 984);
static_assert(offsetof(ISOInfoEx, SystemId) == 1240);
static_assert(offsetof(ISOInfoEx, AddSuffix) == 1302);
static_assert(offsetof(ISOInfoEx, Level) == 1303);
static_assert(offsetof(ISOInfoEx, AllowManyDirectories) == 1307);
static_assert(offsetof(ISOInfoEx, AllowLongJolietNames) == 1310);
static_assert(offsetof(ISOInfoEx, UseCreationDate) == 1311);
static_assert(offsetof(ISOInfoEx, CreationDate) == 1312);
static_assert(offsetof(ISOInfoEx, UseModificationDate) == 1326);
static_assert(offsetof(ISOInfoEx, ModificationDate) == 1327);
static_assert(offsetof(ISOInfoEx, UseExpirationDate) == 1341);
static_assert(offsetof(ISOInfoEx, ExpirationDate) == 1342);
static_assert(offsetof(ISOInfoEx, UseEffectiveDate) == 1356);
static_assert(offsetof(ISOInfoEx, EffectiveDate) == 1357);
static_assert(sizeof(ISOInfoEx) == 1371);

} // namespace FileSys
