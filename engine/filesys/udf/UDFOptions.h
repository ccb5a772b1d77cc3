#pragma once

#include <cstdint>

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

// 0 when the revision allows the partition type and named streams, 162
// when it does not, 163 for an unknown revision.
std::int32_t ValidateUDFOptions(std::int32_t revision, std::uint32_t partitionType, std::uint8_t writeFileStreams);

// "1.02" .. "2.60"; "'unknown revision'" for any other code.
KString FormatUDFRevision(std::uint16_t revision);

} // namespace FileSys::UDFLib
