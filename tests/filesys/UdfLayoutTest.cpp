// Partitions, file entries and the session layout of the UDF builder,
// checked in the built sectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/filesys/DiscImage.h"
#include "engine/filesys/FileSysImage.h"
#include "engine/filesys/StreamDirectory.h"
#include "engine/filesys/udf/FileEntryBuilder.h"
#include "engine/filesys/udf/FileIdentifierWriter.h"
#include "engine/filesys/udf/Partitions.h"
#include "engine/filesys/udf/UDFBuildAttribs.h"
#include "engine/filesys/udf/UDFBuilder.h"
#include "engine/filesys/udf/UdfRecords.h"
#include "engine/filesys/udf/UdfTags.h"
#include "engine/support/errors/KException.h"
#include "tests/testkit/IsoImageKit.h"
#include "tests/testkit/WideText.h"
#include "tests/testkit/PackedField.h"

using namespace FileSys;
using namespace FileSys::UDFLib;

namespace {

// One fixed value for the three times keeps the built entries independent of the clock.
const FileTimes kUdfTimes(1700000000, 1700000000, 1700000000);

// A sector the image doesn't hold gives a zeroed record, so the comparison that follows fails
// instead of the test crashing. The copy avoids alignment trouble at odd offsets. Offset plus
// record size must stay within the sector, as nothing checks it.
template <class T>
T ReadRecord(const IImage& image, std::uint32_t lba, std::size_t offset = 0)
{
    const std::uint8_t* block = image.Read(lba);
    T value{};
    if (block)
        std::memcpy(&value, block + offset, sizeof value);
    return value;
}

// The counterpart for a block already in memory. It has no null check, so the caller must pass a
// real block.
template <class T>
T At(const std::uint8_t* block, std::size_t offset = 0)
{
    T value{};
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

// Yields 0 when the sector is absent, which matches none of the tags the tests expect.
static std::uint16_t TagAt(const IImage& image, std::uint32_t lba)
{
    return ReadRecord<DescriptorTag>(image, lba).tagIdentifier;
}

// The new object is handed over to the parent, so the returned pointer is only for use while the
// tree lives.
Directory* AddUdfDir(Directory& parent, const KString& name, std::uint32_t bits = 0)
{
    return AdoptChild(parent, name, NewDirectory(kUdfTimes, bits));
}

File* AddUdfFile(Directory& parent, const KString& name, std::uint64_t size, std::uint32_t bits = 0)
{
    return AdoptChild(parent, name, NewFile(KString(), kUdfTimes, bits, size));
}

UDFBuildParams LayoutParams(std::uint16_t revision, std::int32_t partition)
{
    UDFBuildParams params;
    params.udfOptions.Version = revision;
    params.udfOptions.PartitionType = partition;
    params.volumeLabel = KString(u"LABEL");
    return params;
}

// Catches KException alone. Another exception type passes through to the test framework, and a
// call that returns normally is recorded as a failure without ending the test.
template <class T>
void ExpectThrowsCode(T&& call, int code)
{
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const KException& e) {
        EXPECT_EQ(e.code, code);
    }
}

// Compares the tag's checksum with the one stored in its byte 4. The descriptor's CRC isn't tested
// here. The fatal assertion leaves only this helper, so the calling test carries on after a
// missing sector.
void ExpectValidTag(const IImage& image, std::uint32_t lba)
{
    const std::uint8_t* block = image.Read(lba);
    ASSERT_NE(block, nullptr) << lba;
    EXPECT_EQ(DescriptorTag::Checksum(block), block[4]) << lba;
}

} // namespace

TEST(UdfPartitions, PhysicalStartFollowsSessionReservedSectorsAndRevision)
{
    // In a first session reserved sectors push the start back: 257 + 10 = 267 for 0x201, while
    // 0x250 rounds 267 up to the next multiple of 32, 288. In a later session the start stays at
    // 257 or 288 and the reserved sectors move the first data block instead, 50000 + 20 = 50020.
    const struct {
        std::uint32_t firstSector;
        std::uint16_t revision;
        std::uint32_t reserved;
        std::uint32_t start;
        std::uint32_t firstDataBlock;
    } cases[] = {
        {0, 0x200, 0, 257, 0},          {0, 0x250, 10, 288, 0},        {0, 0x201, 10, 267, 0},
        {50000, 0x201, 20, 257, 50020}, {50000, 0x260, 0, 288, 50000},
    };
    for (const auto& c : cases) {
        DiscImage image(0, 1);
        StdImageAllocator allocator(c.firstSector);
        PhysicalPartition partition(image, allocator, c.revision, c.firstSector, c.reserved, kAccessReadOnly);
        EXPECT_EQ(partition.GetStart(), c.start);
        const AllocationDescriptors block = partition.Allocate(AllocationKind::FileEntry, 2048, 1);
        ASSERT_EQ(block.extents.size(), 1u);
        EXPECT_EQ(block.extents[0].lba, c.firstDataBlock) << c.firstSector << " " << std::hex << c.revision;
        // Block addresses count from the partition start, also in a later session: block 50020 of
        // a partition at 257 is sector 50277.
        EXPECT_EQ(partition.ToSector({block.extents[0].lba, 0}), c.start + c.firstDataBlock);
    }
    DiscImage image(0, 1);
    StdImageAllocator allocator(0);
    PhysicalPartition partition(image, allocator, 0x201, 0, 0, kAccessReadOnly);
    // A physical partition answers only for its own reference number, here 0, and throws on
    // another.
    ExpectThrowsCode([&] { partition.ToSector({0, 1}); }, 4);
    AllocationDescriptors none;
    // A request for zero bytes adds no extent and uses up no sector, so the allocator still stands
    // at the partition start.
    allocator.AllocateBytes(none, 0);
    EXPECT_TRUE(none.Empty());
    EXPECT_EQ(allocator.LastSector(), 257u);
}

TEST(UdfPartitions, SparingTablesAndSpareAreaLieOnPacketBoundaries)
{
    DiscImage image(0, 1);
    StdImageAllocator allocator(0);
    SparablePartition partition(image, allocator, 0x201, 0, 0, kAccessReadOnly);
    // The start is rounded up to a packet of 32 sectors even for 0x201, where the plain physical
    // partition begins at 257.
    EXPECT_EQ(partition.GetStart(), 288u);
    std::uint8_t map[64];
    // The map names the places of the sparing tables, which are settled only by Finish, so asking
    // for it earlier throws.
    ExpectThrowsCode([&] { partition.WritePartitionMap(map, sizeof map); }, 4);
    partition.Allocate(AllocationKind::Data, 5 * 2048, 1);
    partition.Finish(image);
    const std::uint32_t table1 = partition.SparingTable1();
    EXPECT_EQ(table1 % 32, 0u);
    // The first table takes a packet of 32 sectors and the spare area 32 packets of 32, together
    // 1056. The second table follows right after them.
    EXPECT_EQ(partition.SparingTable2(), table1 + 1056);
    for (std::uint32_t table : {table1, partition.SparingTable2()}) {
        ExpectValidTag(image, table);
        const auto header = ReadRecord<SparingTableHeader>(image, table);
        // A table is 312 bytes long, a header of 56 and 32 entries of 8. The CRC covers what
        // follows the 16-byte tag, so 296.
        EXPECT_EQ(FieldValue(header.tag.descriptorCRCLength), 296);
        EXPECT_EQ(FieldValue(header.reallocationTableLength), 32);
        EXPECT_EQ(std::string(header.sparingIdentifier.identifier), "*UDF Sparing Table");
        const auto entry5 = ReadRecord<SparingMapEntry>(image, table, sizeof(SparingTableHeader) + 5 * 8);
        // An original location with all bits set marks a spare packet not in use. Entry 5 points
        // to the sixth packet of the spare area, 5 * 32 = 160 sectors after its start at table1 +
        // 32. Both copies of the table hold the same address.
        EXPECT_EQ(FieldValue(entry5.originalLocation), 0xFFFFFFFFu);
        EXPECT_EQ(FieldValue(entry5.mappedLocation), table1 + 32 + 160);
    }
    ASSERT_EQ(partition.WritePartitionMap(map, sizeof map), 64u);
    Type2PartitionMap written;
    std::memcpy(&written, map, sizeof written);
    SparablePartitionFields fields;
    std::memcpy(&fields, written.kindSpecific, sizeof fields);
    EXPECT_EQ(FieldValue(fields.packetLength), 32);
    EXPECT_EQ(FieldValue(fields.sizeOfEachSparingTable), 312u);
    EXPECT_EQ(fields.sparingTableLocations[1], partition.SparingTable2());
    // The partition ends where the first table begins, which leaves the tables and the spare area
    // outside it.
    EXPECT_EQ(partition.GetInfo().length, table1 - 288);
}

TEST(UdfPartitions, VirtualBlocksGoThroughTheTableWrittenLast)
{
    DiscImage image(0, 1);
    StdImageAllocator allocator(0);
    PhysicalPartition main(image, allocator, 0x201, 0, 0, kAccessReadOnly);
    VirtualPartition partition(0x201, 0, &main, KString(u"V"), true, KString(u"*X"));
    // Virtual blocks are numbered from 0 in the order they are allocated, and here each one lands
    // on the next physical sector from 257 on. The conversion has to work in both directions.
    for (std::uint32_t i = 0; i < 5; ++i) {
        const AllocationDescriptors block = partition.Allocate(AllocationKind::FileEntry, 2048, 1);
        EXPECT_EQ(block.extents[0].lba, i);
        EXPECT_EQ(block.partition, 1);
        EXPECT_EQ(partition.ToSector({i, 1}), 257 + i);
        EXPECT_EQ(partition.ToPartitionAddress(257 + i), (PartitionAddress{i, 1}));
    }
    // Only blocks already handed out can be converted: 5 is the first unused number and sector 300
    // belongs to none. A request for two blocks at once is refused as well.
    ExpectThrowsCode([&] { partition.ToSector({5, 1}); }, 4);
    ExpectThrowsCode([&] { partition.Allocate(AllocationKind::Data, 4096, 1); }, 4);
    ExpectThrowsCode([&] { partition.ToPartitionAddress(300); }, 4);
    // The table has a header of 152 bytes and 4 bytes per block, 152 + 5 * 4 = 172. For 0x150 the
    // fixed part is 36 bytes, which is the whole size while nothing is allocated.
    EXPECT_EQ(partition.VATSize(), 172u);
    EXPECT_EQ(VirtualPartition(0x150, 0, &main, KString(), true, KString()).VATSize(), 36u);

    // These values end up in the table's header and in its file entry, so they must be set before
    // Finish writes both.
    partition.SetVATFileData(77, 3, 2);
    partition.Finish(image);
    // Table at 262, 256 unused sectors, then the entry at the end of a
    // packet of 16.
    EXPECT_EQ(partition.VATFileEntrySector(), 527u);
    // The five blocks fill sectors 257 to 261. After the table and the gap the first free sector
    // is 519, whose packet ends at 527, so the image is 528 sectors long and the entry is its last
    // one.
    EXPECT_EQ(image.GetSize(), 528);
    const auto header = ReadRecord<VATHeader>(image, 262);
    EXPECT_EQ(FieldValue(header.lengthOfHeader), 152);
    EXPECT_EQ(FieldValue(header.numberOfFiles), 3u);
    EXPECT_EQ(FieldValue(header.numberOfDirectories), 2u);
    EXPECT_EQ(FieldValue(header.previousVATICBLocation), 0xFFFFFFFFu);
    // The slot of virtual block 4 lies 16 bytes after the header. It holds the block within the
    // physical partition, 261 - 257 = 4, not the sector.
    EXPECT_EQ(ReadRecord<std::uint32_t>(image, 262, 152 + 4 * 4), 4u);
    const auto entry = ReadRecord<ExtendedFileEntryRecord>(image, 527);
    EXPECT_EQ(FieldValue(entry.tag.tagIdentifier), kTagExtendedFileEntry);
    // The tag location counts from the start of the physical partition, so sector 527 is stored as
    // 270.
    EXPECT_EQ(FieldValue(entry.tag.tagLocation), 527u - 257);
    EXPECT_EQ(entry.icbTag.fileType, kFileTypeVAT20);
    EXPECT_EQ(FieldValue(entry.uniqueId), 77u);
    EXPECT_EQ(FieldValue(entry.informationLength), 172u);
}

TEST(UdfPartitions, MetadataFileGrowsByUnitsAndIsMirrored)
{
    DiscImage image(0, 1);
    StdImageAllocator allocator(0);
    PhysicalPartition main(image, allocator, 0x250, 0, 0, kAccessReadOnly);
    MetaPartition partition(0x250, &main, 0, false, KString(u"*X"));
    // Neither an alignment of 32 blocks nor an empty request is accepted. A refused call doesn't
    // grow the file, which still has its first unit of 32 blocks afterwards.
    ExpectThrowsCode([&] { partition.Allocate(AllocationKind::FileEntry, 2048, 32); }, 4);
    ExpectThrowsCode([&] { partition.Allocate(AllocationKind::FileEntry, 0, 1); }, 4);
    EXPECT_EQ(partition.FileBlocks(), 32u);
    // Blocks 0 to 31 fill the first unit, and the 33rd request adds another, which brings the file
    // to 64 blocks.
    for (std::uint32_t i = 0; i < 33; ++i)
        EXPECT_EQ(partition.Allocate(AllocationKind::FileEntry, 2048, 1).extents[0].lba, i);
    EXPECT_EQ(partition.FileBlocks(), 64u);
    EXPECT_EQ(partition.FileExtents().extents.size(), 1u); // the new unit joined the first
    // The partition starts at 288 and its first 32 sectors hold the metadata file's own entry, so
    // the file's block 0 is sector 320 and block 32 is sector 352.
    EXPECT_EQ(partition.ToSector({32, 1}), 288u + 32 + 32);
    // Addresses convert across the file's whole length, even for block 40, which hasn't been
    // handed out yet. Block 64 is the first one outside.
    EXPECT_EQ(partition.ToPartitionAddress(288 + 32 + 40), (PartitionAddress{40, 1}));
    ExpectThrowsCode([&] { partition.ToSector({64, 1}); }, 4);

    SectorBlock marked = NewSector();
    marked[100] = 0x5A;
    // The mark has to be in the image before Finish, which gives the mirror its contents. It is
    // then looked for at the same block of the mirror's first extent.
    image.Write(partition.ToSector({3, 1}), std::move(marked), false);
    partition.Finish(image);
    ASSERT_EQ(partition.MirrorExtents().TotalLength(), partition.FileExtents().TotalLength());
    const std::uint32_t mirrorBlock3 = main.ToSector({partition.MirrorExtents().extents[0].lba + 3, 0});
    ASSERT_NE(image.Read(mirrorBlock3), nullptr);
    EXPECT_EQ(image.Read(mirrorBlock3)[100], 0x5A);
    const auto fileEntry = ReadRecord<ExtendedFileEntryRecord>(image, 288);
    EXPECT_EQ(fileEntry.icbTag.fileType, kFileTypeMetadata);
    // The recorded length covers both units, 64 blocks, not just the 33 in use.
    EXPECT_EQ(FieldValue(fileEntry.informationLength), 64u * 2048);
    const auto mirrorEntry = ReadRecord<ExtendedFileEntryRecord>(image, main.ToSector(partition.MirrorEntryAddress()));
    EXPECT_EQ(mirrorEntry.icbTag.fileType, kFileTypeMetadataMirror);

    std::uint8_t map[64];
    partition.WritePartitionMap(map, sizeof map);
    Type2PartitionMap written;
    std::memcpy(&written, map, sizeof written);
    MetadataPartitionFields fields;
    std::memcpy(&fields, written.kindSpecific, sizeof fields);
    // Locations in the map are blocks of the physical partition, hence 0 for the entry at sector
    // 288. The bitmap location with all bits set means there is none, and flag 1 says that the
    // mirror is a real copy of the metadata.
    EXPECT_EQ(FieldValue(fields.metadataFileLocation), 0u);
    EXPECT_EQ(FieldValue(fields.metadataMirrorFileLocation), partition.MirrorEntryAddress().block);
    EXPECT_EQ(FieldValue(fields.metadataBitmapFileLocation), 0xFFFFFFFFu);
    EXPECT_EQ(fields.flags, 1);
}

TEST(UdfEntries, IdentifierDescriptorsFollowFilesThenFoldersWithTheirBits)
{
    std::unique_ptr<Directory> root = NewDirectory(kUdfTimes, 0);
    AddUdfFile(*root, KString(u"a"), 1);
    AddUdfFile(*root, KString(u"bb"), 1, kAttributeHidden);
    AddUdfDir(*root, KString(u"c"), kAttributeHidden);
    for (const bool sixteen : {true, false}) {
        FileSysImage image;
        UDFBuildParams params = LayoutParams(0x201, 0);
        params.sixteenBitNames = sixteen;
        LayOutUdfSession(*root, image, params);
        const UDFBuildAttribs& attributes = GetBuildAttribs(*root);
        // A descriptor has 38 fixed bytes plus the identifier, padded to a multiple of 4. The
        // identifier is one byte for the character width and then the name, so "bb" takes 38 + 5 =
        // 43, padded to 44, with wide names. The sum is 40 + 3 * 44 = 172 for wide names and 40 +
        // 40 + 44 + 40 = 164 for narrow ones.
        EXPECT_EQ(attributes.extents.TotalLength(), sixteen ? 172u : 164u);
        const std::uint32_t sector = 257 + attributes.extents.extents[0].lba;
        const std::size_t offsets[] = {0, 40, sixteen ? 84u : 80u, sixteen ? 128u : 124u};
        // Bit 0 is hidden, bit 1 directory and bit 3 parent. The parent entry comes first with
        // 0x0A, then the plain file, the hidden file and the hidden folder.
        const std::uint8_t bits[] = {0x0A, 0x00, 0x01, 0x03};
        for (int i = 0; i < 4; ++i) {
            const auto fid = ReadRecord<FileIdentifierDescriptor>(image, sector, offsets[i]);
            EXPECT_EQ(FieldValue(fid.tag.tagIdentifier), kTagFileIdentifier) << i;
            EXPECT_EQ(fid.fileCharacteristics, bits[i]) << i;
            EXPECT_EQ(FieldValue(fid.tag.tagLocation), attributes.extents.extents[0].lba);
        }
        const auto c = ReadRecord<FileIdentifierDescriptor>(image, sector, offsets[3]);
        EXPECT_EQ(c.lengthOfFileIdentifier, sixteen ? 3 : 2);
        // The root's children get their ids in the order of the descriptors, starting at 53, which
        // makes the folder the third with 55.
        EXPECT_EQ(FieldValue(c.icb.implementationUse.uniqueIdLow), 55u);
    }
    Directory* c = root->GetDirectory(KString(u"c"));
    FileSysImage image;
    // Laying the tree out again renews the build attributes of its objects, so they must be
    // fetched after the layout whose image is read.
    LayOutUdfSession(*root, image, LayoutParams(0x201, 0));
    const UDFBuildAttribs& empty = GetBuildAttribs(*c);
    EXPECT_EQ(empty.extents.TotalLength(), 40u);
    const auto parent = ReadRecord<FileIdentifierDescriptor>(image, 257 + empty.extents.extents[0].lba);
    // The parent entry carries the hidden bit of the folder it stands in: 0x0A plus 0x01 for c,
    // while the visible root has 0x0A. It has no name and keeps the size of 40 bytes.
    EXPECT_EQ(parent.fileCharacteristics, 0x0B);
    EXPECT_EQ(parent.lengthOfFileIdentifier, 0);
}

TEST(UdfEntries, LargeFilesGetSplitExtentsShortOrLongByPartition)
{
    std::unique_ptr<Directory> root = NewDirectory(kUdfTimes, 0);
    File* big = AddUdfFile(*root, KString(u"big"), 5ull << 30);
    AddUdfFile(*root, KString(u"empty"), 0);
    for (const std::uint16_t revision : {0x201, 0x250}) {
        FileSysImage image;
        LayOutUdfSession(*root, image, LayoutParams(revision, 0));
        const UDFBuildAttribs& attributes = GetBuildAttribs(*big);
        // Five extents of the largest size, 1 GiB less 2048 bytes each, fall 5 * 2048 = 10240
        // bytes short of 5 GiB. The sixth holds that rest.
        ASSERT_EQ(attributes.extents.extents.size(), 6u);
        EXPECT_EQ(attributes.extents.extents[5].length, 10240u);
        if (revision == 0x201) {
            const auto entry = ReadRecord<ExtendedFileEntryRecord>(image, 257 + attributes.icbAddress.block);
            EXPECT_EQ(FieldValue(entry.informationLength), 5ull << 30);
            // 5 GiB in blocks of 2048 is 5 << 30 divided by 1 << 11.
            EXPECT_EQ(FieldValue(entry.logicalBlocksRecorded), 5ull << 19);
            // Entry and data share a partition here, so short descriptors of 8 bytes without a
            // partition number are enough. The low three flag bits name the kind: 0 for short, 1
            // for long.
            EXPECT_EQ(FieldValue(entry.lengthOfAllocationDescriptors), 6u * 8);
            EXPECT_EQ(entry.icbTag.flags & 7, 0);
            EXPECT_EQ(FieldValue(entry.lengthOfExtendedAttributes), 132u);
        } else {
            // Entry in the metadata partition, data in the physical one.
            EXPECT_EQ(attributes.icbAddress.partition, 1);
            // As the data lies in another partition than the entry, each descriptor has to name
            // its partition and takes 16 bytes.
            EXPECT_EQ(attributes.extents.partition, 0);
            auto builder = CreateFileEntryBuilder(revision, 0, KString(u"*X"));
            // The builder takes addresses and extents from the attributes left on the file by the
            // layout, so it can only be filled after one has run.
            builder->FillForFile(*big);
            SectorBlock block = NewSector();
            builder->Serialize(attributes.icbAddress.block, block.get(), 2048);
            const auto entry = At<ExtendedFileEntryRecord>(block.get());
            EXPECT_EQ(FieldValue(entry.lengthOfAllocationDescriptors), 6u * 16);
            EXPECT_EQ(entry.icbTag.flags & 7, 1);
            // Descriptors follow the 216 fixed bytes of the extended entry and the 132 bytes of
            // extended attributes.
            const auto first = At<LongAd>(block.get(), 216 + 132);
            EXPECT_EQ(FieldValue(first.extentLength), kMaxExtentLength);
            EXPECT_EQ(FieldValue(first.extentLocation.partitionReferenceNumber), 0);
        }
        const UDFBuildAttribs& zero = GetBuildAttribs(*root->GetFile(KString(u"empty")));
        EXPECT_TRUE(zero.extents.Empty());
    }
}

TEST(UdfEntries, RealTimeFilesOnlyInTheStreamFolderFromRevision201)
{
    std::unique_ptr<Directory> root = NewDirectory(kUdfTimes, 0);
    Directory* stream = AddUdfDir(*AddUdfDir(*root, KString(u"BDMV")), KString(u"STREAM"));
    File* clip = AddUdfFile(*stream, KString(u"00000.m2ts"), 10);
    File* nested = AddUdfFile(*AddUdfDir(*stream, KString(u"SUB")), KString(u"x"), 10);
    // Type 249 goes to a file lying directly in BDMV/STREAM when the revision is 0x250. The same
    // file under 0x200, or a file one folder deeper, has the ordinary type 5.
    const struct {
        std::uint16_t revision;
        File* file;
        std::uint8_t type;
    } cases[] = {{0x250, clip, 249}, {0x200, clip, 5}, {0x250, nested, 5}};
    for (const auto& c : cases) {
        FileSysImage image;
        LayOutUdfSession(*root, image, LayoutParams(c.revision, 0));
        auto builder = CreateFileEntryBuilder(c.revision, 0, KString(u"*X"));
        builder->FillForFile(*c.file);
        SectorBlock block = NewSector();
        builder->Serialize(0, block.get(), 2048);
        // The ICB tag comes after the 16-byte descriptor tag and keeps the file type in its byte
        // 11.
        EXPECT_EQ(block[16 + 11], c.type) << std::hex << c.revision;
    }
}

TEST(UdfEntries, ExtendedAttributeSpaceByRevision)
{
    std::unique_ptr<Directory> root = NewDirectory(kUdfTimes, 0);
    File* file = AddUdfFile(*root, KString(u"f"), 0);
    FileSysImage image;
    // One layout serves both cases, since the builders below only need the file's attributes. Each
    // then writes the entry in the form of its own revision.
    LayOutUdfSession(*root, image, LayoutParams(0x150, 0));
    const struct {
        std::uint16_t revision;
        std::uint32_t fixed;
        std::uint32_t applicationLocation;
    } cases[] = {{0x150, 176, 132}, {0x200, 216, 0xFFFFFFFF}};
    // The older entry has 176 fixed bytes and the extended one 216, and both are followed by 132
    // bytes of attributes. With no application attributes, 0x150 stores the end of that space,
    // 132, while 0x200 stores all bits set.
    for (const auto& c : cases) {
        auto builder = CreateFileEntryBuilder(c.revision, 0, KString(u"*X"));
        builder->FillForFile(*file);
        SectorBlock block = NewSector();
        EXPECT_EQ(builder->Serialize(9, block.get(), 2048), c.fixed + 132);
        EXPECT_EQ(FieldValue(At<DescriptorTag>(block.get()).tagIdentifier),
                  c.fixed == 176 ? kTagFileEntry : kTagExtendedFileEntry);
        const auto header = At<ExtendedAttributeHeaderDescriptor>(block.get(), c.fixed);
        EXPECT_EQ(FieldValue(header.tag.tagIdentifier), kTagExtendedAttributeHeader);
        EXPECT_EQ(FieldValue(header.tag.tagLocation), 9u);
        EXPECT_EQ(FieldValue(header.implementationAttributesLocation), 24u);
        EXPECT_EQ(FieldValue(header.applicationAttributesLocation), c.applicationLocation);
        // The copy information attribute sits at the end of the space: offset 76 plus its 56 bytes
        // gives 132.
        const auto cgms = At<CGMSInfoAttribute>(block.get(), c.fixed + 76);
        EXPECT_EQ(FieldValue(cgms.header.attributeLength), 56u);
        EXPECT_EQ(std::string(cgms.header.implementationIdentifier.identifier), "*UDF DVD CGMS Info");
        EXPECT_EQ(FieldValue(cgms.headerChecksum), EAHeaderChecksum(&cgms.header));
        // A zero-length file records nothing.
        EXPECT_EQ(At<std::uint64_t>(block.get(), 56), 0u);
        // The last 4 fixed bytes hold the length of the allocation descriptors, in both forms of
        // the entry. A file without extents has none.
        EXPECT_EQ(At<std::uint32_t>(block.get(), c.fixed - 4), 0u);
    }
}

namespace {

// Root with files a and b and folder c holding file d.
std::unique_ptr<Directory> SmallTree()
{
    // The sizes matter to the tests: a takes two sectors, b is empty and has no extent, and d fits
    // into one.
    std::unique_ptr<Directory> root = NewDirectory(kUdfTimes, 0);
    AddUdfFile(*root, KString(u"a"), 3000);
    AddUdfFile(*root, KString(u"b"), 0);
    AddUdfFile(*AddUdfDir(*root, KString(u"c")), KString(u"d"), 10);
    return root;
}

// Keeps the image together with the sector count that the layout returned, as the tests find the
// last anchor from that count.
struct Built {
    FileSysImage image;
    std::uint32_t sectors = 0;
};

std::unique_ptr<Built> Build(Directory& root, const UDFBuildParams& params)
{
    auto built = std::make_unique<Built>();
    built->sectors = LayOutUdfSession(root, built->image, params);
    return built;
}

LogicalVolumeIntegrityDescriptor Integrity(const IImage& image, LVIDImplementationUse& use,
                                           std::vector<std::uint32_t>& tables)
{
    // The integrity descriptor is at sector 64. Behind its fixed part come two tables with one
    // number per partition, free space first and then sizes, and after them the implementation
    // use. That part therefore moves with the number of partitions.
    const auto lvid = ReadRecord<LogicalVolumeIntegrityDescriptor>(image, 64);
    tables.resize(2 * lvid.numberOfPartitions);
    for (std::size_t i = 0; i < tables.size(); ++i)
        tables[i] = ReadRecord<std::uint32_t>(image, 64, sizeof lvid + 4 * i);
    use = ReadRecord<LVIDImplementationUse>(image, 64, sizeof lvid + 4 * tables.size());
    return lvid;
}

} // namespace

TEST(UdfBuilder, SessionLayoutByRevisionAndPartition)
{
    // A virtual or metadata partition comes on top of the one that carries it, which gives two
    // maps; 0x260 with a sparable partition also has two. The integrity type is 0, open, for
    // virtual partitions, as such a disc can still be added to, and 1, closed, for the others.
    const struct {
        std::uint16_t revision;
        std::int32_t partition;
        std::uint16_t tagVersion;
        std::uint32_t maps;
        std::uint32_t integrityType;
        std::uint16_t entryTag;
    } cases[] = {
        {0x102, 0, 2, 1, 1, kTagFileEntry},         {0x150, 1, 2, 2, 0, kTagFileEntry},
        {0x200, 1, 3, 2, 0, kTagExtendedFileEntry}, {0x201, 2, 3, 1, 1, kTagExtendedFileEntry},
        {0x250, 0, 3, 2, 1, kTagExtendedFileEntry}, {0x260, 2, 3, 2, 1, kTagExtendedFileEntry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.revision << " " << c.partition);
        auto root = SmallTree();
        auto built = Build(*root, LayoutParams(c.revision, c.partition));
        const IImage& image = built->image;
        // Volume recognition names the standard in use, "NSR02" up to 0x150 and "NSR03" from
        // 0x200. The name starts at byte 1, after the structure type.
        const char nsr[] = {'N', 'S', 'R', '0', static_cast<char>('0' + c.tagVersion)};
        EXPECT_EQ(std::memcmp(image.Read(17) + 1, nsr, 5), 0);
        EXPECT_EQ(std::memcmp(image.Read(16) + 1, "BEA01", 5), 0);
        EXPECT_EQ(std::memcmp(image.Read(18) + 1, "TEA01", 5), 0);
        const std::uint16_t sequence[] = {1, 4, 5, 6, 7, 8};
        for (std::uint32_t i = 0; i < 6; ++i) {
            // The main sequence at 32 and the reserve at 48 hold the same descriptors in the same
            // order. Each tag must give its own sector, so the reserve can't be a plain byte copy.
            for (std::uint32_t base : {32u, 48u}) {
                EXPECT_EQ(TagAt(image, base + i), sequence[i]);
                EXPECT_EQ(FieldValue(ReadRecord<DescriptorTag>(image, base + i).descriptorVersion), c.tagVersion);
                EXPECT_EQ(FieldValue(ReadRecord<DescriptorTag>(image, base + i).tagLocation), base + i);
                ExpectValidTag(image, base + i);
            }
        }
        // The logical volume descriptor has tag 6 and is fourth in the sequence, hence sector 32 +
        // 3.
        const auto lvd = ReadRecord<LogicalVolumeDescriptor>(image, 35);
        EXPECT_EQ(FieldValue(lvd.numberOfPartitionMaps), c.maps);
        // The CRC covers the 440 fixed bytes and the partition maps, less the 16 bytes of the tag.
        EXPECT_EQ(FieldValue(lvd.tag.descriptorCRCLength), 440 + lvd.mapTableLength - 16);
        LVIDImplementationUse use{};
        std::vector<std::uint32_t> tables;
        const auto lvid = Integrity(image, use, tables);
        EXPECT_EQ(FieldValue(lvid.integrityType), c.integrityType);
        EXPECT_EQ(TagAt(image, 65), kTagTerminating);
        EXPECT_EQ(TagAt(image, 256), kTagAnchor);
        const std::uint32_t last = built->sectors - 1;
        // With a virtual partition the last sector has to hold the table's file entry, where a
        // reader looks for it, so the anchor is placed 256 sectors earlier.
        const std::uint32_t secondAnchor = c.partition == 1 ? last - 256 : last;
        EXPECT_EQ(TagAt(image, secondAnchor), kTagAnchor);
        const auto anchor = ReadRecord<AnchorVolumeDescriptorPointer>(image, secondAnchor);
        EXPECT_EQ(FieldValue(anchor.mainVolumeDescriptorSequence.location), 32u);
        EXPECT_EQ(FieldValue(anchor.reserveVolumeDescriptorSequence.location), 48u);
        EXPECT_EQ(FieldValue(anchor.mainVolumeDescriptorSequence.length), 32768u);
        if (c.partition == 1) {
            // With two partitions the numbers are two free spaces and then two sizes, which makes
            // index 3 the size of partition 1.
            EXPECT_EQ(tables[3], 0xFFFFFFFFu); // size of the virtual partition
            EXPECT_EQ(ReadRecord<ExtendedFileEntryRecord>(image, last).icbTag.fileType,
                      c.revision == 0x150 ? 0 : kFileTypeVAT20);
        }

        // A second builder of the same tree lays it out the same way: its
        // entry partition converts the addresses the descriptors hold.
        FileSysImage scratch;
        auto builder = CreateUDFBuilder(*root, scratch, LayoutParams(c.revision, c.partition));
        IPartition* entries = &builder->GetEntryPartition();
        const PartitionAddress fsd{lvd.logicalVolumeContentsUse.extentLocation.logicalBlockNumber,
                                   lvd.logicalVolumeContentsUse.extentLocation.partitionReferenceNumber};
        // The file set lies in the virtual or metadata partition if there is one, and otherwise in
        // the only partition, 0.
        EXPECT_EQ(fsd.partition, c.maps == 2 ? 1 : 0);
        const std::uint32_t fsdSector = entries->ToSector(fsd);
        EXPECT_EQ(TagAt(image, fsdSector), kTagFileSet);
        // The tag holds the block within that partition, so it must equal the block in the volume
        // descriptor and not the sector.
        EXPECT_EQ(FieldValue(ReadRecord<DescriptorTag>(image, fsdSector).tagLocation), fsd.block);
        // For 0x102 a terminating descriptor directly follows the file set descriptor.
        if (c.revision == 0x102) {
            EXPECT_EQ(TagAt(image, fsdSector + 1), kTagTerminating);
        }
        const auto fileSet = ReadRecord<FileSetDescriptor>(image, fsdSector);
        const PartitionAddress rootICB{fileSet.rootDirectoryICB.extentLocation.logicalBlockNumber,
                                       fileSet.rootDirectoryICB.extentLocation.partitionReferenceNumber};
        EXPECT_EQ(TagAt(image, entries->ToSector(rootICB)), c.entryTag);
    }
}

TEST(UdfBuilder, UniqueIdsCountsAndIntegrity)
{
    for (const std::int32_t partition : {0, 1}) {
        auto root = SmallTree();
        auto built = Build(*root, LayoutParams(0x201, partition));
        // The root has id 0. The others are numbered with a folder's files before its subfolders:
        // a 53, b 54, c 55 and then d 56 inside c.
        EXPECT_EQ(GetBuildAttribs(*root).uniqueId, 0u);
        EXPECT_EQ(GetBuildAttribs(*root->GetFile(KString(u"a"))).uniqueId, 53u);
        EXPECT_EQ(GetBuildAttribs(*root->GetFile(KString(u"b"))).uniqueId, 54u);
        Directory* c = root->GetDirectory(KString(u"c"));
        EXPECT_EQ(GetBuildAttribs(*c).uniqueId, 55u);
        EXPECT_EQ(GetBuildAttribs(*c->GetFile(KString(u"d"))).uniqueId, 56u);
        LVIDImplementationUse use{};
        std::vector<std::uint32_t> tables;
        const auto lvid = Integrity(built->image, use, tables);
        EXPECT_EQ(FieldValue(use.numberOfFiles), 3u);
        EXPECT_EQ(FieldValue(use.numberOfDirectories), 2u);
        // The stored value is the next free id. After 56 that is 57, or 58 with a virtual
        // partition, whose table file uses up one id of its own.
        EXPECT_EQ(FieldValue(lvid.uniqueId), partition == 1 ? 58u : 57u);
        EXPECT_EQ(std::string(use.implementationId.identifier), "*Korvane  ");
    }
    auto root = SmallTree();
    UDFBuildParams params = LayoutParams(0x260, 0);
    // The id given in the options replaces the default one, and the builder puts the asterisk in
    // front.
    std::memcpy(params.udfOptions.ImplementationID.data(), "ABC", 3);
    auto built = Build(*root, params);
    LVIDImplementationUse use{};
    std::vector<std::uint32_t> tables;
    Integrity(built->image, use, tables);
    EXPECT_EQ(std::string(use.implementationId.identifier), "*ABC");
    // A 0x260 volume can be read by software that knows 0x250, but writing to it needs 0x260.
    EXPECT_EQ(FieldValue(use.minimumUDFReadRevision), 0x250);
    EXPECT_EQ(FieldValue(use.minimumUDFWriteRevision), 0x260);
    EXPECT_EQ(FieldValue(use.maximumUDFWriteRevision), 0x260);
}

TEST(UdfBuilder, EightBitNamesAndBadPartitionType)
{
    std::unique_ptr<Directory> root = NewDirectory(kUdfTimes, 0);
    File* file = AddUdfFile(*root, KString(u"\u00e9t\u00e9abcd"), 1);
    UDFBuildParams params = LayoutParams(0x201, 0);
    params.sixteenBitNames = 0;
    auto built = Build(*root, params);
    // With narrow names an accented letter becomes an underscore. The stored length is 8, one byte
    // for the character width and seven letters.
    EXPECT_EQ(U(GetUDFName(*file)), u"_t_abcd");
    const std::uint32_t sector = 257 + GetBuildAttribs(*root).extents.extents[0].lba;
    const auto fid = ReadRecord<FileIdentifierDescriptor>(built->image, sector, 40);
    EXPECT_EQ(fid.lengthOfFileIdentifier, 8);
    // Offset 40 skips the parent entry and 38 the fixed part of the descriptor. The byte there, 8,
    // gives the width of a character in bits, and the name starts right behind it.
    EXPECT_EQ(built->image.Read(sector)[40 + 38], 8);
    EXPECT_EQ(std::memcmp(built->image.Read(sector) + 40 + 39, "_t_abcd", 7), 0);

    FileSysImage image;
    // A partition type that doesn't exist is refused while the builder is created, with code 163
    // and not the 162 that the option check gives for type 3.
    ExpectThrowsCode([&] { CreateUDFBuilder(*root, image, LayoutParams(0x201, 3)); }, 163);
}

TEST(UdfBuilder, NamedStreamsGetAStreamDirectoryWhenAsked)
{
    for (const bool streams : {true, false}) {
        std::unique_ptr<Directory> root = NewDirectory(kUdfTimes, 0);
        File* file = AddUdfFile(*root, KString(u"host"), 100);
        auto owned = std::make_unique<StreamDirectory>();
        StreamDirectory* directory = owned.get();
        directory->AddChild(KString(u"info"), NewFile(KString(), kUdfTimes, 0, 5000));
        file->SetAttribute(&kStreamDirectoryKey, std::move(owned));
        UDFBuildParams params = LayoutParams(0x201, 0);
        params.udfOptions.WriteFileStreams = streams;
        auto built = Build(*root, params);
        if (!streams) {
            // A layout without streams takes the stream directory off the file, so the tree itself
            // changes. The pointer kept above must not be used from here on.
            EXPECT_EQ(file->GetAttribute(&kStreamDirectoryKey), nullptr);
            continue;
        }
        const UDFBuildAttribs& own = GetBuildAttribs(*file);
        const UDFBuildAttribs& dir = GetBuildAttribs(*directory);
        // The stream directory has no id of its own but shares that of its host.
        EXPECT_EQ(dir.uniqueId, own.uniqueId);
        const auto entry = ReadRecord<ExtendedFileEntryRecord>(built->image, 257 + own.icbAddress.block);
        // The object size counts the file and its streams, 100 + 5000, while each entry's
        // information length covers its own data only.
        EXPECT_EQ(FieldValue(entry.objectSize), 5100u);
        // The host counts two links when it has a stream directory; the directory itself counts
        // none.
        EXPECT_EQ(FieldValue(entry.fileLinkCount), 2);
        EXPECT_EQ(FieldValue(entry.streamDirectoryICB.extentLocation.logicalBlockNumber), dir.icbAddress.block);
        const auto dirEntry = ReadRecord<ExtendedFileEntryRecord>(built->image, 257 + dir.icbAddress.block);
        EXPECT_EQ(dirEntry.icbTag.fileType, kFileTypeStreamDirectory);
        EXPECT_EQ(FieldValue(dirEntry.fileLinkCount), 0);
        EXPECT_EQ(FieldValue(dirEntry.lengthOfExtendedAttributes), 0u);
        const auto parent = ReadRecord<FileIdentifierDescriptor>(built->image, 257 + dir.extents.extents[0].lba);
        // Unlike in an ordinary folder, the parent entry lacks the directory bit, because it leads
        // back to the host, which is a file.
        EXPECT_EQ(parent.fileCharacteristics, kFidParent);
        EXPECT_EQ(FieldValue(parent.icb.extentLocation.logicalBlockNumber), own.icbAddress.block);
        File* stream = (*directory->begin())->AsFile();
        const UDFBuildAttribs& streamAttributes = GetBuildAttribs(*stream);
        const auto streamEntry =
            ReadRecord<ExtendedFileEntryRecord>(built->image, 257 + streamAttributes.icbAddress.block);
        EXPECT_EQ(streamEntry.icbTag.flags & kICBStream, kICBStream);
        EXPECT_EQ(FieldValue(streamEntry.informationLength), 5000u);
        EXPECT_NE(stream->GetStartAddress(), 0u);
    }
}

namespace {

// Folders of files with long names (identifiers over several sectors),
// a folder between them and a file with a named stream.
std::unique_ptr<Directory> ManyEntriesTree()
{
    std::unique_ptr<Directory> root = NewDirectory(kUdfTimes, 0);
    // A name of 91 or 92 characters makes a descriptor of at least 132 bytes. Forty of them need
    // over 5000 bytes, so each folder spans several sectors and some descriptors cross from one
    // into the next. File 0 is empty and thus has no extent.
    for (int folder = 0; folder < 3; ++folder) {
        Directory* directory = AddUdfDir(*root, KString(("folder " + std::to_string(folder)).c_str()));
        for (int file = 0; file < 40; ++file)
            AddUdfFile(*directory, KString((std::to_string(file) + std::string(90, 'n')).c_str()),
                       std::uint64_t(file) * 700);
        AddUdfFile(*AddUdfDir(*directory, KString(u"inner")), KString(u"leaf"), 1);
    }
    File* host = AddUdfFile(*root, KString(u"host"), 100);
    auto streams = std::make_unique<StreamDirectory>();
    streams->AddChild(KString(u"info"), NewFile(KString(), kUdfTimes, 0, 5000));
    host->SetAttribute(&kStreamDirectoryKey, std::move(streams));
    return root;
}

// The result is indexed by address and not by reading order, so two readings can be compared
// directly. Each block is copied as soon as it is read. Absent sectors stay empty, and the
// addresses must be below count.
std::vector<std::vector<std::uint8_t>> SectorsInOrder(const IImage& image, const std::vector<std::uint32_t>& order,
                                                      std::uint32_t count)
{
    std::vector<std::vector<std::uint8_t>> sectors(count);
    for (const std::uint32_t lba : order)
        if (const std::uint8_t* block = image.Read(lba))
            sectors[lba].assign(block, block + 2048);
    return sectors;
}

} // namespace

// File entries and identifiers are made when read: whatever the order of
// the reads, each sector comes out as a reading from the start gives it.
TEST(UdfBuilder, EntriesReadInAnyOrderAreTheSame)
{
    const struct {
        std::uint16_t revision;
        std::int32_t partition;
    } cases[] = {{0x102, 0}, {0x150, 1}, {0x201, 2}, {0x201, 0}};
    for (const auto& c : cases) {
        // The trace number is decimal: 0x150 with partition 1 is 336 * 10 + 1 = 3361.
        SCOPED_TRACE(c.revision * 10 + c.partition);
        std::unique_ptr<Directory> root = ManyEntriesTree();
        UDFBuildParams params = LayoutParams(c.revision, c.partition);
        // Streams are switched on only from 0x200, since the option rules refuse them for earlier
        // revisions.
        params.udfOptions.WriteFileStreams = c.revision >= 0x200;
        auto built = Build(*root, params);
        // Only the tail area: file data has no sector in the map.
        std::vector<std::uint32_t> forward;
        for (std::uint32_t lba = 0; lba < built->sectors; ++lba)
            if (built->image.Contains(lba))
                forward.push_back(lba);
        const auto first = SectorsInOrder(built->image, forward, built->sectors);
        std::vector<std::uint32_t> backward(forward.rbegin(), forward.rend());
        std::vector<std::uint32_t> shuffled = forward;
        // A fixed seed gives the same order on each run with the same library, so a failure can be
        // repeated.
        std::mt19937 random(7);
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        // Comparing inside EXPECT_TRUE keeps a failure from printing the contents of the sectors.
        EXPECT_TRUE(first == SectorsInOrder(built->image, backward, built->sectors));
        EXPECT_TRUE(first == SectorsInOrder(built->image, shuffled, built->sectors));
        // Every entry is where its build attributes say (a physical
        // partition from sector 257 on).
        if (c.partition != 0)
            continue;
        // Goes through the children of the root's folders; the host file at the top is skipped
        // because it isn't a directory. An entry written to the wrong sector would carry a tag
        // location other than the block in its attributes.
        for (FSObject* folder : *root)
            if (Directory* directory = folder->AsDirectory())
                for (FSObject* child : *directory) {
                    const UDFBuildAttribs& attributes = GetBuildAttribs(*child);
                    const auto tag = ReadRecord<DescriptorTag>(built->image, 257 + attributes.icbAddress.block);
                    EXPECT_EQ(FieldValue(tag.tagLocation), attributes.icbAddress.block);
                }
    }
}
