#pragma once

#include <cstdint>

#include "engine/filesys/udf/AllocationDescriptors.h"

namespace FileSys::UDFLib {

// What an allocation is for; allocators that place data by purpose use it.
enum class AllocationKind : std::uint8_t {
    FileEntry = 0,
    Data = 1,
    MetadataFileEntry = 2,
    MetadataMirrorEntry = 3,
    MetadataBitmapEntry = 4,
    MetadataMirrorData = 5,
    MetadataBitmapData = 6,
};

// Hands out absolute sectors of an image; the extents it returns hold
// absolute sectors.
class IImageAllocator {
public:
    virtual void Allocate(AllocationDescriptors& out, std::uint64_t bytes) = 0;
    virtual void AllocateAligned(AllocationDescriptors& out, AllocationKind kind, std::uint64_t bytes,
                                 std::uint32_t alignment) = 0;
    virtual void AllocateBytes(AllocationDescriptors& out, std::uint64_t bytes) = 0;
    virtual std::uint32_t LastSector() = 0;
    virtual ~IImageAllocator() = default;
};

// Sectors in ascending order from a start sector. An empty request still
// takes one sector, so every object gets its own start address.
class StdImageAllocator : public IImageAllocator {
public:
    explicit StdImageAllocator(std::uint32_t firstSector) : m_next(firstSector) {}

    void Allocate(AllocationDescriptors& out, std::uint64_t bytes) override { AllocateBytes(out, bytes); }
    void AllocateAligned(AllocationDescriptors& out, AllocationKind kind, std::uint64_t bytes,
                         std::uint32_t alignment) override;
    void AllocateBytes(AllocationDescriptors& out, std::uint64_t bytes) override;
    std::uint32_t LastSector() override { return m_next - 1; }

private:
    std::uint32_t m_next;
};

} // namespace FileSys::UDFLib
