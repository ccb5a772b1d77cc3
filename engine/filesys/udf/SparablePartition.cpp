/*
 * Adds sparing to the physical partition: the start and the areas placed at the end lie on packet
 * boundaries, and two equal tables list the spare packets. Finish allocates and writes the tables
 * and the spare area. WritePartitionMap and GetInfo depend on the table positions it stores and
 * fail before it has run. The tables and spares lie behind the partition's reported end.
 */
#include <cstring>
#include <vector>

#include "engine/filesys/udf/Partitions.h"
#include "engine/filesys/udf/UdfFailure.h"
#include "engine/filesys/udf/UdfIdentifiers.h"
#include "engine/filesys/udf/UdfRecords.h"
#include "engine/filesys/udf/UdfTags.h"

namespace FileSys::UDFLib {

namespace {

// 2 MiB is 1024 blocks of 2048 bytes, exactly 32 packets of 32 blocks, one for each table entry.
// Changing the packet length or entry count means changing this too.
constexpr std::uint32_t kSpareAreaBytes = 2 * 1024 * 1024;
constexpr std::uint32_t kSparingTableBytes =
    sizeof(SparingTableHeader) + SparablePartition::kSparingEntries * sizeof(SparingMapEntry);

} // namespace

SparablePartition::SparablePartition(IImage& image, IImageAllocator& allocator, std::uint16_t revision,
                                     std::uint32_t firstSector, std::uint32_t reservedSectors, std::uint32_t accessType)
    : PhysicalPartition(image, allocator, revision, firstSector, reservedSectors, accessType)
{
    // The base class aligns only newer revisions. Otherwise a start of 257 moves to 288, and the
    // 31 blocks between are taken from the allocator so that its position and m_start stay in
    // step.
    if (m_start % kPacketLength != 0) {
        const std::uint32_t moved = (m_start + kPacketLength - 1) / kPacketLength * kPacketLength;
        AllocationDescriptors skipped;
        m_allocator.Allocate(skipped, static_cast<std::uint64_t>(moved - m_start) * kUDFBlockSize);
        m_start = moved;
    }
}

// Returns an absolute sector, not a partition block, as these areas are recorded by sector. The
// size must not be zero, because the first extent is read unchecked.
std::uint32_t SparablePartition::AllocateSector(std::uint64_t bytes)
{
    AllocationDescriptors extents;
    m_allocator.AllocateAligned(extents, AllocationKind::Data, bytes, kPacketLength);
    return extents.extents.front().lba;
}

void SparablePartition::Finish(IImage& image)
{
    m_table1 = AllocateSector(kUDFBlockSize);
    // The spare area is allocated before the first table is written, since each entry holds a
    // spare address. On the disc it lies between the two tables, which keeps them apart.
    const std::uint32_t spareStart = AllocateSector(kSpareAreaBytes);
    WriteSparingTable(image, m_table1, spareStart);
    m_table2 = AllocateSector(kUDFBlockSize);
    WriteSparingTable(image, m_table2, spareStart);
}

void SparablePartition::WriteSparingTable(IImage& image, std::uint32_t sector, std::uint32_t spareStart) const
{
    SectorBlock block = NewSector();
    auto* header = reinterpret_cast<SparingTableHeader*>(block.get());
    SetRevisionIdentifier(header->sparingIdentifier, kSparingTableIdentifier, m_revision);
    header->reallocationTableLength = kSparingEntries;
    header->sequenceNumber = 0;
    auto* entries = reinterpret_cast<SparingMapEntry*>(block.get() + sizeof(SparingTableHeader));
    // 0xFFFFFFFF marks an entry whose spare packet is still unused. Entry 3 points to spareStart +
    // 96.
    for (std::uint32_t i = 0; i < kSparingEntries; ++i)
        entries[i] = {0xFFFFFFFF, spareStart + kPacketLength * i};
    // The tag comes last because it is made over the finished contents, and it records the sector,
    // so each table needs its own block.
    StampDescriptor(block.get(), kTagSparingTable, TagVersionFor(m_revision), sector, kSparingTableBytes);
    image.Write(sector, std::move(block), false);
}

std::uint32_t SparablePartition::WritePartitionMap(std::uint8_t* buffer, std::uint32_t room)
{
    if (m_table1 == 0 || m_table2 == 0)
        FailLayout("Sparing tables locations ar not set");
    if (room < sizeof(Type2PartitionMap))
        FailLayout();
    Type2PartitionMap map{};
    map.partitionMapType = 2;
    map.partitionMapLength = sizeof map;
    SetRevisionIdentifier(map.partitionTypeIdentifier, kSparablePartitionIdentifier, m_revision);
    map.volumeSequenceNumber = 1;
    map.partitionNumber = 0;
    SparablePartitionFields fields{};
    fields.packetLength = kPacketLength;
    fields.numberOfSparingTables = 2;
    fields.sizeOfEachSparingTable = kSparingTableBytes;
    fields.sparingTableLocations[0] = m_table1;
    fields.sparingTableLocations[1] = m_table2;
    std::memcpy(map.kindSpecific, &fields, sizeof fields);
    std::memcpy(buffer, &map, sizeof map);
    return sizeof map;
}

PartitionInfo SparablePartition::GetInfo()
{
    if (m_table1 == 0)
        FailLayout();
    PartitionInfo info = PhysicalPartition::GetInfo();
    // The base length reaches to the end of the image; the partition must stop before the first
    // table. A start of 288 and a table at 1312 give 1024 blocks.
    info.length = m_table1 - m_start;
    return info;
}

} // namespace FileSys::UDFLib
