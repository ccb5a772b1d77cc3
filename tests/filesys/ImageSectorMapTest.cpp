/*
 * Tests the containers that map sector addresses to 2048-byte blocks, and the writer that packs
 * records into them. DiscImage is a single growing run, FileSysImage joins a head and a tail run,
 * and FileSysImage2 keeps separate parts that hold either sectors or a whole burn item. Sectors
 * are written with a mark in byte 0 and read back; a null read means a hole inside the map.
 * Refusals arrive as exceptions with code 4, whose messages the tests compare.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/filesys/DiscImage.h"
#include "engine/filesys/FileSysImage.h"
#include "engine/filesys/FileSysImage2.h"
#include "engine/filesys/SectorWriter.h"
#include "engine/projects/readers/IReader.h"
#include "engine/support/errors/KException.h"

using namespace FileSys;

namespace {

// The mark tells which write a later read returns, and whether a replace took effect.
SectorBlock Marked(std::uint8_t mark)
{
    SectorBlock block = NewSector();
    block[0] = mark;
    return block;
}

// The message of the code-4 exception the call throws; empty when none.
template <class F>
std::string Failure(F&& call)
{
    try {
        call();
    } catch (const KException& e) {
        // A different code fails the test but does not stop it, and the message is still returned.
        // Exceptions of other types pass through to gtest.
        EXPECT_EQ(e.code, 4);
        return e.message.Utf8Str();
    }
    // Callers use an empty text as "did not throw", so checks for some failure, whatever its
    // wording, test that the text is not empty.
    return "";
}

// Stands in for a burn item where only the sector count matters; its reader is null, so it must
// not be given to code that reads data.
class CountedItem : public Projects::IBurnItem {
public:
    explicit CountedItem(std::int32_t count) : count(count) {}
    std::unique_ptr<Projects::IReader> CreateReader(std::int32_t) override { return nullptr; }
    std::int32_t GetSectorCount() override { return count; }
    std::unique_ptr<IBurnItem> Clone() const override { return std::make_unique<CountedItem>(count); }
    KString GetName() override { return KString("counted"); }
    std::int32_t count;
};

// What the map hands a sector-item maker.
struct SectorRunItem : CountedItem {
    SectorRunItem(IImage* image, std::uint32_t first, std::uint32_t count)
        : CountedItem(static_cast<std::int32_t>(count)), image(image), first(first)
    {
    }
    // Borrowed: the image has to outlive the item. The address in first is meant for reading
    // through this image.
    IImage* image;
    std::uint32_t first;
};

} // namespace

TEST(DiscImage, GrowsByStepAndRefusesOverwriteWithoutReplace)
{
    // Starts at sector 0 and grows in steps of 16, so writing sector 20 needs 21 sectors and
    // rounds up to 32. Sector 19 lies inside that size and 40 beyond it, yet both read as null
    // rather than throwing.
    DiscImage image(0, 16);
    image.Write(20, Marked(1), false);
    EXPECT_EQ(image.GetSize(), 32);
    EXPECT_EQ(image.Read(20)[0], 1);
    EXPECT_EQ(image.Read(19), nullptr);
    EXPECT_EQ(image.Read(40), nullptr);
    EXPECT_EQ(Failure([&] { image.Write(20, Marked(2), false); }), "Sector allocation conflict");
    image.Write(20, Marked(3), true);
    EXPECT_EQ(image.Read(20)[0], 3);
    image.Clear();
    EXPECT_EQ(image.GetSize(), 0);
}

TEST(DiscImage, SectorsReadBackByteForByteWhateverTheirFill)
{
    // Mostly empty sectors are stored without their trailing zeros: every
    // fill must still read back whole, and an all-zero sector as written,
    // not as a hole.
    DiscImage image(0, 1);
    // Counts of leading non-zero bytes, not indexes: 0 is an all-zero sector and 2048 a full one.
    const std::size_t lastByte[] = {0, 1, 200, 1535, 1536, 2047, 2048};
    std::vector<std::vector<std::uint8_t>> written;
    for (std::size_t i = 0; i < std::size(lastByte); ++i) {
        SectorBlock block = NewSector();
        // The final "| 1" makes each filled byte odd and so non-zero, which puts the end of the
        // data exactly at the chosen count; the index i makes the patterns differ between sectors.
        for (std::size_t b = 0; b < lastByte[i]; ++b)
            block[b] = static_cast<std::uint8_t>(b * 7 + i + 1) | 1;
        // The expected bytes are copied now because the block is moved into the image on the next
        // step.
        written.emplace_back(block.get(), block.get() + kImageSectorSize);
        image.Write(static_cast<std::uint32_t>(i), std::move(block), false);
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(lastByte[i]);
        const std::uint8_t* read = image.Read(static_cast<std::uint32_t>(i));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(std::vector<std::uint8_t>(read, read + kImageSectorSize), written[i]);
    }
    // Sector 0 holds only zeros but still counts as taken, so a plain write conflicts. Replacing
    // it with an empty block turns it back into a hole.
    EXPECT_EQ(Failure([&] { image.Write(0, Marked(1), false); }), "Sector allocation conflict");
    image.Write(0, SectorBlock(), true);
    EXPECT_EQ(image.Read(0), nullptr);
}

TEST(FileSysImage, RoutesHeadAndTailAndReportsSize)
{
    FileSysImage image;
    // -1 marks an image without a layout, as opposed to one with zero sectors; Reset returns to
    // it.
    EXPECT_EQ(image.GetSize(), -1);
    EXPECT_EQ(image.GetFirstLBA(), 0u);

    image.SetHeadStart(100);
    EXPECT_EQ(Failure([&] { image.Write(99, Marked(1), false); }), "Logical block address is out of range");
    EXPECT_EQ(Failure([&] { image.Read(99); }), "Logical block address is out of range");
    EXPECT_FALSE(image.Contains(99));
    // Without a tail every higher address belongs to the head.
    EXPECT_EQ(image.ExtendFileSysPart(50), 50u);
    EXPECT_EQ(image.Read(300), nullptr);
    image.Write(120, Marked(7), false);
    EXPECT_TRUE(image.Contains(149));
    EXPECT_FALSE(image.Contains(150));

    image.SetTailStart(500);
    // Size runs from the head start to the end of the tail, gap included: 500 - 100 = 400. Writing
    // 502 makes the tail three sectors long, hence 403.
    EXPECT_EQ(image.GetSize(), 400);
    image.Write(502, Marked(9), false);
    EXPECT_EQ(image.GetSize(), 403);
    EXPECT_EQ(image.Read(502)[0], 9);
    EXPECT_EQ(image.Read(120)[0], 7);
    // The argument is the tail's full length, not an addition: 500 + 10 - 100 = 410, where adding
    // to the three sectors would give 413.
    EXPECT_EQ(image.ExtendDiscPart(10), 10u);
    EXPECT_EQ(image.GetSize(), 410);

    EXPECT_TRUE(image.AddItem(std::make_unique<CountedItem>(5)));
    // A negative count is accepted and listed but adds nothing to the sum: 5 + 7 = 12. A null item
    // is refused and not listed.
    EXPECT_TRUE(image.AddItem(std::make_unique<CountedItem>(-1)));
    EXPECT_TRUE(image.AddItem(std::make_unique<CountedItem>(7)));
    EXPECT_FALSE(image.AddItem(nullptr));
    EXPECT_EQ(image.GetItems().Count(), 3u);
    EXPECT_EQ(image.GetItems().GetSectorCount(), 12u);
    image.Reset();
    EXPECT_EQ(image.GetSize(), -1);
    EXPECT_EQ(image.GetItems().Count(), 0u);
    EXPECT_EQ(image.Read(120), nullptr);
}

TEST(FileSysImage2, ChunksItemsAndConflicts)
{
    // The maker is called when an item is wanted for a run of stored sectors; here it just keeps
    // its arguments for inspection.
    FileSysImage2 image(32, [](IImage* sectors, std::uint32_t first, std::uint32_t count) {
        return std::make_unique<SectorRunItem>(sectors, first, count);
    });
    // Chunks are aligned to 32: 70 and 90 share the one from 64 to 95, and 100 opens another at
    // 96.
    image.Write(70, Marked(1), false);
    image.Write(90, Marked(2), false);
    image.Write(100, Marked(3), false);
    ASSERT_EQ(image.GetParts().size(), 2u);
    EXPECT_EQ(image.GetParts()[0]->start, 64u);
    EXPECT_EQ(image.GetParts()[0]->GetSize(), 32u);
    EXPECT_EQ(image.GetParts()[1]->start, 96u);
    EXPECT_EQ(image.Read(90)[0], 2);
    EXPECT_EQ(image.Read(71), nullptr);
    EXPECT_EQ(image.GetSize(), 0);

    EXPECT_EQ(Failure([&] { image.AddItem(80, std::make_unique<CountedItem>(10)); }),
              "FileSysImage2::Write : allocation conflict");
    // An item that would run into the next part is refused as well.
    EXPECT_EQ(Failure([&] { image.AddItem(60, std::make_unique<CountedItem>(10)); }),
              "FileSysImage2::Write : allocation conflict");
    image.AddItem(200, std::make_unique<CountedItem>(10));
    EXPECT_TRUE(image.Contains(209));
    EXPECT_FALSE(image.Contains(210));
    // An address inside an item can be neither written nor read as a sector. An address in no part
    // throws on reading, whereas the unwritten sector 71 inside a chunk gave null.
    EXPECT_EQ(Failure([&] { image.Write(205, Marked(4), false); }), "FileSysImage2::Write : invalid part type");
    EXPECT_EQ(Failure([&] { image.Read(205); }), "FileSysImage2::Read : lba points to invalid item");
    EXPECT_EQ(Failure([&] { image.Read(500); }), "FileSysImage2::Read : lba out of range");
    // A chunk just before the item stops where the item starts.
    image.Write(195, Marked(5), false);
    // Aligned down from 195, the chunk starts at 192 and is cut to 8 sectors, since 200 belongs to
    // the item. Parts stay ordered by start, so the item added earlier moves to index 3.
    EXPECT_EQ(image.GetParts()[2]->start, 192u);
    EXPECT_EQ(image.GetParts()[2]->GetSize(), 8u);

    std::unique_ptr<Projects::IBurnItem> whole = image.GetParts()[3]->CreateItem(200, 10);
    EXPECT_EQ(whole->GetSectorCount(), 10);
    // A burn item can be taken only as the whole run it was added with; a part of it is refused.
    EXPECT_FALSE(Failure([&] { image.GetParts()[3]->CreateItem(201, 9); }).empty());
    std::unique_ptr<Projects::IBurnItem> sectors = image.GetParts()[0]->CreateItem(88, 4);
    auto* sectorItem = dynamic_cast<SectorRunItem*>(sectors.get());
    ASSERT_NE(sectorItem, nullptr);
    EXPECT_EQ(sectorItem->GetSectorCount(), 4);
    // Offset 2 in a run starting at 88 is sector 90, marked 2. The read goes through the item's
    // own image and first, the pair a reader would use.
    EXPECT_EQ(sectorItem->image->Read(sectorItem->first + 2)[0], 2);
    // 90 + 10 reaches past sector 95, the end of this chunk, so the run is refused.
    EXPECT_FALSE(Failure([&] { image.GetParts()[0]->CreateItem(90, 10); }).empty());

    FileSysImage2 withoutMaker(32);
    withoutMaker.Write(3, Marked(1), false);
    EXPECT_EQ(Failure([&] { withoutMaker.GetParts()[0]->CreateItem(0, 4); }),
              "FileSysImage2::CreateItem : no maker for sector items");
}

TEST(SectorWriter, KeepsRecordsWholeOrSplitsThem)
{
    const std::string record(34, 'r');
    // The filler leaves 8 bytes of sector 5 free. A 34-byte record kept whole starts at offset 0
    // of sector 6; otherwise it starts at 2040 and splits into 8 and 26 bytes. Append returns that
    // offset.
    for (bool keepWhole : {true, false}) {
        SCOPED_TRACE(keepWhole);
        DiscImage image(0, 1);
        SectorWriter writer(image, 5, keepWhole);
        const std::string filler(2040, 'f');
        EXPECT_EQ(writer.Append(filler.data(), filler.size()), 0u);
        EXPECT_EQ(writer.Append(record.data(), record.size()), keepWhole ? 0u : 2040u);
        // Writes out the partly filled last sector; without it sector 6 would not yet be in the
        // image. Its unused end reads as zeros.
        writer.Flush(false);
        ASSERT_EQ(image.GetSize(), 7);
        const std::uint8_t* first = image.Read(5);
        const std::uint8_t* second = image.Read(6);
        if (keepWhole) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(first) + 2040, 8), std::string(8, '\0'));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(second), 34), record);
        } else {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(first) + 2040, 8), std::string(8, 'r'));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(second), 26), std::string(26, 'r'));
            EXPECT_EQ(second[26], 0);
        }
        EXPECT_EQ(writer.GetNextLBA(), 7u);
    }
    DiscImage image(0, 1);
    SectorWriter writer(image, 0, true);
    // One byte more than a sector can never be kept whole, so Append has to throw instead of
    // moving on to a new sector.
    const std::string tooLong(2049, 'x');
    EXPECT_FALSE(Failure([&] { writer.Append(tooLong.data(), tooLong.size()); }).empty());
}
