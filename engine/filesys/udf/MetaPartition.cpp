/*
 * Keeps metadata in a file of its own, whose blocks count from 0 as partition 1 and map through
 * m_fileExtents to the physical partition 0. Allocate hands out blocks and grows the file by whole
 * units; Finish writes the entries, the optional bitmap and the mirror, so it belongs after the
 * last allocation. A file continued from recorded extents gets new space, and its old blocks are
 * copied in under the same block numbers, so addresses stored in the metadata still hold.
 */
#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/filesys/udf/ExtentCursor.h"
#include "engine/filesys/udf/FileEntryBuilder.h"
#include "engine/filesys/udf/Partitions.h"
#include "engine/filesys/udf/UdfFailure.h"
#include "engine/filesys/udf/UdfIdentifiers.h"
#include "engine/filesys/udf/UdfRecords.h"
#include "engine/filesys/udf/UdfTags.h"

namespace FileSys::UDFLib {

namespace {

constexpr std::uint64_t kUnitBytes = MetaPartition::kUnitBlocks * kUDFBlockSize;

// Rounds each extent up by itself: with 2048-byte blocks, two extents of 3000 bytes make 4 blocks,
// not 3. The mask drops the type bits at the top of the length.
std::uint32_t BlocksOf(const AllocationDescriptors& extents)
{
    std::uint32_t blocks = 0;
    for (const Extent& extent : extents.extents)
        blocks += ((extent.length & kExtentLengthMask) + kUDFBlockSize - 1) / kUDFBlockSize;
    return blocks;
}

// For one-block requests, where the first extent is the whole allocation. The entries of the
// metadata files lie in physical partition 0.
PartitionAddress SingleBlock(const AllocationDescriptors& extents)
{
    return {extents.extents.front().lba, 0};
}

} // namespace

MetaPartition::MetaPartition(std::uint16_t revision, PhysicalPartition* main, std::uint32_t firstSector,
                             bool writeBitmap, const KString& implementationId)
    : m_revision(revision), m_firstSector(firstSector), m_main(main), m_writeBitmap(writeBitmap),
      m_implementationId(implementationId)
{
    if (!main)
        FailLayout();
    // With an ascending allocator the order of these requests is the order on the disc: the
    // entries and the bitmap first, then the file aligned to a unit. The mirror gets its space
    // later, in AllocateMirror.
    m_fileEntry = SingleBlock(main->Allocate(AllocationKind::MetadataFileEntry, kUDFBlockSize, 1));
    if (m_writeBitmap) {
        m_bitmapEntry = SingleBlock(main->Allocate(AllocationKind::MetadataBitmapEntry, kUDFBlockSize, 1));
        m_bitmapExtents = main->Allocate(AllocationKind::MetadataBitmapData, kUDFBlockSize, 1);
    }
    m_fileExtents = main->Allocate(AllocationKind::Data, kUnitBytes, kUnitBlocks);
}

MetaPartition::MetaPartition(PhysicalPartition* main, std::uint32_t firstSector, const KString& implementationId,
                             const PartitionAddress& fileEntry, const AllocationDescriptors& fileExtents,
                             const PartitionAddress& mirrorEntry, RecordedSectorReader readRecorded)
    : m_revision(0x260), m_firstSector(firstSector), m_main(main), m_fileEntry(fileEntry), m_mirrorEntry(mirrorEntry),
      m_haveMirrorEntry(true), m_recordedExtents(fileExtents), m_readRecorded(std::move(readRecorded)),
      m_writeBitmap(false), m_implementationId(implementationId)
{
    if (!main || fileExtents.Empty())
        FailLayout();
    // New allocations start behind the recorded blocks, so no recorded block number is handed out
    // twice.
    m_cursorBlocks = BlocksOf(fileExtents);
    // Rounds up and adds a spare unit for new entries. With units of 32 blocks, 40 recorded blocks
    // take 2 units, and the file gets 3, or 96 blocks.
    const std::uint64_t units = (m_cursorBlocks + kUnitBlocks - 1) / kUnitBlocks + 1;
    m_fileExtents = main->Allocate(AllocationKind::Data, units * kUnitBytes, kUnitBlocks);
}

std::uint32_t MetaPartition::FileBlocks() const
{
    return BlocksOf(m_fileExtents);
}

void MetaPartition::Grow(std::uint32_t blocks)
{
    const std::uint32_t units = (blocks + kUnitBlocks - 1) / kUnitBlocks;
    // New space goes at the end of the list, so block numbers already handed out keep their
    // sectors.
    m_fileExtents.AppendMerged(
        m_main->Allocate(AllocationKind::Data, static_cast<std::uint64_t>(units) * kUnitBytes, kUnitBlocks));
}

AllocationDescriptors MetaPartition::Allocate(AllocationKind, std::uint64_t bytes, std::uint32_t alignment)
{
    if (alignment != 1)
        FailLayout("Alignment expected to be one.");
    if (bytes == 0)
        FailLayout("Could not allocate empty metadata extent");
    const std::uint64_t needed = (bytes + kUDFBlockSize - 1) / kUDFBlockSize;
    const std::uint32_t free = FileBlocks() - m_cursorBlocks;
    // Only the shortfall is asked for, and Grow rounds it up: with 5 blocks needed and 3 free, 2
    // are requested and a whole unit is added. The cursor thus stays within the file.
    if (needed > free)
        Grow(static_cast<std::uint32_t>(needed - free));
    // These are block numbers inside the metadata file, not sectors. They run on without a gap
    // even where the file itself is split; ToSector finds the real place.
    AllocationDescriptors extents = AllocationDescriptors::FromSize(m_cursorBlocks, bytes);
    extents.partition = 1;
    m_cursorBlocks += static_cast<std::uint32_t>(needed);
    return extents;
}

// For a continued file this is not the reverse of ToSector: it looks up the old extents, while
// ToSector maps to the new ones.
PartitionAddress MetaPartition::ToPartitionAddress(std::uint32_t sector)
{
    // Only recorded addresses are asked for; a continued file has moved.
    const AllocationDescriptors& extents = m_recordedExtents.Empty() ? m_fileExtents : m_recordedExtents;
    if (const auto block = extents.BlockWithin(m_main->ToPartitionAddress(sector).block))
        return {*block, 1};
    FailLayout("lba out of metadata partition");
}

std::uint32_t MetaPartition::ToSector(const PartitionAddress& address)
{
    if (address.partition != 1)
        return m_main->ToSector(address);
    if (address.block >= FileBlocks())
        FailLayout("Block number out of metadata partition");
    // Walks the file to the block's place. With 32 blocks at 100 and 32 more at 500, block 40 lies
    // 8 blocks into the second extent, at 508.
    ExtentCursor cursor(m_fileExtents);
    cursor.Advance(static_cast<std::uint64_t>(address.block) * kUDFBlockSize);
    return m_main->ToSector({cursor.Block(), 0});
}

PartitionInfo MetaPartition::GetInfo()
{
    PartitionInfo info;
    // The metadata partition has no start sector of its own, since its blocks may be scattered
    // over the physical one.
    info.start = 0xFFFFFFFF;
    info.length = FileBlocks();
    const std::uint32_t access = m_main->GetAccessType();
    if (access == kAccessOverwritable) {
        // A set bit marks a free block. Access types other than these two leave the count at its
        // default.
        for (std::uint32_t word : m_bitmapWords)
            info.freeBlocks += static_cast<std::uint32_t>(std::popcount(word));
    } else if (access == kAccessUnspecified) {
        info.freeBlocks = 0xFFFFFFFF;
    }
    return info;
}

std::uint32_t MetaPartition::WritePartitionMap(std::uint8_t* buffer, std::uint32_t room)
{
    if (room < sizeof(Type2PartitionMap))
        FailLayout();
    Type2PartitionMap map{};
    map.partitionMapType = 2;
    map.partitionMapLength = sizeof map;
    SetRevisionIdentifier(map.partitionTypeIdentifier, kMetadataPartitionIdentifier, m_revision);
    map.volumeSequenceNumber = 1;
    map.partitionNumber = 0;
    MetadataPartitionFields fields{};
    fields.metadataFileLocation = m_fileEntry.block;
    // For a new file the mirror's block is known only once AllocateMirror has run, so the map has
    // to be written after it.
    fields.metadataMirrorFileLocation = m_mirrorEntry.block;
    fields.metadataBitmapFileLocation = m_writeBitmap ? m_bitmapEntry.block : 0xFFFFFFFF;
    fields.allocationUnitSize = kUnitBlocks;
    fields.alignmentUnitSize = kUnitBlocks;
    fields.flags = 1; // the mirror duplicates the metadata file
    std::memcpy(map.kindSpecific, &fields, sizeof fields);
    std::memcpy(buffer, &map, sizeof map);
    return sizeof map;
}

void MetaPartition::WriteMetadataEntry(IImage& image, std::uint8_t fileType, const PartitionAddress& at,
                                       AllocationDescriptors& extents) const
{
    // A fresh builder with its defaults: short descriptors fit here because the entry and its
    // extents share the physical partition. No tree object stands behind the entry, so the id and
    // link count are 0.
    auto builder = CreateFileEntryBuilder(m_revision, 0, m_implementationId);
    builder->SetFileType(fileType);
    builder->SetLinkCount(0);
    builder->SetUniqueId(0);
    FileTimes now;
    now.SetNow();
    builder->SetTimes(now);
    builder->SetExtents(&extents);
    SectorBlock block = NewSector();
    builder->Serialize(at.block, block.get(), kUDFBlockSize);
    image.Write(m_main->ToSector(at), std::move(block), false);
}

void MetaPartition::WriteBitmap(IImage& image)
{
    AllocationDescriptors data = m_bitmapExtents;
    data.extents.resize(1);
    // The entry gives the bytes in use rather than the whole block: 100 words make 24 + 400 = 424.
    data.extents[0].length = sizeof(SpaceBitmapDescriptor) + 4 * static_cast<std::uint32_t>(m_bitmapWords.size());
    WriteMetadataEntry(image, kFileTypeMetadataBitmap, m_bitmapEntry, data);

    SectorBlock block = NewSector();
    auto* descriptor = reinterpret_cast<SpaceBitmapDescriptor*>(block.get());
    const std::size_t words =
        std::min(m_bitmapWords.size(), (kUDFBlockSize - sizeof(SpaceBitmapDescriptor)) / sizeof(std::uint32_t));
    descriptor->numberOfBits = 32 * static_cast<std::uint32_t>(m_bitmapWords.size());
    descriptor->numberOfBytes = 4 * static_cast<std::uint32_t>(m_bitmapWords.size());
    std::memcpy(block.get() + sizeof(SpaceBitmapDescriptor), m_bitmapWords.data(), words * sizeof(std::uint32_t));
    const std::uint32_t location = m_bitmapExtents.extents[0].lba;
    StampDescriptor(block.get(), kTagSpaceBitmap, TagVersionFor(m_revision), location, sizeof(SpaceBitmapDescriptor));
    image.Write(m_main->ToSector({location, 0}), std::move(block), false);
}

// Can run more than once: it keeps the mirror's entry and adds only what the file has grown since.
// A file of 96 blocks with a mirror of 64 asks for 32 more.
void MetaPartition::AllocateMirror()
{
    if (!m_haveMirrorEntry) {
        m_mirrorEntry = SingleBlock(m_main->Allocate(AllocationKind::MetadataMirrorEntry, kUDFBlockSize, 1));
        m_haveMirrorEntry = true;
    }
    const std::uint64_t have = m_mirrorExtents.TotalLength();
    const std::uint64_t want = m_fileExtents.TotalLength();
    if (want > have)
        m_mirrorExtents.AppendMerged(m_main->Allocate(AllocationKind::MetadataMirrorData, want - have, kUnitBlocks));
}

void MetaPartition::WriteMirror(IImage& image)
{
    AllocateMirror();
    WriteMetadataEntry(image, kFileTypeMetadataMirror, m_mirrorEntry, m_mirrorExtents);
}

void MetaPartition::CopyToMirror(IImage& image)
{
    if (m_fileExtents.TotalLength() != m_mirrorExtents.TotalLength())
        FailLayout("Metadata files are not identical");
    // The two files may be split at different places, so each has its own cursor and the copy goes
    // block by block.
    ExtentCursor from(m_fileExtents);
    ExtentCursor to(m_mirrorExtents);
    const std::uint32_t blocks = FileBlocks();
    for (std::uint32_t i = 0; i < blocks; ++i) {
        const std::uint32_t sector = m_main->ToSector({from.Block(), 0});
        if (image.Contains(sector)) {
            const std::uint8_t* source = image.Read(sector);
            SectorBlock copy;
            // A sector can be in the image without data; its mirror is then written empty too. A
            // sector the image does not hold is skipped. Real data is copied because the image is
            // given a block of its own to keep.
            if (source) {
                copy = NewSector();
                std::memcpy(copy.get(), source, kUDFBlockSize);
            }
            image.Write(m_main->ToSector({to.Block(), 0}), std::move(copy), false);
        }
        from.Advance(kUDFBlockSize);
        to.Advance(kUDFBlockSize);
    }
}

void MetaPartition::CopyRecorded(IImage& image)
{
    if (m_recordedExtents.Empty())
        return;
    if (!m_readRecorded)
        FailLayout("The recorded metadata cannot be read");
    constexpr std::uint32_t kRun = kUnitBlocks;
    std::vector<std::uint8_t> run(static_cast<std::size_t>(kRun) * kUDFBlockSize);
    // Counts through the file across all extents, and also moves on when a block is skipped, so
    // each recorded block keeps its number at the new place.
    std::uint32_t block = 0;
    for (const Extent& extent : m_recordedExtents.extents) {
        const std::uint32_t first = m_main->ToSector({extent.lba, 0});
        const std::uint32_t blocks = ((extent.length & kExtentLengthMask) + kUDFBlockSize - 1) / kUDFBlockSize;
        for (std::uint32_t done = 0; done < blocks;) {
            const std::uint32_t n = std::min(kRun, blocks - done);
            // Stops on a failed read, since a gap would leave entries from the recorded metadata
            // missing.
            if (!m_readRecorded(first + done, n, run.data()))
                throw KException(ErrGeneral, KString::Formatted(u"Could not read the recorded metadata at %u",
                                                                static_cast<unsigned>(first + done)));
            for (std::uint32_t i = 0; i < n; ++i, ++block) {
                const std::uint32_t target = ToSector({block, 1});
                // Entries and folders this session writes anew win.
                if (image.Contains(target) && image.Read(target))
                    continue;
                SectorBlock copy = NewSector();
                std::memcpy(copy.get(), run.data() + std::size_t(i) * kUDFBlockSize, kUDFBlockSize);
                image.Write(target, std::move(copy), true);
            }
            done += n;
        }
    }
}

void MetaPartition::Finish(IImage& image)
{
    // Comes first, so that the recorded blocks are in the image when CopyToMirror reads it.
    CopyRecorded(image);
    WriteMetadataEntry(image, kFileTypeMetadata, m_fileEntry, m_fileExtents);
    if (m_writeBitmap)
        WriteBitmap(image);
    // The image must reach the end of the metadata file, so nothing else
    // is placed over its unused blocks.
    ExtentCursor last(m_fileExtents);
    // The constructors give the file at least one unit, so subtracting one cannot wrap.
    last.Advance(static_cast<std::uint64_t>(FileBlocks() - 1) * kUDFBlockSize);
    const std::uint32_t lastSector = m_main->ToSector({last.Block(), 0});
    if (!image.Contains(lastSector) || image.Read(lastSector) == nullptr)
        image.Write(lastSector, SectorBlock(), false);
    // Brings the mirror to the file's length, which CopyToMirror checks.
    WriteMirror(image);
    CopyToMirror(image);
    // The physical partition finishes last, because WriteMirror may still allocate from it.
    m_main->Finish(image);
}

} // namespace FileSys::UDFLib
