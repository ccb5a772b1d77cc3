// UDF sessions for BD-R in pseudo-overwrite: a new disc, then an update
// that keeps what is recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesys/FileSysImage2.h"
#include "engine/filesys/udf/ExtentCursor.h"
#include "engine/filesys/udf/UDFBuildAttribs.h"
#include "engine/filesys/udf/UDFBuilder2.h"
#include "engine/filesys/udf/UdfRecords.h"
#include "engine/projects/readers/IReader.h"

using namespace FileSys;
using namespace FileSys::UDFLib;

namespace {

const FileTimes kFileTimes(1700000000, 1700000000, 1700000000);
constexpr std::uint32_t kDiscSectors = 20000;

// The map of a disc of known size.
class DiscMap : public FileSysImage2 {
public:
    DiscMap() : FileSysImage2(32) {}
    std::int64_t GetSize() const override { return kDiscSectors; }
};

// Represents file contents by length alone. Its reader is null, so the tests can check placement
// and descriptors but no file data.
class RangeItem : public Projects::IBurnItem {
public:
    explicit RangeItem(std::int64_t length) : m_length(length) {}
    std::unique_ptr<Projects::IReader> CreateReader(std::int32_t) override { return nullptr; }
    // Rounds up to whole 2048-byte sectors: 3000 bytes give 5047 / 2048 = 2, 10 bytes give 1 and
    // an empty file 0.
    std::int32_t GetSectorCount() override { return static_cast<std::int32_t>((m_length + 2047) / 2048); }
    std::unique_ptr<Projects::IBurnItem> Clone() const override { return std::make_unique<RangeItem>(m_length); }
    KString GetName() override { return KString(); }

private:
    std::int64_t m_length;
};

// A sector the image does not hold yields null rather than zeros, so callers can tell an unwritten
// sector from a blank one.
const std::uint8_t* SectorAt(const FileSysImage2& image, std::uint32_t lba)
{
    return image.Contains(lba) ? image.Read(lba) : nullptr;
}

// The tag identifier is the first two bytes, low byte first: 0x0A 0x01 read as 0x010A, or 266. A
// sector absent from the image gives 0xFFFF, which the update test uses to show that a place was
// left alone.
std::uint16_t TagIdAt(const FileSysImage2& image, std::uint32_t lba)
{
    const std::uint8_t* block = SectorAt(image, lba);
    return block ? static_cast<std::uint16_t>(block[0] | (block[1] << 8)) : 0xFFFF;
}

File* AddSizedFile(Directory& parent, const KString& name, std::uint64_t size)
{
    return AdoptChild(parent, name, NewFile(KString(), kFileTimes, 0, size));
}

// Serves both kinds of build: a null previous makes a new disc, a filled one an update. The
// readRecorded callback stays unset here, so an update that must copy recorded metadata has to add
// it.
UDFBuild2Params SecondSessionParams(const UDFSessionInfo* previous, UDFSessionInfo* next)
{
    UDFBuild2Params params;
    params.volumeLabel = KString(u"BLURAY");
    params.previous = previous;
    params.next = next;
    params.createFileItem = [](File*, std::int64_t, std::int64_t length) -> std::unique_ptr<Projects::IBurnItem> {
        return std::make_unique<RangeItem>(length);
    };
    return params;
}

// What the session reader would attach after reading the disc back: every
// object recorded where this build put it.
void MarkRecorded(Directory& directory, UDFBuilder2& builder)
{
    // Copies one object's placement from the build attributes into the allocation attributes,
    // turning partition-relative blocks into disc sectors. The builder must still exist, as its
    // partitions do the conversion.
    auto mark = [&builder](FSObject& object, bool directoryData) {
        const UDFBuildAttribs& built = GetBuildAttribs(object);
        AllocAttributes& allocation = GetAllocAttributes(object);
        const std::uint64_t uniqueId = built.uniqueId;
        allocation.MarkRecorded();
        allocation.uniqueId = uniqueId;
        IPartition& entries = builder.GetMetadataPartition();
        allocation.icbAddress = entries.ToSector(built.icbAddress);
        // Folder contents lie in the metadata partition and file contents in the main one; the
        // same block number can mean a different sector in each, so the choice must match the
        // object.
        IPartition& data = directoryData ? entries : static_cast<IPartition&>(builder.GetMainPartition());
        allocation.extents = AllocationDescriptors();
        for (const Extent& extent : built.extents.extents)
            allocation.extents.Append(extent.length, data.ToSector({extent.lba, built.extents.partition}));
    };
    mark(directory, true);
    for (FSObject* child : directory) {
        if (Directory* sub = child->AsDirectory())
            MarkRecorded(*sub, builder);
        else
            mark(*child, false);
    }
}

} // namespace

TEST(UdfPseudoOverwrite, NewDiscThenAnUpdateThatKeepsWhatIsRecorded)
{
    std::unique_ptr<Directory> root = NewDirectory(kFileTimes, 0);
    File* a = AddSizedFile(*root, KString(u"a"), 3000);
    Directory* d = AdoptChild(*root, KString(u"d"), NewDirectory(kFileTimes, 0));
    AddSizedFile(*d, KString(u"b"), 10);

    UDFSessionInfo first;
    DiscMap disc;
    auto builder = CreateUDFBuilder2(*root, disc, nullptr, SecondSessionParams(nullptr, &first));
    EXPECT_TRUE(builder->WritesFileSet() && builder->WritesSequences() && builder->WritesAnchors());
    builder->Build();
    const auto items = std::count_if(disc.GetParts().begin(), disc.GetParts().end(), [](const auto& part) {
        return dynamic_cast<const FileSysImage2::ItemPart*>(part.get()) != nullptr;
    });
    EXPECT_EQ(items, 2); // one extent each for a and b
    EXPECT_GT(disc.GetParts().size(), static_cast<std::size_t>(items));
    EXPECT_EQ(TagIdAt(disc, 32), kTagPrimaryVolume);
    EXPECT_EQ(TagIdAt(disc, kDiscSectors - 32), kTagPrimaryVolume);
    EXPECT_EQ(first.reserveSequence.location, kDiscSectors - 32);
    EXPECT_EQ(TagIdAt(disc, 64), kTagLogicalVolumeIntegrity);
    EXPECT_EQ(TagIdAt(disc, 256), kTagAnchor);
    EXPECT_EQ(TagIdAt(disc, kDiscSectors - 1), kTagAnchor);
    EXPECT_EQ(first.fsdLength, 2048u);
    MetaPartition& metadata = builder->GetMetadataPartition();
    // Block 0 of partition 1, the metadata partition, holds the file set descriptor; ToSector
    // finds its place on the disc.
    EXPECT_EQ(TagIdAt(disc, metadata.ToSector({0, 1})), kTagFileSet);
    ASSERT_TRUE(first.metadataFile && first.metadataMirror);
    const std::uint32_t metadataBlocks = metadata.FileBlocks();
    // Taken by value: the same objects are built again below, and their new attributes are
    // compared with these.
    const UDFBuildAttribs aBuilt = GetBuildAttribs(*a);
    const UDFBuildAttribs dBuilt = GetBuildAttribs(*d);
    const UDFBuildAttribs rootBuilt = GetBuildAttribs(*root);
    EXPECT_EQ(aBuilt.icbAddress.partition, 1);

    // Read back; d gains a file that still fits its block, the root gains
    // enough names to outgrow its block.
    MarkRecorded(*root, *builder);
    // These sectors must be worked out before the builder is released, because the partitions are
    // reached through it and metadata is a reference obtained from it.
    const std::uint32_t nextFree = builder->GetMainPartition().GetStart() + builder->GetMainPartition().GetUsedLength();
    const std::uint32_t aEntrySector = metadata.ToSector(aBuilt.icbAddress);
    const std::uint32_t fileSetSector = metadata.ToSector({0, 1});
    builder.reset();
    File* c = AddSizedFile(*d, KString(u"c"), 10);
    // The names have 46 characters and a file identifier 38 fixed bytes, so forty take at least 40
    // * 84 = 3360 bytes and cannot fit one 2048-byte block.
    for (int i = 0; i < 40; ++i)
        AddSizedFile(*root, KString::Formatted("a long file name that fills the root folder %02d", i), 1);
    // Only the two folders whose listings changed are flagged; a and b stay unflagged, so their
    // recorded entries and data remain valid.
    for (AllocAttributes* changed : {&GetAllocAttributes(*d), &GetAllocAttributes(*root)}) {
        changed->writeEntry = true;
        changed->writeData = true;
    }

    UDFSessionInfo second;
    DiscMap update;
    UDFBuild2Params params = SecondSessionParams(&first, &second);
    // Plays the disc drive for the update: it serves sectors from the first image and fills gaps
    // with zeros. It goes sector by sector because a requested range may be only partly present.
    params.readRecorded = [&disc](std::uint32_t sector, std::uint32_t count, std::uint8_t* out) {
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* recorded = SectorAt(disc, sector + i);
            if (recorded)
                std::memcpy(out + i * 2048, recorded, 2048);
            else
                std::memset(out + i * 2048, 0, 2048);
        }
        return true;
    };
    // Allocation begins at the first sector past the used part of the main partition, so new
    // blocks do not land on recorded ones.
    auto updater = CreateUDFBuilder2(*root, update, std::make_unique<StdImageAllocator>(nextFree), params);
    EXPECT_FALSE(updater->WritesFileSet() || updater->WritesSequences() || updater->WritesAnchors());
    updater->Build();
    EXPECT_EQ(TagIdAt(update, 32), 0xFFFF);
    EXPECT_EQ(TagIdAt(update, 256), 0xFFFF);
    EXPECT_EQ(TagIdAt(update, kDiscSectors - 1), 0xFFFF);
    EXPECT_EQ(TagIdAt(update, 64), kTagLogicalVolumeIntegrity);
    // One unit more at once, another for the many new entries; the file
    // moves to new blocks in one piece and the mirror with it.
    MetaPartition& grown = updater->GetMetadataPartition();
    EXPECT_EQ(grown.FileBlocks(), metadataBlocks + 64);
    EXPECT_EQ(grown.FileExtents().extents.size(), 1u);
    EXPECT_EQ(grown.MirrorExtents().extents.size(), 1u);
    EXPECT_EQ(grown.MirrorExtents().TotalLength(), grown.FileExtents().TotalLength());
    EXPECT_GE(grown.FileExtents().extents[0].lba, nextFree);
    EXPECT_EQ(second.fsdLength, 2048u);

    // The unchanged file keeps its entry and data: the entry is copied
    // byte for byte from the disc to the moved metadata file, as is the
    // file set descriptor.
    const UDFBuildAttribs& aNow = GetBuildAttribs(*a);
    // The address counts blocks inside the metadata partition, so it stays the same although the
    // metadata file behind it moves to other sectors.
    EXPECT_EQ(aNow.icbAddress, aBuilt.icbAddress);
    EXPECT_EQ(aNow.extents.extents, aBuilt.extents.extents);
    // Pairs an address in the metadata partition with the sector it had on the first disc; after
    // the move only the sector differs.
    const std::pair<PartitionAddress, std::uint32_t> kept[] = {{aNow.icbAddress, aEntrySector},
                                                               {PartitionAddress{0, 1}, fileSetSector}};
    for (const auto& [address, recordedAt] : kept) {
        const std::uint8_t* recorded = SectorAt(disc, recordedAt);
        ASSERT_TRUE(recorded);
        const std::vector<std::uint8_t> was(recorded, recorded + 2048);
        const std::uint8_t* copied = SectorAt(update, grown.ToSector(address));
        ASSERT_TRUE(copied);
        EXPECT_EQ(std::vector<std::uint8_t>(copied, copied + 2048), was);
    }
    // d keeps its block, cut to the new size; the root moves.
    const UDFBuildAttribs& dNow = GetBuildAttribs(*d);
    EXPECT_EQ(dNow.extents.extents[0].lba, dBuilt.extents.extents[0].lba);
    // The parent entry takes 38 bytes padded to 40, and b and c take 44 each, 128 bytes in all.
    EXPECT_EQ(dNow.extents.TotalLength(), 40u + 44 + 44);
    EXPECT_NE(GetBuildAttribs(*root).extents.extents[0].lba, rootBuilt.extents.extents[0].lba);
    EXPECT_GT(GetBuildAttribs(*root).extents.TotalLength(), 2048u);
    // New entries follow the old metadata.
    EXPECT_GE(GetBuildAttribs(*c).icbAddress.block, metadataBlocks);
    EXPECT_EQ(TagIdAt(update, updater->GetMetadataPartition().ToSector(GetBuildAttribs(*c).icbAddress)),
              kTagExtendedFileEntry);
    EXPECT_EQ(TagIdAt(update, updater->GetMetadataPartition().ToSector(dNow.icbAddress)), kTagExtendedFileEntry);
}

TEST(UdfPseudoOverwrite, AnUpdateWhoseRecordedMetadataCannotBeReadFails)
{
    std::unique_ptr<Directory> root = NewDirectory(kFileTimes, 0);
    AddSizedFile(*root, KString(u"a"), 10);
    UDFSessionInfo first;
    DiscMap disc;
    auto builder = CreateUDFBuilder2(*root, disc, nullptr, SecondSessionParams(nullptr, &first));
    builder->Build();
    MarkRecorded(*root, *builder);
    builder.reset();
    UDFSessionInfo second;
    DiscMap update;
    // Runs the update once without a readRecorded callback and once with one that reports failure;
    // both must end in a KException with code 4.
    for (bool withReader : {false, true}) {
        SCOPED_TRACE(withReader);
        UDFBuild2Params params = SecondSessionParams(&first, &second);
        if (withReader)
            params.readRecorded = [](std::uint32_t, std::uint32_t, std::uint8_t*) { return false; };
        auto updater = CreateUDFBuilder2(*root, update, std::make_unique<StdImageAllocator>(1000), params);
        try {
            updater->Build();
            FAIL();
        } catch (const KException& e) {
            EXPECT_EQ(e.code, 4);
        }
        // The image is shared by both rounds, so whatever the failed build left in it is removed
        // first.
        update.Clear();
    }
}

TEST(UdfPseudoOverwrite, AnUpdateWithoutRecordedMetadataFails)
{
    std::unique_ptr<Directory> root = NewDirectory(kFileTimes, 0);
    UDFSessionInfo previous;
    UDFSessionInfo next;
    DiscMap disc;
    try {
        // The previous session is default-constructed and names no metadata file, so creation
        // itself must throw; Build is not reached.
        CreateUDFBuilder2(*root, disc, nullptr, SecondSessionParams(&previous, &next));
        FAIL();
    } catch (const KException& e) {
        EXPECT_EQ(e.code, 4);
    }
}
