#pragma once

#include <cstddef>
#include <cstdint>

namespace FileSys {

#pragma pack(push, 1)
// The UDF options of a UDF data project, copied whole into the UDF
// builder's parameters.
struct UDFOptionsEx {
    std::uint32_t Size; // at least 41
    std::uint32_t Mask; // 1 Version, 2 PartitionType, 4 streams, 8 AVCHD, 0x10 identifier
    std::int32_t Version; // revision code, 0x102 .. 0x260
    std::int32_t PartitionType; // 0 physical, 1 virtual, 2 sparable
    std::uint8_t WriteFileStreams;
    std::uint8_t IsAvchdDisc;
    std::uint8_t ImplementationID[23]; // not necessarily terminated
};
#pragma pack(pop)
static_assert(offsetof(UDFOptionsEx, WriteFileStreams) == 16);
static_assert(offsetof(UDFOptionsEx, ImplementationID) == 18);
static_assert(sizeof(UDFOptionsEx) == 41);

} // namespace FileSys
