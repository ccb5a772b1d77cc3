#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace FileSys::UDFLib {

// One extent: a byte length (for lists read from a disc the whole
// allocation descriptor length field, extent type in the top two bits) and
// the block where it starts.
struct Extent {
    std::uint32_t length;
    std::uint32_t lba;

    bool operator==(const Extent&) const = default;
};

// An object's extents, all in one partition.
class AllocationDescriptors {
public:
    // size bytes from start in extents of at most 0x3FFFF800 bytes; none
    // for size 0.
    static AllocationDescriptors FromSize(std::uint32_t start, std::uint64_t size);

    // Appends each extent of other, growing the last extent instead when
    // it is whole blocks, ends where the new one starts and the sum stays
    // below the extent limit.
    void AppendMerged(const AllocationDescriptors& other);
    void Append(std::uint32_t length, std::uint32_t lba) { extents.push_back({length, lba}); }
    std::uint64_t TotalLength() const;
    // Grows within the last block's slack or shortens from the end; a length
    // beyond the last block throws KException 4.
    std::uint32_t SetLength(std::uint32_t length);
    // Block of the first extent (0 when empty) and the partition.
    std::pair<std::uint32_t, std::uint16_t> FirstLocation() const;
    bool Empty() const { return extents.empty(); }
    // The block's number counted from the start of the extents: its offset
    // in the extent holding it plus the whole blocks of the extents before;
    // none when no extent holds it.
    std::optional<std::uint32_t> BlockWithin(std::uint32_t block) const;

    std::vector<Extent> extents;
    std::uint16_t partition = 0;
};

} // namespace FileSys::UDFLib
