/*
 * Presents single blocks of the main partition under virtual numbers, so that a block can be found
 * through a table rather than by its fixed place. Allocate takes a block from the main partition
 * and records it in m_vat, where the position is the virtual number; m_indexOfBlock holds the
 * reverse mapping for ToPartitionAddress. Finish writes the table and then its file entry through
 * the main partition, so virtual allocations and SetVATFileData must come before it.
 */
#include <cstring>
#include <ctime>

#include "engine/filesys/udf/FileEntryBuilder.h"
#include "engine/filesys/udf/Partitions.h"
#include "engine/filesys/udf/UdfFailure.h"
#include "engine/filesys/udf/UdfIdentifiers.h"
#include "engine/filesys/udf/UdfRecords.h"
#include "engine/filesys/udf/VolumeWriters.h"

namespace FileSys::UDFLib {

namespace {

// Sectors left unused between the table and its file entry.
constexpr std::uint64_t kGapBeforeVATEntry = 524288;
// The table's file entry ends a packet of 16 sectors.
constexpr std::uint32_t kVATEntryPacket = 16;

} // namespace

VirtualPartition::VirtualPartition(std::uint16_t revision, std::uint32_t firstSector, PhysicalPartition* main,
                                   const KString& volumeLabel, bool sixteenBitNames, const KString& implementationId)
    : m_revision(revision), m_firstSector(firstSector), m_main(main), m_volumeLabel(volumeLabel),
      m_sixteenBitNames(sixteenBitNames), m_implementationId(implementationId)
{
    if (!main)
        FailLayout();
}

// Takes one block from the main partition and returns its virtual address. With three entries in
// the table and block 500 allocated, m_vat[3] becomes 500 and the caller gets block 3 of partition
// 1.
AllocationDescriptors VirtualPartition::Allocate(AllocationKind kind, std::uint64_t bytes, std::uint32_t alignment)
{
    // A table entry maps exactly one block, so other sizes are refused, as is a result split over
    // several extents.
    if (bytes != kUDFBlockSize)
        FailLayout();
    AllocationDescriptors extents = m_main->Allocate(kind, bytes, alignment);
    if (extents.extents.size() != 1)
        FailLayout();
    const std::uint32_t index = static_cast<std::uint32_t>(m_vat.size());
    m_vat.push_back(extents.extents[0].lba);
    m_indexOfBlock.emplace(extents.extents[0].lba, index);
    extents.extents[0].lba = index;
    extents.partition = 1;
    return extents;
}

// Goes from sector to main partition block to virtual number. A block that wasn't allocated
// through this class has no number and fails.
PartitionAddress VirtualPartition::ToPartitionAddress(std::uint32_t sector)
{
    const auto found = m_indexOfBlock.find(m_main->ToPartitionAddress(sector).block);
    if (found == m_indexOfBlock.end())
        FailLayout("Missing VAT entry");
    return {found->second, 1};
}

std::uint32_t VirtualPartition::ToSector(const PartitionAddress& address)
{
    // Addresses in other partitions pass straight to the main one, so callers can resolve mixed
    // addresses here.
    if (address.partition != 1)
        return m_main->ToSector(address);
    if (address.block >= m_vat.size())
        FailLayout("Virtual address out of range");
    return m_main->ToSector({m_vat[address.block], 0});
}

PartitionInfo VirtualPartition::GetInfo()
{
    PartitionInfo info;
    // All ones stands for "not specified": a virtual partition has no fixed start or size.
    // IntegrityWriter copies the length and free count into its tables.
    info.start = 0xFFFFFFFF;
    info.length = 0xFFFFFFFF;
    info.freeBlocks = 0xFFFFFFFF;
    return info;
}

std::uint32_t VirtualPartition::WritePartitionMap(std::uint8_t* buffer, std::uint32_t room)
{
    if (room < sizeof(Type2PartitionMap))
        FailLayout();
    Type2PartitionMap map{};
    map.partitionMapType = 2;
    map.partitionMapLength = sizeof map;
    SetRevisionIdentifier(map.partitionTypeIdentifier, kVirtualPartitionIdentifier, m_revision);
    map.volumeSequenceNumber = 1;
    // Refers to the physical partition beneath, which WritePartition describes under number 0.
    map.partitionNumber = 0;
    std::memcpy(buffer, &map, sizeof map);
    return sizeof map;
}

// Keeps values for Finish. The unique id goes into the table's file entry at every revision, but
// the counts are stored only in the header form of the table, not at 1.50.
void VirtualPartition::SetVATFileData(std::uint64_t uniqueId, std::uint32_t fileCount, std::uint32_t folderCount)
{
    m_vatUniqueId = uniqueId;
    m_fileCount = fileCount;
    m_folderCount = folderCount;
}

// Exact size in bytes without padding: the fixed record plus four bytes per entry. Finish
// allocates by this size, so it must agree with the layout in BuildVAT.
std::uint32_t VirtualPartition::VATSize() const
{
    const std::uint32_t fixed = m_revision == 0x150 ? sizeof(VATTrailer150) : sizeof(VATHeader);
    return fixed + 4 * static_cast<std::uint32_t>(m_vat.size());
}

std::vector<std::uint8_t> VirtualPartition::BuildVAT() const
{
    const std::uint32_t size = VATSize();
    // Rounded up to whole blocks and zero filled, so Finish can copy full blocks without reading
    // past the end.
    std::vector<std::uint8_t> table((size + kUDFBlockSize - 1) / kUDFBlockSize * kUDFBlockSize, 0);
    const std::size_t entryBytes = m_vat.size() * sizeof(std::uint32_t);
    // At 1.50 the entries come first and the identifying record follows them; other revisions put
    // a header first and the entries after it.
    if (m_revision == 0x150) {
        std::memcpy(table.data(), m_vat.data(), entryBytes);
        VATTrailer150 trailer{};
        SetRevisionIdentifier(trailer.identifier, kVATIdentifier, m_revision);
        // All ones means that there is no earlier table to refer back to.
        trailer.previousVATICBLocation = 0xFFFFFFFF;
        std::memcpy(table.data() + entryBytes, &trailer, sizeof trailer);
        return table;
    }
    VATHeader header{};
    header.lengthOfHeader = sizeof header;
    header.lengthOfImplementationUse = 0;
    EncodeDString(header.logicalVolumeIdentifier, m_volumeLabel, sizeof header.logicalVolumeIdentifier,
                  m_sixteenBitNames);
    header.previousVATICBLocation = 0xFFFFFFFF;
    header.numberOfFiles = m_fileCount;
    header.numberOfDirectories = m_folderCount;
    header.minimumUDFReadRevision = MinimumReadRevision(m_revision);
    header.minimumUDFWriteRevision = m_revision;
    header.maximumUDFWriteRevision = m_revision;
    std::memcpy(table.data(), &header, sizeof header);
    std::memcpy(table.data() + sizeof header, m_vat.data(), entryBytes);
    return table;
}

void VirtualPartition::Finish(IImage& image)
{
    m_main->Finish(image);
    // Allocated from the main partition directly, so the table gains no entry for itself and its
    // size still holds when BuildVAT runs.
    AllocationDescriptors vatExtents = m_main->Allocate(AllocationKind::Data, VATSize(), 1);
    const std::vector<std::uint8_t> table = BuildVAT();
    std::uint32_t offset = 0;
    for (const Extent& extent : vatExtents.extents) {
        const std::uint32_t blocks = (extent.length + kUDFBlockSize - 1) / kUDFBlockSize;
        // The offset runs on across extents, so the table is spread over them in order. The check
        // against its size stops the copy if the extents hold more blocks than the table.
        for (std::uint32_t i = 0; i < blocks && offset < table.size(); ++i, offset += kUDFBlockSize) {
            SectorBlock block = NewSector();
            std::memcpy(block.get(), table.data() + offset, kUDFBlockSize);
            image.Write(m_main->ToSector({extent.lba + i, 0}), std::move(block), false);
        }
    }

    AllocationDescriptors gap;
    m_main->Allocator().Allocate(gap, kGapBeforeVATEntry);
    const AllocationDescriptors entry = m_main->Allocate(AllocationKind::FileEntry, kUDFBlockSize, 1);
    std::uint32_t sector = m_main->ToSector({entry.extents[0].lba, 0});
    // Moves forward to the last sector of a packet: 1000 advances to 1007, since 1008 is a
    // multiple of 16, while 1007 stays.
    while ((sector + 1) % kVATEntryPacket != 0)
        ++sector;
    m_vatEntrySector = sector;

    auto builder = CreateFileEntryBuilder(m_revision, 0, m_implementationId);
    builder->SetFileType(m_revision == 0x150 ? kFileTypeUnspecified : kFileTypeVAT20);
    builder->SetLinkCount(0);
    builder->SetUniqueId(m_vatUniqueId);
    FileTimes now;
    now.SetNow();
    builder->SetTimes(now);
    builder->SetExtents(&vatExtents);
    SectorBlock block = NewSector();
    // The entry is serialized with the block number of the sector it finally lands on, not of the
    // block first allocated.
    builder->Serialize(m_main->ToPartitionAddress(sector).block, block.get(), kUDFBlockSize);
    image.Write(sector, std::move(block), false);
}

} // namespace FileSys::UDFLib
