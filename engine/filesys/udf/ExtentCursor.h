#pragma once

#include <cstdint>

#include "engine/filesys/udf/AllocationDescriptors.h"

namespace FileSys::UDFLib {

// A byte position inside an extent list, walked forward.
class ExtentCursor {
public:
    // Throws std::out_of_range for an empty list.
    explicit ExtentCursor(const AllocationDescriptors& list);

    // Moves on by bytes; the last extent takes whatever runs past its end.
    void Advance(std::uint64_t bytes);
    // The block holding the current byte.
    std::uint32_t Block() const;
    // Whole blocks of the extents already passed.
    std::uint32_t BlocksBefore() const { return m_blocksBefore; }

private:
    const AllocationDescriptors& m_list;
    std::size_t m_index = 0;
    std::uint64_t m_offset = 0;
    std::uint32_t m_blocksBefore = 0;
};

} // namespace FileSys::UDFLib
