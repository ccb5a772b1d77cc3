#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Projects {

#pragma pack(push, 1)
// The burning options of a project as the host exchanges them. Each field
// has a "not set" value (texts "BS_NDEF", numbers -1, flag bytes 255); a
// flag byte that is set counts as false when 0, true otherwise.
struct ProjectOptions {
    ProjectOptions()
    {
        for (std::size_t i = 0; i < sizeof(reserved); ++i)
            reserved[i] = 0;
        SetNotSet(VolumeLabel, sizeof(VolumeLabel));
        SetNotSet(BootImage, sizeof(BootImage));
    }

    static bool IsSet(std::uint8_t flag) { return flag != 255; }

    char16_t VolumeLabel[128];
    std::int32_t WriteMethod = -1; // 0 TAO, 1 DAO, 2 DAO96
    std::uint8_t JolietFileSystem = 255;
    std::uint8_t Bootable = 255;
    char16_t BootImage[260];
    std::uint8_t Finalize = 255;
    std::uint8_t TestBurn = 255;
    std::uint8_t PerformOPC = 255;
    std::uint8_t VerifyAfterBurn = 255;
    std::int32_t CacheSize = -1;
    std::uint8_t UnderrunProtection = 255;
    std::uint8_t EjectAfterBurn = 255;
    std::uint8_t AutoErase = 255;
    std::uint8_t RockRidgeFileSystem = 255;
    std::int32_t NCopies = -1;
    std::uint8_t PadDataTracks = 255;
    std::uint8_t reserved[1087];

private:
    // Byte copies: packed fields may sit at odd addresses.
    static void SetNotSet(void* field, std::size_t bytes)
    {
        const char16_t text[] = u"BS_NDEF";
        std::memset(field, 0, bytes);
        std::memcpy(field, text, sizeof(text));
    }
};
#pragma pack(pop)
static_assert(offsetof(ProjectOptions, WriteMethod) == 256);
static_assert(offsetof(ProjectOptions, BootImage) == 262);
static_assert(offsetof(ProjectOptions, Finalize) == 782);
static_assert(offsetof(ProjectOptions, VerifyAfterBurn) == 785);
static_assert(offsetof(ProjectOptions, CacheSize) == 786);
static_assert(offsetof(ProjectOptions, EjectAfterBurn) == 791);
static_assert(offsetof(ProjectOptions, NCopies) == 794);
static_assert(offsetof(ProjectOptions, PadDataTracks) == 798);
static_assert(sizeof(ProjectOptions) == 1886);

} // namespace Projects
