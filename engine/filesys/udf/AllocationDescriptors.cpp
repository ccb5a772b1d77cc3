/*
 * Keeps an object's data as a list of extents and builds, joins, resizes and searches that list,
 * with lengths in bytes and positions in blocks.
 */
#include "engine/filesys/udf/AllocationDescriptors.h"

#include "engine/filesys/udf/UdfRecords.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace FileSys::UDFLib {

AllocationDescriptors AllocationDescriptors::FromSize(std::uint32_t start, std::uint64_t size)
{
    AllocationDescriptors list;
    // A size one byte over the limit gives a full extent at start and a 1-byte extent
    // kMaxExtentBlocks further on.
    for (std::uint32_t lba = start; size > 0; lba += kMaxExtentBlocks) {
        const std::uint32_t length = size > kMaxExtentLength ? kMaxExtentLength : static_cast<std::uint32_t>(size);
        list.extents.push_back({length, lba});
        size -= length;
    }
    return list;
}

std::optional<std::uint32_t> AllocationDescriptors::BlockWithin(std::uint32_t block) const
{
    std::uint32_t before = 0;
    for (const Extent& extent : extents) {
        // The mask drops the extent type, and a partly filled last block counts as a whole one.
        // With 3 blocks at 100 and 2 at 200, block 201 gives 3 + 1 = 4.
        const std::uint32_t blocks = ((extent.length & kExtentLengthMask) + kUDFBlockSize - 1) / kUDFBlockSize;
        // The first test keeps the unsigned subtraction from wrapping for blocks below the extent.
        if (block >= extent.lba && block - extent.lba < blocks)
            return before + (block - extent.lba);
        before += blocks;
    }
    return std::nullopt;
}

void AllocationDescriptors::AppendMerged(const AllocationDescriptors& other)
{
    for (const Extent& extent : other.extents) {
        if (!extents.empty()) {
            Extent& last = extents.back();
            // Growing an extent that ends inside a block would place the new bytes in that block's
            // tail instead of at the next extent's start.
            const bool wholeBlocks = last.length % kUDFBlockSize == 0;
            // The sum is taken in 64 bits so it cannot wrap. A length with type bits set is at
            // least 0x40000000, so such an extent is never merged.
            if (wholeBlocks && last.lba + last.length / kUDFBlockSize == extent.lba &&
                static_cast<std::uint64_t>(last.length) + extent.length < kMaxExtentLength) {
                last.length += extent.length;
                continue;
            }
        }
        extents.push_back(extent);
    }
}

std::uint64_t AllocationDescriptors::TotalLength() const
{
    std::uint64_t total = 0;
    for (const Extent& extent : extents)
        total += extent.length;
    return total;
}

std::uint32_t AllocationDescriptors::SetLength(std::uint32_t length)
{
    const std::uint64_t total = TotalLength();
    // With 2048-byte blocks a total of 5000 rounds to 6144: a new length of 6000 adds 1000 to the
    // last extent, while 7000 throws.
    const std::uint64_t rounded = (total + kUDFBlockSize - 1) / kUDFBlockSize * kUDFBlockSize;
    if (length == total)
        return length;
    if (length > rounded || extents.empty())
        throw KException(ErrGeneral, KString("A general error occured."));
    if (length > total) {
        extents.back().length += static_cast<std::uint32_t>(length - total);
        return length;
    }
    std::uint64_t excess = total - length;
    // Cutting extents of 4096 and 1000 bytes to 3000 leaves an excess of 2096: the second extent
    // goes, and the remaining 1096 shortens the first to 3000. An extent used up exactly is
    // removed rather than kept with length 0, so length 0 empties the list.
    while (!extents.empty() && excess >= extents.back().length) {
        excess -= extents.back().length;
        extents.pop_back();
    }
    if (!extents.empty())
        extents.back().length -= static_cast<std::uint32_t>(excess);
    return length;
}

std::pair<std::uint32_t, std::uint16_t> AllocationDescriptors::FirstLocation() const
{
    return {extents.empty() ? 0 : extents.front().lba, partition};
}

} // namespace FileSys::UDFLib
