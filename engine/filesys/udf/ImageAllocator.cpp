/*
 * Hands out sectors by moving one counter forward, so later requests get higher addresses.
 */
#include "engine/filesys/udf/ImageAllocator.h"

#include "engine/filesys/udf/UdfRecords.h"

namespace FileSys::UDFLib {

void StdImageAllocator::AllocateAligned(AllocationDescriptors& out, AllocationKind, std::uint64_t bytes,
                                        std::uint32_t alignment)
{
    // Rounds up to the next multiple: sector 70 with alignment 32 becomes 96, and the skipped
    // sectors stay unassigned.
    if (alignment > 1 && m_next % alignment != 0)
        m_next += alignment - m_next % alignment;
    AllocateBytes(out, bytes);
}

void StdImageAllocator::AllocateBytes(AllocationDescriptors& out, std::uint64_t bytes)
{
    out = AllocationDescriptors::FromSize(m_next, bytes);
    const std::uint64_t sectors = bytes == 0 ? 1 : (bytes + kUDFBlockSize - 1) / kUDFBlockSize;
    m_next += static_cast<std::uint32_t>(sectors);
}

} // namespace FileSys::UDFLib
