// Partition maps on read over hand-made volumes: block resolution in
// physical, sparable, virtual and metadata partitions, the mirror taking
// over, and maps or tables a volume must be refused for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "discformat/ByteFields.h"
#include "engine/filesys/read/UDFParser.h"
#include "engine/filesys/udf/UdfRecords.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "tests/testkit/MemoryDiscDevice.h"

using namespace FileSys;
using namespace FileSys::UDFLib;

namespace {

// Tests TUDFParser on volumes assembled sector by sector in memory, without the builder. UdfVolume
// collects sectors and partition maps; a test adds file entries, tables and markers, then calls
// Device(), which writes the logical volume descriptor from the collected maps and hands the
// sectors to a MemoryDiscDevice. The parser reads that device, and the tests check the sectors it
// resolves to, the copy it reads from or its refusal. The order in which maps are added fixes
// their reference numbers, and they must all be added before Device(). Further tests build
// descriptors that point back at themselves and directories with many links to one file.
constexpr std::uint32_t kDiscBlocks = 6000;
constexpr std::uint32_t kPartitionStart = 300;
constexpr std::uint32_t kPartitionLength = kDiscBlocks - kPartitionStart;

// A volume: anchor at 256, descriptors from 32 (PVD, PD, LVD, TD), the file
// set at partition block 0. Maps and the blocks behind them are added by
// the test; Device() hands the sectors out.
class UdfVolume {
public:
    // Writes what the volumes share. Tags get only their identifier, while checksum and CRC stay
    // zero. Sector 34 is left for Device(), as the logical volume descriptor depends on the maps.
    UdfVolume()
    {
        auto& anchor = Block<AnchorVolumeDescriptorPointer>(256);
        anchor.tag.tagIdentifier = kTagAnchor;
        // 16 sectors from 32, so the sequence covers 32 to 47; main and reserve name the same
        // extent.
        anchor.mainVolumeDescriptorSequence = {16 * 2048, 32};
        anchor.reserveVolumeDescriptorSequence = {16 * 2048, 32};
        Block<PrimaryVolumeDescriptor>(32).tag.tagIdentifier = kTagPrimaryVolume;
        auto& pd = Block<PartitionDescriptor>(33);
        pd.tag.tagIdentifier = kTagPartition;
        pd.partitionNumber = 0;
        // Partition block n lies at disc sector 300 + n, and the partition runs to the end of the
        // disc, 5700 blocks.
        pd.partitionStartingLocation = kPartitionStart;
        pd.partitionLength = kPartitionLength;
        Block<TerminatingDescriptor>(35).tag.tagIdentifier = kTagTerminating;
        auto& fsd = Block<FileSetDescriptor>(kPartitionStart);
        fsd.tag.tagIdentifier = kTagFileSet;
    }

    // A type 1 map of 6 bytes: type, length, volume sequence number 1 and partition number 0, the
    // last two as little-endian pairs.
    void AddPhysicalMap() { m_maps.push_back({1, 6, 1, 0, 0, 0}); }

    // Lays out a 64-byte type 2 map. The caller's fields start at byte 40, so at most 24 bytes
    // fit; more would be written past the end.
    void AddType2Map(const char* identifier, const std::vector<std::uint8_t>& fields)
    {
        std::vector<std::uint8_t> map(64, 0);
        map[0] = 2;
        map[1] = 64;
        // Byte 4 holds the flags of the entity identifier, so its text starts at byte 5, with room
        // for 23 characters.
        std::memcpy(map.data() + 5, identifier, std::strlen(identifier));
        map[36] = 1;
        std::copy(fields.begin(), fields.end(), map.begin() + 40);
        m_maps.push_back(map);
    }

    void AddSparableMap(std::uint16_t packetLength, std::uint32_t tableLocation,
                        const std::vector<SparingMapEntry>& entries)
    {
        std::vector<std::uint8_t> fields(24, 0);
        // Packet length, number of tables, table size and first table location, at map bytes 40,
        // 42, 44 and 48.
        fields[0] = std::uint8_t(packetLength);
        fields[1] = std::uint8_t(packetLength >> 8);
        fields[2] = 1;
        fields[4] = 0;
        fields[5] = 8; // 2048-byte table
        // Copied in host byte order, so this counts on a little-endian machine.
        std::memcpy(fields.data() + 8, &tableLocation, 4);
        AddType2Map(kSparablePartitionIdentifier, fields);
        auto& table = Block<SparingTableHeader>(tableLocation);
        table.tag.tagIdentifier = kTagSparingTable;
        std::memcpy(table.sparingIdentifier.identifier, kSparingTableIdentifier, std::strlen(kSparingTableIdentifier));
        table.reallocationTableLength = std::uint16_t(entries.size());
        // Each entry is 8 bytes, a partition block followed by the disc sector that replaces its
        // packet. Header and entries together must fit into the one sector.
        std::memcpy(Sector(tableLocation) + sizeof(SparingTableHeader), entries.data(), entries.size() * 8);
    }

    // A file entry at the partition block with one short_ad extent.
    void AddFileEntry(std::uint32_t block, std::uint8_t fileType, std::uint64_t size, std::uint32_t extentBlock,
                      const std::vector<std::uint8_t>& embedded = {})
    {
        std::uint8_t* s = Sector(kPartitionStart + block);
        auto& fe = *reinterpret_cast<UDFLib::FileEntryRecord*>(s);
        fe.tag.tagIdentifier = kTagFileEntry;
        fe.icbTag.strategyType = 4;
        fe.icbTag.fileType = fileType;
        fe.informationLength = size;
        // Embedded content takes the place of the allocation descriptors, directly behind the
        // record, and extentBlock is then not used.
        if (!embedded.empty()) {
            fe.icbTag.flags = kICBEmbedded;
            fe.lengthOfAllocationDescriptors = std::uint32_t(embedded.size());
            std::memcpy(s + sizeof(UDFLib::FileEntryRecord), embedded.data(), embedded.size());
            return;
        }
        // One descriptor of 8 bytes. Tests that need a chained extent overwrite it at the same
        // offset afterwards, so this call has to come first. The upper two bits of its length hold
        // the extent type, so size must stay below 1 GiB for a plain recorded extent.
        fe.lengthOfAllocationDescriptors = 8;
        const ShortAd ad{std::uint32_t(size), extentBlock};
        std::memcpy(s + sizeof(UDFLib::FileEntryRecord), &ad, sizeof ad);
    }

    // Call this last: a map added later is missing from the descriptor, and integritySequence is
    // copied here.
    MemoryDiscDevice Device()
    {
        auto& lvd = Block<LogicalVolumeDescriptor>(34);
        lvd.tag.tagIdentifier = kTagLogicalVolume;
        lvd.logicalBlockSize = 2048;
        // Points to the file set, one block long at block 0 of partition reference 0, the first
        // map added.
        lvd.logicalVolumeContentsUse = {2048, {0, 0}, {}};
        lvd.numberOfPartitionMaps = std::uint32_t(m_maps.size());
        lvd.integritySequenceExtent = integritySequence;
        std::uint32_t at = sizeof(LogicalVolumeDescriptor);
        // Maps follow the fixed part of the descriptor without gaps; a physical and a type 2 map
        // give a table of 6 + 64 = 70 bytes.
        for (const auto& map : m_maps) {
            std::memcpy(Sector(34) + at, map.data(), map.size());
            at += std::uint32_t(map.size());
        }
        lvd.mapTableLength = at - sizeof(LogicalVolumeDescriptor);
        return MemoryDiscDevice(m_sectors, kDiscBlocks);
    }

    // Creates a zeroed sector on first use and returns the existing one afterwards. The pointer
    // stays valid while other sectors are added, since map nodes do not move and a vector already
    // at 2048 bytes is not reallocated.
    std::uint8_t* Sector(std::uint32_t lba)
    {
        auto& bytes = m_sectors[lba];
        bytes.resize(2048, 0);
        return bytes.data();
    }

    // Lays T over the sector without clearing it, so T must have the on-disc layout and fit into
    // 2048 bytes.
    template <class T>
    T& Block(std::uint32_t lba)
    {
        return *reinterpret_cast<T*>(Sector(lba));
    }

    // Zero length means there is no integrity sequence; a test that wants one sets this before
    // Device().
    ExtentAd integritySequence{0, 0};

private:
    std::map<std::uint32_t, std::vector<std::uint8_t>> m_sectors;
    // The index of a map is the partition reference number passed to Resolve.
    std::vector<std::vector<std::uint8_t>> m_maps;
};

struct Resolved {
    // The disc sector of the block, and how many blocks from there on lie in one run.
    std::uint32_t lba = 0, count = 0;
};

Resolved ResolveIn(TUDFParser& parser, std::uint16_t reference, std::uint32_t block)
{
    Resolved r;
    // A failure is recorded but does not stop the test; the caller's own checks then see whatever
    // the fields hold.
    EXPECT_TRUE(parser.Resolve(reference, block, r.lba, r.count)) << reference << ":" << block;
    return r;
}

std::vector<std::uint8_t> Le32s(std::initializer_list<std::uint32_t> values)
{
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::uint8_t* at = bytes.data();
    for (std::uint32_t v : values) {
        // Little-endian on any host: {20, 21} becomes 14 00 00 00 15 00 00 00.
        Bytes::PutLE32(at, v);
        at += 4;
    }
    return bytes;
}

} // namespace

TEST(UdfPartitionMaps, PhysicalAndSparableBlocksUseThePacketLengthOfTheMap)
{
    UdfVolume volume;
    // Packets at partition blocks 32 and 96 are replaced by disc sectors 5000 and 5100. Sector 40
    // lies inside the descriptor sequence extent but behind its terminating descriptor.
    volume.AddSparableMap(32, 40, {{32, 5000}, {96, 5100}});
    MemoryDiscDevice device = volume.Device();
    TUDFParser parser(device, 1);
    ASSERT_TRUE(parser.ReadVolumeOnly());
    struct Case {
        std::uint32_t block, lba, count;
    } cases[] = {
        {0, kPartitionStart, 32},                                        // runs up to the first spared packet
        {31, kPartitionStart + 31, 1},  {32, 5000, 32},  {50, 5018, 14}, // inside the spared packet of 32 blocks
        {64, kPartitionStart + 64, 32}, {100, 5104, 28}, {200, kPartitionStart + 200, kPartitionLength - 200},
    };
    for (const Case& c : cases) {
        const Resolved r = ResolveIn(parser, 0, c.block);
        EXPECT_EQ(r.lba, c.lba) << c.block;
        EXPECT_EQ(r.count, c.count) << c.block;
    }
    std::uint32_t lba, count;
    // The first block past the partition, then a reference number with no map, as this volume has
    // only reference 0.
    EXPECT_FALSE(parser.Resolve(0, kPartitionLength, lba, count));
    EXPECT_FALSE(parser.Resolve(3, 0, lba, count));
}

TEST(UdfPartitionMaps, VirtualBlocksGoThroughTheTableOneAtATime)
{
    // The VAT (2.00 form) is the file entry in the last recorded block.
    for (std::uint16_t implementationUse : {0, 6}) {
        UdfVolume volume;
        volume.AddPhysicalMap();
        volume.AddType2Map(kVirtualPartitionIdentifier, {});
        // Partition block 5699, which is disc sector 5999, the last one.
        const std::uint32_t vatBlock = kDiscBlocks - 1 - kPartitionStart;
        std::vector<std::uint8_t> vat(152 + implementationUse, 0);
        // The header gives its own length, 152, and the length of the implementation use behind
        // it, both little-endian. The table starts after the two.
        vat[0] = 152;
        vat[2] = std::uint8_t(implementationUse);
        // Position in the list is the virtual block: 0 to 6 map to themselves, 7 to block 300 and
        // 8 is unused.
        for (std::uint32_t entry : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 300u, 0xFFFFFFFFu}) {
            const auto bytes = Le32s({entry});
            vat.insert(vat.end(), bytes.begin(), bytes.end());
        }
        std::memcpy(volume.Sector(kPartitionStart + 10), vat.data(), vat.size());
        volume.AddFileEntry(vatBlock, kFileTypeVAT20, vat.size(), 10);
        MemoryDiscDevice device = volume.Device();
        TUDFParser parser(device, 1);
        // With 6 bytes the table would start at 158 and its 32-bit entries would be out of step,
        // so the volume must be refused.
        if (implementationUse % 4 != 0) {
            EXPECT_FALSE(parser.ReadVolumeOnly()); // an implementation-use length not a multiple of 4
            continue;
        }
        ASSERT_TRUE(parser.ReadVolumeOnly());
        const Resolved r = ResolveIn(parser, 1, 7);
        // The table gives a partition block, so the start is added: 300 + 300 = 600. The count is
        // one because neighbouring virtual blocks need not be neighbours on the disc.
        EXPECT_EQ(r.lba, kPartitionStart + 300);
        EXPECT_EQ(r.count, 1u);
        std::uint32_t lba, count;
        EXPECT_FALSE(parser.Resolve(1, 8, lba, count)); // an unused entry
        EXPECT_FALSE(parser.Resolve(1, 9, lba, count)); // past the table
    }
}

TEST(UdfPartitionMaps, MetadataReadsMoveToTheMirror)
{
    // Metadata file at block 20 (data at 100..103), mirror at 21 (data at
    // 200..203). Metadata block 1 holds a marker in both copies.
    auto build = [](bool mainEntryReadable) {
        UdfVolume volume;
        volume.AddPhysicalMap();
        // The fields are the blocks of the metadata file, its mirror and its bitmap; 0xFFFFFFFF
        // says there is no bitmap.
        volume.AddType2Map(kMetadataPartitionIdentifier, Le32s({20, 21, 0xFFFFFFFF}));
        if (mainEntryReadable)
            volume.AddFileEntry(20, kFileTypeMetadata, 4 * 2048, 100);
        volume.AddFileEntry(21, kFileTypeMetadataMirror, 4 * 2048, 200);
        // Block 1 of the metadata partition is the second block of each copy, so disc sectors 401
        // and 501. Different texts show which copy was read.
        std::memcpy(volume.Sector(kPartitionStart + 101), "main", 4);
        std::memcpy(volume.Sector(kPartitionStart + 201), "mirror", 6);
        // The file set of the metadata partition sits in its block 0.
        volume.Block<FileSetDescriptor>(kPartitionStart + 100).tag.tagIdentifier = kTagFileSet;
        volume.Block<FileSetDescriptor>(kPartitionStart + 200).tag.tagIdentifier = kTagFileSet;
        return volume;
    };
    // The rows cover both ways of losing the main copy: its file entry is absent, or the entry is
    // fine but its data cannot be read.
    struct Case {
        bool entry, data;
        const char* marker;
    } cases[] = {{true, true, "main"}, {false, true, "mirror"}, {true, false, "mirror"}};
    for (const Case& c : cases) {
        UdfVolume volume = build(c.entry);
        MemoryDiscDevice device = volume.Device();
        if (!c.data)
            device.unreadable = {kPartitionStart + 100, kPartitionStart + 101};
        TUDFParser parser(device, 1);
        ASSERT_TRUE(parser.ReadVolumeOnly()) << c.marker;
        std::vector<std::uint8_t> block(2048);
        // Partition reference, block and count are all 1 here, and the return value is the number
        // of blocks read.
        ASSERT_EQ(parser.ReadBlocks(block.data(), 1, 1, 1), 1u) << c.marker;
        // Reading up to the first zero byte gives just the marker, because the rest of the sector
        // is zero.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data())), c.marker);
        // Later reads stay where the last one succeeded.
        ASSERT_EQ(parser.ReadBlocks(block.data(), 1, 1, 1), 1u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data())), c.marker);
    }
}

// A virtual partition beside a sparable or a metadata one, and an unknown type 2 identifier, must
// each make ReadVolumeOnly return false; an exception would fail the test as well.
TEST(UdfPartitionMaps, MapsThatCannotBeResolvedAreRefused)
{
    struct Case {
        const char* first;
        const char* second;
        bool accepted;
    } cases[] = {{kSparablePartitionIdentifier, kVirtualPartitionIdentifier, false},
                 {kMetadataPartitionIdentifier, kVirtualPartitionIdentifier, false},
                 {"*UDF Unknown Partition", nullptr, false}};
    for (const Case& c : cases) {
        UdfVolume volume;
        volume.AddType2Map(c.first, Le32s({40, 40, 40}));
        if (c.second)
            volume.AddType2Map(c.second, {});
        MemoryDiscDevice device = volume.Device();
        TUDFParser parser(device, 1);
        EXPECT_EQ(parser.ReadVolumeOnly(), c.accepted) << c.first;
    }
}

TEST(UdfVolumeChains, LoopingSequencesAndExtentChainsEnd)
{
    UdfVolume volume;
    volume.AddPhysicalMap();
    // The file set names a root directory at block 1 whose entry lists
    // a file at block 2; that file's extents continue in an allocation
    // extent descriptor that points at itself.
    auto& fsd = volume.Block<FileSetDescriptor>(kPartitionStart);
    fsd.rootDirectoryICB = {2048, {1, 0}, {}};
    fsd.nextExtent = {2048, {0, 0}, {}}; // the file set continues in itself
    // A file identifier of 38 fixed bytes and a 2-byte name. The total of 40 is a multiple of 4,
    // so it needs no padding.
    std::vector<std::uint8_t> fid(40, 0);
    fid[0] = 0x01; // FID tag
    fid[1] = 0x01;
    fid[19] = 2; // name of one 8-bit character
    const LongAd icb{2048, {2, 0}, {}};
    std::memcpy(fid.data() + 20, &icb, sizeof icb);
    // The name starts with its compression number, 8 for one byte per character.
    fid[38] = 8;
    fid[39] = 'f';
    volume.AddFileEntry(1, kFileTypeDirectory, fid.size(), 3);
    std::memcpy(volume.Sector(kPartitionStart + 3), fid.data(), fid.size());
    volume.AddFileEntry(2, kFileTypeFile, 4096, 0);
    // The extent type in the upper bits of the length marks this as a pointer to more descriptors
    // at block 4, not as file data.
    const ShortAd next{std::uint32_t(kExtentNextExtent | 2048), 4};
    std::memcpy(volume.Sector(kPartitionStart + 2) + sizeof(UDFLib::FileEntryRecord), &next, sizeof next);
    auto& aed = volume.Block<std::uint8_t[2048]>(kPartitionStart + 4);
    aed[0] = std::uint8_t(kTagAllocationExtent);
    aed[1] = std::uint8_t(kTagAllocationExtent >> 8);
    // Length of the descriptors from byte 24 on: 8 bytes, one short_ad. It is the same pointer
    // again, so the chain leads from block 4 to block 4.
    aed[20] = 8;
    std::memcpy(aed + 24, &next, sizeof next);
    // The integrity sequence continues in itself, and the descriptor
    // sequence's pointer leads back to its start.
    auto& lvid = volume.Block<LogicalVolumeIntegrityDescriptor>(64);
    lvid.tag.tagIdentifier = kTagLogicalVolumeIntegrity;
    lvid.nextIntegrityExtent = {2048, 64};
    // Takes the place of the terminating descriptor in sector 35, so nothing but the parser's own
    // bookkeeping ends the sequence; the old tag is cleared first.
    auto& pointer = volume.Block<std::uint8_t[2048]>(35);
    std::memset(pointer, 0, 2048);
    // Tag 3 is a volume descriptor pointer, with the next extent at byte 20.
    pointer[0] = 3;
    const ExtentAd back{16 * 2048, 32};
    std::memcpy(pointer + 20, &back, sizeof back);
    volume.integritySequence = {2048, 64};
    MemoryDiscDevice device = volume.Device();
    TUDFParser parser(device, 1);
    // A parser that followed any of the loops blindly would not return from here.
    auto root = parser.Open();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->GetSize(), 1u);
    const FSObject* file = *root->begin();
    EXPECT_EQ(file->GetName(), KString(u"f"));
    // The size comes from the information length of the entry, as the chain holds no data extents.
    EXPECT_EQ(file->GetSize(), 4096u);
}

namespace {

// A root directory of `links` identifiers all named "f" and all pointing at
// one file entry whose extents continue through `chained` allocation
// extent descriptors of 252 extents each.
UdfVolume HardLinkedVolume(int links, int chained)
{
    UdfVolume volume;
    volume.AddPhysicalMap();
    volume.Block<FileSetDescriptor>(kPartitionStart).rootDirectoryICB = {2048, {1, 0}, {}};
    std::vector<std::uint8_t> directory;
    // The identifiers differ in nothing: same name, same file entry at block 2.
    for (int i = 0; i < links; ++i) {
        std::vector<std::uint8_t> fid(40, 0);
        fid[0] = 0x01;
        fid[1] = 0x01;
        fid[19] = 2;
        const LongAd icb{2048, {2, 0}, {}};
        std::memcpy(fid.data() + 20, &icb, sizeof icb);
        fid[38] = 8;
        fid[39] = 'f';
        directory.insert(directory.end(), fid.begin(), fid.end());
    }
    volume.AddFileEntry(1, kFileTypeDirectory, directory.size(), 100);
    // Splits the directory over consecutive sectors: 300 links take 12,000 bytes, so 6 sectors,
    // and identifiers may cross a sector boundary.
    for (std::size_t at = 0; at < directory.size(); at += 2048)
        std::memcpy(volume.Sector(kPartitionStart + 100 + std::uint32_t(at / 2048)), directory.data() + at,
                    std::min<std::size_t>(2048, directory.size() - at));
    constexpr std::uint32_t kFirstAed = 2000;
    volume.AddFileEntry(2, kFileTypeFile, std::uint64_t(chained) * 252 * 2048, 0);
    // Replaces the plain extent AddFileEntry wrote, so chained must be at least 1 for the pointer
    // to have a target.
    const ShortAd first{std::uint32_t(kExtentNextExtent | 2048), kFirstAed};
    std::memcpy(volume.Sector(kPartitionStart + 2) + sizeof(UDFLib::FileEntryRecord), &first, sizeof first);
    for (int n = 0; n < chained; ++n) {
        std::uint8_t* aed = volume.Sector(kPartitionStart + kFirstAed + std::uint32_t(n));
        aed[0] = std::uint8_t(kTagAllocationExtent);
        aed[1] = std::uint8_t(kTagAllocationExtent >> 8);
        // 253 descriptors of 8 bytes are 2024, which with the 24 bytes in front fill the sector
        // exactly; 252 describe data and the last links on.
        aed[20] = std::uint8_t(253 * 8);
        aed[21] = std::uint8_t((253 * 8) >> 8);
        for (int e = 0; e < 252; ++e) {
            // All data extents name the same block, so the volume stays small however large the
            // file claims to be.
            const ShortAd extent{2048, 10};
            std::memcpy(aed + 24 + 8 * e, &extent, sizeof extent);
        }
        // The last descriptor of the chain gets length 0, which ends the list.
        const ShortAd next{n + 1 < chained ? std::uint32_t(kExtentNextExtent | 2048) : 0,
                           kFirstAed + std::uint32_t(n) + 1};
        std::memcpy(aed + 24 + 8 * 252, &next, sizeof next);
    }
    return volume;
}

} // namespace

TEST(UdfVolumeChains, HardLinksShareOneReadOfTheirExtentChain)
{
    // 300 links to an entry of 30 descriptors: the chain is read once.
    UdfVolume shared = HardLinkedVolume(300, 30);
    MemoryDiscDevice device = shared.Device();
    TUDFParser parser(device, 1);
    auto root = parser.Open();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->GetSize(), 300u);
    EXPECT_EQ((*root->begin())->GetSize(), 30u * 252 * 2048);
    // Following the chain for each link would take 300 * 30 = 9000 reads. The limit leaves room
    // for one read of the file entry per link, but not for that.
    EXPECT_LT(device.sectorsRead, 700u);

    // 1,000 links to 7,560 extents would keep 7.5 million: a clear error.
    UdfVolume many = HardLinkedVolume(1000, 30);
    MemoryDiscDevice manyDevice = many.Device();
    TUDFParser manyParser(manyDevice, 1);
    // Only a KException is caught, so any other exception type fails the test too, and a normal
    // return reaches ADD_FAILURE.
    try {
        manyParser.Open();
        ADD_FAILURE() << "the session kept every copy";
    } catch (const KException& e) {
        EXPECT_EQ(e.code, ErrInvalidFileFormat);
    }
}
