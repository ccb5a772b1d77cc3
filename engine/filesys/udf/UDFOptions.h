#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/support/text/KString.h"

namespace FileSys::UDFLib {

// UDF revision codes: the revision in binary-coded form.
inline constexpr std::uint16_t kUDF102 = 0x102;
inline constexpr std::uint16_t kUDF150 = 0x150;
inline constexpr std::uint16_t kUDF200 = 0x200;
inline constexpr std::uint16_t kUDF201 = 0x201;
inline constexpr std::uint16_t kUDF250 = 0x250;
inline constexpr std::uint16_t kUDF260 = 0x260;

// Partition types of the UDF options.
inline constexpr std::uint32_t kPartitionPhysical = 0;
inline constexpr std::uint32_t kPartitionVirtual = 1;
inline constexpr std::uint32_t kPartitionSparable = 2;

inline constexpr std::size_t kImplementationIdBytes = 23;

// The UDF options of a project.
struct UDFSettings {
    std::int32_t Version = 0; // revision code
    std::int32_t PartitionType = 0;
    bool WriteFileStreams = false;
    bool IsAvchdDisc = false;
    // Identifier bytes, not necessarily terminated; all 0: the builder's own.
    std::array<std::uint8_t, kImplementationIdBytes> ImplementationID{};
};

// A change to the UDF options: each field empty leaves its value.
struct UDFSettingsChange {
    std::optional<std::int32_t> Version;
    std::optional<std::int32_t> PartitionType;
    std::optional<bool> WriteFileStreams;
    std::optional<bool> IsAvchdDisc;
    std::optional<std::array<std::uint8_t, kImplementationIdBytes>> ImplementationID;
};

// 0 when the revision allows the partition type and named streams, 162
// when it does not, 163 for an unknown revision.
std::int32_t ValidateUDFOptions(std::int32_t revision, std::uint32_t partitionType, std::uint8_t writeFileStreams);

// "1.02" .. "2.60"; "'unknown revision'" for any other code.
KString FormatUDFRevision(std::uint16_t revision);

} // namespace FileSys::UDFLib
