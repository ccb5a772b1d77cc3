// The drive description record handed to hosts as it is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace DrvLib {

#pragma pack(push, 1)
// Lays out one drive's identity, region state, buffer and firmware data as a flat, byte-packed
// block. Its layout is part of the contract with hosts, so moving or resizing a field changes what
// they read. No member has an initializer, so a plain local instance starts with indeterminate
// contents.
struct DeviceInformation {
    // Units, not bytes: 260 two-byte units make each text field 520 bytes.
    static constexpr int kTextUnits = 260;

    char16_t name[kTextUnits]; // vendor, one blank, product
    char16_t revision[kTextUnits];
    int32_t regionCode; // 0: no region set
    int32_t regionChangesLeft;
    char16_t loaderType[kTextUnits];
    char16_t connectionInterface[kTextUnits]; // the transport fills it
    char16_t physicalInterface[kTextUnits];
    int32_t volumeLevels;
    int32_t bufferSizeKB;
    char16_t serialNumber[kTextUnits];
    int32_t readRetryCount;
    int32_t vendorResetsLeft;
    int64_t firmwareDate;    // seconds since 1970
    int32_t ataTransferMode; // the transport fills it
};
#pragma pack(pop)

// The offsets pin the layout at compile time. Where int64_t is aligned to 8 bytes, dropping the
// packing would pad the total from 3156 to 3160.
static_assert(offsetof(DeviceInformation, name) == 0);
static_assert(offsetof(DeviceInformation, revision) == 520);
static_assert(offsetof(DeviceInformation, regionCode) == 1040);
static_assert(offsetof(DeviceInformation, regionChangesLeft) == 1044);
static_assert(offsetof(DeviceInformation, loaderType) == 1048);
static_assert(offsetof(DeviceInformation, connectionInterface) == 1568);
static_assert(offsetof(DeviceInformation, physicalInterface) == 2088);
static_assert(offsetof(DeviceInformation, volumeLevels) == 2608);
static_assert(offsetof(DeviceInformation, bufferSizeKB) == 2612);
static_assert(offsetof(DeviceInformation, serialNumber) == 2616);
static_assert(offsetof(DeviceInformation, readRetryCount) == 3136);
static_assert(offsetof(DeviceInformation, vendorResetsLeft) == 3140);
static_assert(offsetof(DeviceInformation, firmwareDate) == 3144);
static_assert(offsetof(DeviceInformation, ataTransferMode) == 3152);
static_assert(sizeof(DeviceInformation) == 3156);

} // namespace DrvLib
