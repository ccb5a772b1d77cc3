/*
 * Turns a forward-moving byte offset into a block number by stepping through the extents in list
 * order.
 */
#include "engine/filesys/udf/ExtentCursor.h"

#include <stdexcept>

#include "engine/filesys/udf/UdfRecords.h"

namespace FileSys::UDFLib {

ExtentCursor::ExtentCursor(const AllocationDescriptors& list) : m_list(list)
{
    // Block indexes the list unchecked, so an empty one is refused here.
    if (list.extents.empty())
        throw std::out_of_range("invalid vector subscript");
}

void ExtentCursor::Advance(std::uint64_t bytes)
{
    m_offset += bytes;
    while (m_index + 1 < m_list.extents.size()) {
        const std::uint64_t length = m_list.extents[m_index].length & kExtentLengthMask;
        if (m_offset < length)
            break;
        m_offset -= length;
        // A partly filled extent counts whole: at 2048-byte blocks, 3000 bytes add 2.
        m_blocksBefore += static_cast<std::uint32_t>((length + kUDFBlockSize - 1) / kUDFBlockSize);
        ++m_index;
    }
}

std::uint32_t ExtentCursor::Block() const
{
    return m_list.extents[m_index].lba + static_cast<std::uint32_t>(m_offset / kUDFBlockSize);
}

} // namespace FileSys::UDFLib
