/*
 * Hands out blocks of the main partition and converts between absolute sectors and partition
 * blocks. The constructor fixes m_start and moves the shared allocator past it, so later
 * allocations land inside the partition. The allocator works in absolute sectors, and both
 * allocating methods subtract m_start before they return. GetInfo measures the partition from the
 * image size at the time of the call, so the length it gives grows with the image.
 */
#include <bit>
#include <cstring>

#include "engine/filesys/udf/Partitions.h"
#include "engine/filesys/udf/UdfFailure.h"
#include "engine/filesys/udf/UdfRecords.h"

namespace FileSys::UDFLib {

namespace {

constexpr std::uint32_t kFirstPartitionStart = 257;
constexpr std::uint32_t kReserveSequenceSectors = 32;

// Integer division drops the remainder: 257 with unit 32 gives 288 / 32 * 32 = 288. The unit must
// not be zero.
std::uint32_t RoundUp(std::uint32_t value, std::uint32_t unit)
{
    return (value + unit - 1) / unit * unit;
}

} // namespace

PhysicalPartition::PhysicalPartition(IImage& image, IImageAllocator& allocator, std::uint16_t revision,
                                     std::uint32_t firstSector, std::uint32_t reservedSectors, std::uint32_t accessType)
    : m_revision(revision), m_firstSector(firstSector), m_image(image), m_allocator(allocator),
      m_reservedSectors(reservedSectors), m_accessType(accessType)
{
    m_start = kFirstPartitionStart;
    // A first session keeps the reserved sectors before its partition; a
    // later one continues the first session's partition and takes them
    // from it.
    if (firstSector == 0) {
        m_start += m_reservedSectors;
        m_reservedSectors = 0;
    }
    // From this revision on the start lies on a 32-block boundary, so 257 becomes 288. This has to
    // be settled before the allocation below, which skips exactly m_start blocks.
    if (revision >= 0x250)
        m_start = RoundUp(m_start, 32);
    AllocationDescriptors skipped;
    m_allocator.Allocate(skipped, static_cast<std::uint64_t>(m_start) * kUDFBlockSize);
    if (m_reservedSectors > 0)
        m_allocator.Allocate(skipped, static_cast<std::uint64_t>(m_reservedSectors) * kUDFBlockSize);
}

// Changes the list in place and expects absolute sectors, so it may run only once per list; a
// second pass would subtract m_start again.
void PhysicalPartition::ToPartitionBlocks(AllocationDescriptors& extents) const
{
    for (Extent& extent : extents.extents)
        extent.lba -= m_start;
    extents.partition = 0;
}

AllocationDescriptors PhysicalPartition::Allocate(AllocationKind kind, std::uint64_t bytes, std::uint32_t alignment)
{
    AllocationDescriptors extents;
    m_allocator.AllocateAligned(extents, kind, bytes, alignment);
    ToPartitionBlocks(extents);
    return extents;
}

AllocationDescriptors PhysicalPartition::ToPartitionAddressRange(std::uint64_t bytes)
{
    AllocationDescriptors extents;
    m_allocator.AllocateBytes(extents, bytes);
    ToPartitionBlocks(extents);
    return extents;
}

PartitionAddress PhysicalPartition::ToPartitionAddress(std::uint32_t sector)
{
    return {sector - m_start, 0};
}

std::uint32_t PhysicalPartition::ToSector(const PartitionAddress& address)
{
    // Only reference 0 belongs to this partition. An address of the virtual or metadata partition
    // fails here instead of turning into a wrong sector.
    if (address.partition != 0)
        FailLayout("Invalid pref number");
    return m_start + address.block;
}

std::uint32_t PhysicalPartition::GetUsedLength()
{
    // The added 1 counts the last sector itself: start 257 and last sector 300 give 44 blocks.
    return m_allocator.LastSector() - m_start + 1;
}

std::uint32_t PhysicalPartition::EndSector() const
{
    // A negative image size counts as zero sectors.
    const std::int64_t size = m_image.GetSize();
    return m_firstSector + static_cast<std::uint32_t>(size < 0 ? 0 : size);
}

PartitionInfo PhysicalPartition::GetInfo()
{
    if (m_start == 0)
        FailLayout("Partition location is not set.");
    PartitionInfo info;
    info.start = m_start;
    info.length = EndSector() - m_start;
    if (m_accessType == kAccessUnspecified)
        info.length -= kReserveSequenceSectors;
    if (m_accessType == kAccessOverwritable) {
        std::uint32_t set = 0;
        for (std::uint8_t byte : m_spaceBitmap)
            set += static_cast<std::uint32_t>(std::popcount(byte));
        // The bitmap is counted in whole bytes, so the bits past the length are taken off: a
        // length of 1001 rounds up to 1008, and 7 bits stand for no block. The comparison keeps a
        // small count from wrapping below zero.
        const std::uint32_t padding = RoundUp(info.length, 8) - info.length;
        info.freeBlocks = set > padding ? set - padding : 0;
    } else if (m_accessType == kAccessUnspecified) {
        info.freeBlocks = 0xFFFFFFFF;
    }
    info.bitmapLength = m_bitmapLength;
    info.bitmapPosition = m_bitmapPosition;
    return info;
}

std::uint32_t PhysicalPartition::WritePartitionMap(std::uint8_t* buffer, std::uint32_t room)
{
    if (room < sizeof(Type1PartitionMap))
        FailLayout();
    Type1PartitionMap map{};
    map.partitionMapType = 1;
    map.partitionMapLength = sizeof map;
    map.volumeSequenceNumber = 1;
    map.partitionNumber = 0;
    std::memcpy(buffer, &map, sizeof map);
    return sizeof map;
}

AllocationDescriptors ExtentsFromSector(IPartition& partition, std::uint32_t sector, std::uint64_t bytes)
{
    const PartitionAddress address = partition.ToPartitionAddress(sector);
    AllocationDescriptors extents = AllocationDescriptors::FromSize(address.block, bytes);
    extents.partition = address.partition;
    return extents;
}

AllocationDescriptors TranslateExtents(IPartition& partition, const AllocationDescriptors& sectors)
{
    // A list carries one partition reference, here that of its last extent, so the sectors passed
    // in must all convert to the same partition.
    AllocationDescriptors extents;
    for (const Extent& extent : sectors.extents) {
        const PartitionAddress address = partition.ToPartitionAddress(extent.lba);
        extents.extents.push_back({extent.length, address.block});
        extents.partition = address.partition;
    }
    return extents;
}

} // namespace FileSys::UDFLib
