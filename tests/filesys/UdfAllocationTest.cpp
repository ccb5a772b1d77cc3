/*
 * Checks the extent lists, allocation attributes, option rules and file reader of the UDF library.
 * The list tests work on plain values, while the reader tests run against a fake disc whose bytes
 * follow from their sector address, so a wrong sector or offset shows up in the data. A file gets
 * either a start address or an attribute holding extents, and the reader turns its position into
 * sectors and fetches them through the factory. The fake readers log each sector they deliver to a
 * vector of the test, which must outlive them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/filesys/FSObject.h"
#include "engine/filesys/udf/AllocAttributes.h"
#include "engine/filesys/udf/AllocationDescriptors.h"
#include "engine/filesys/udf/UDFFileReader.h"
#include "engine/filesys/udf/UDFOptions.h"
#include "engine/support/errors/KException.h"
#include "tests/testkit/WideText.h"

using namespace FileSys;
using namespace FileSys::UDFLib;

// One extent holds at most 0x3FFFF800 bytes, which is 0x7FFFF whole blocks of 2048. One byte more
// spills into a second extent that starts 0x7FFFF blocks later, and a size of zero gives no extent
// at all.
TEST(UdfAllocationDescriptors, FromSizeSplitsAtTheExtentLimit)
{
    const AllocationDescriptors list = AllocationDescriptors::FromSize(1000, 0x3FFFF800ull + 1);
    ASSERT_EQ(list.extents.size(), 2u);
    EXPECT_EQ(list.extents[0], (Extent{0x3FFFF800, 1000}));
    EXPECT_EQ(list.extents[1], (Extent{1, 1000 + 0x7FFFF}));
    EXPECT_TRUE(AllocationDescriptors::FromSize(5, 0).Empty());
    EXPECT_EQ(list.TotalLength(), 0x3FFFF801ull);
}

TEST(UdfAllocationDescriptors, AppendMergedJoinsOnlyWholeContiguousBlocks)
{
    AllocationDescriptors next;
    next.Append(4096, 10);
    const struct {
        std::uint32_t length;
        std::size_t extents;
    } cases[] = {{2048, 1}, {2000, 2}, {0x3FFFF000, 2}};
    // Each list is made to end just before block 10, where the next one starts. 2048 bytes from
    // block 9 merge, but 2000 leave a gap in their last block. 0x3FFFF000 plus 4096 would be
    // 0x40000000, above the extent limit, so it stays apart.
    for (const auto& c : cases) {
        AllocationDescriptors list;
        // Rounds the length up to blocks. For the largest case the unsigned subtraction wraps
        // below zero, which does no harm because adding the block count wraps back to 10.
        list.Append(c.length, 10 - (c.length + 2047) / 2048);
        list.AppendMerged(next);
        EXPECT_EQ(list.extents.size(), c.extents) << c.length;
    }
    AllocationDescriptors list;
    list.Append(2048, 9);
    list.AppendMerged(next);
    EXPECT_EQ(list.extents[0], (Extent{6144, 9}));
}

// The list holds 3000 bytes in two blocks. Growing may only use up the slack of the last block, so
// 4096 is the most it can reach and 4097 throws code 4. Cutting to 1000 drops the second extent
// and shortens the first.
TEST(UdfAllocationDescriptors, SetLengthGrowsIntoTheLastBlockOrCuts)
{
    auto make = [] {
        AllocationDescriptors list;
        list.Append(2048, 1);
        list.Append(952, 7);
        return list;
    };
    AllocationDescriptors grown = make();
    EXPECT_EQ(grown.SetLength(4096), 4096u);
    EXPECT_EQ(grown.extents[1].length, 2048u);

    AllocationDescriptors cut = make();
    cut.SetLength(1000);
    ASSERT_EQ(cut.extents.size(), 1u);
    EXPECT_EQ(cut.extents[0].length, 1000u);

    AllocationDescriptors same = make();
    same.SetLength(3000);
    EXPECT_EQ(same.TotalLength(), 3000u);

    AllocationDescriptors tooLong = make();
    try {
        tooLong.SetLength(4097);
        FAIL();
    } catch (const KException& e) {
        EXPECT_EQ(e.code, 4);
    }
}

TEST(UdfAllocAttributes, RecordedAndNewObjectsAndSessionCopies)
{
    AllocAttributes attributes;
    EXPECT_TRUE(attributes.writeEntry && attributes.writeData);
    attributes.uniqueId = 9;
    // Recording flips both pairs of flags and also clears the unique id, so an id needed later has
    // to be read before this call.
    attributes.MarkRecorded();
    EXPECT_TRUE(attributes.entryOnDisc && attributes.dataOnDisc);
    EXPECT_FALSE(attributes.writeEntry || attributes.writeData);
    EXPECT_EQ(attributes.uniqueId, 0u);
    // The second argument is the high half: 5 and 1 give 0x100000005. Setting an id also takes
    // back the claim that the entry is on disc.
    attributes.SetUniqueId(5, 1);
    EXPECT_EQ(attributes.uniqueId, 0x100000005ull);
    EXPECT_FALSE(attributes.entryOnDisc);

    UDFSessionInfo info;
    EXPECT_EQ(info.nextUniqueId, 16u);
    info.metadataFile = std::make_unique<AllocAttributes>();
    info.metadataFile->extents.Append(65536, 300);
    info.volumeLabel = KString(u"DISC");
    // The clone has to own a metadata attribute of its own with equal extents. A shared pointer
    // would let one session's changes reach the other; an absent mirror stays absent.
    std::unique_ptr<IAttribute> cloned = info.Clone();
    auto* copy = dynamic_cast<UDFSessionInfo*>(cloned.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->metadataFile);
    EXPECT_NE(copy->metadataFile.get(), info.metadataFile.get());
    EXPECT_EQ(copy->metadataFile->extents.extents, info.metadataFile->extents.extents);
    EXPECT_EQ(U(copy->volumeLabel), u"DISC");
    EXPECT_FALSE(copy->metadataMirror);
}

// Zero means accepted, 162 a partition type or stream setting that the revision doesn't allow, and
// 163 an unknown revision. Streams are refused for 0x102 and 0x150, and 0x151 fails although it
// lies between two known revisions.
TEST(UdfOptions, RevisionAndPartitionRules)
{
    const struct {
        std::int32_t revision;
        std::uint32_t partition;
        std::uint8_t streams;
        std::int32_t result;
    } cases[] = {
        {0x102, 0, 0, 0},   {0x102, 1, 0, 162}, {0x102, 0, 1, 162}, {0x150, 2, 0, 0},
        {0x150, 0, 1, 162}, {0x200, 1, 1, 0},   {0x201, 2, 1, 0},   {0x250, 0, 1, 0},
        {0x260, 3, 0, 162}, {0x300, 0, 0, 163}, {0x151, 0, 0, 163},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidateUDFOptions(c.revision, c.partition, c.streams), c.result)
            << std::hex << c.revision << " " << c.partition;
    EXPECT_EQ(U(FormatUDFRevision(0x250)), u"2.50");
    EXPECT_EQ(U(FormatUDFRevision(0x102)), u"1.02");
    EXPECT_EQ(U(FormatUDFRevision(0x151)), u"'unknown revision'");
}

namespace {

// Sectors whose bytes tell their address: byte i of sector s is (s + i) % 251.
class PatternReader : public DrvLib::IDiscReader {
public:
    PatternReader(std::int32_t lba, std::uint32_t count, std::vector<std::int32_t>& log, bool fail)
        : m_lba(lba), m_left(count), m_log(log), m_fail(fail)
    {
    }
    bool Read(std::uint8_t* buffer, std::uint32_t, std::uint32_t count, std::uint32_t& read) override
    {
        // A failure returns before the count, the buffer or the log is touched, so the caller gets
        // nothing it could take for data.
        if (m_fail)
            return false;
        // Delivers no more than what is left of the range given at creation. The address moves on
        // with each sector, so a further call continues where this one stopped.
        read = std::min(count, m_left);
        for (std::uint32_t s = 0; s < read; ++s) {
            m_log.push_back(m_lba);
            for (int i = 0; i < 2048; ++i)
                buffer[s * 2048 + i] = static_cast<std::uint8_t>((m_lba + i) % 251);
            ++m_lba;
        }
        m_left -= read;
        return true;
    }

private:
    std::int32_t m_lba;
    std::uint32_t m_left;
    std::vector<std::int32_t>& m_log;
    bool m_fail;
};

class PatternFactory : public DrvLib::IDiscReaderFactory {
public:
    PatternFactory(std::vector<std::int32_t>& log, bool fail) : m_log(log), m_fail(fail) {}
    std::unique_ptr<DrvLib::IDiscReader> Create(DrvLib::MMDevice*, std::int32_t start, std::uint32_t count,
                                                std::uint32_t, const DrvLib::ReadErrorCorrectionParams&,
                                                DrvLib::IReadErrorsCallBacks*) override
    {
        return std::make_unique<PatternReader>(start, count, m_log, m_fail);
    }

private:
    std::vector<std::int32_t>& m_log;
    bool m_fail;
};

// The expected value for a byte of the fake disc. 251 doesn't divide 2048, so neighbouring sectors
// differ at equal offsets and a shifted read is noticed.
std::uint8_t PatternByte(std::uint32_t sector, std::uint32_t offset)
{
    return static_cast<std::uint8_t>((sector + offset) % 251);
}

} // namespace

TEST(UdfFileReader, ReadsThroughExtentsFromThePosition)
{
    std::unique_ptr<File> file = NewFile(KString(), FileTimes(), 0, 5000);
    file->SetStartAddress(50);
    std::vector<std::int32_t> log;
    UDFFileReader reader(nullptr, file.get(), new PatternFactory(log, false));
    // Without extents the file runs on from its start address. 3000 is 2048 + 952, so the read
    // begins 952 bytes into sector 51 and its 1000 bytes end inside that same sector, hence the
    // single log entry.
    reader.Seek(3000);
    std::vector<std::uint8_t> buffer(1000);
    ASSERT_EQ(reader.Read(buffer.data(), 1000), 1000);
    EXPECT_EQ(log, (std::vector<std::int32_t>{51}));
    for (std::uint32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(buffer[i], PatternByte(51, 952 + i)) << i;
    EXPECT_EQ(reader.Read(buffer.data(), 1000), 1000); // to the end of the file
    EXPECT_EQ(reader.Read(buffer.data(), 1000), 0);
    // Positions are clamped to the file: a negative one becomes 0, one past the end becomes 5000.
    reader.Seek(-5);
    EXPECT_EQ(reader.GetPosition(), 0u);
    reader.Seek(1 << 20);
    EXPECT_EQ(reader.GetPosition(), 5000u);
}

TEST(UdfFileReader, CrossesExtentsZeroFillsUnrecordedOnesAndReportsAFailedFirstRead)
{
    std::unique_ptr<File> file = NewFile(KString(), FileTimes(), 0, 6144);
    auto owned = std::make_unique<AllocAttributes>();
    AllocAttributes* attributes = owned.get();
    attributes->extents.Append(2048, 100);
    attributes->extents.Append(2048 | (1u << 30), 0); // allocated, not recorded
    attributes->extents.Append(2048, 300);
    file->SetAttribute(&kAllocAttributesKey, std::move(owned));
    std::vector<std::int32_t> log;
    UDFFileReader reader(nullptr, file.get(), new PatternFactory(log, false));
    reader.Seek(2000);
    std::vector<std::uint8_t> buffer(4144);
    // From 2000 on, 48 bytes come from sector 100, the next 2048 are zeros and the rest starts at
    // index 2096 from sector 300. The log shows that the unrecorded extent causes no disc read.
    ASSERT_EQ(reader.Read(buffer.data(), 4144), 4144);
    EXPECT_EQ(log, (std::vector<std::int32_t>{100, 300}));
    EXPECT_EQ(buffer[0], PatternByte(100, 2000));
    EXPECT_EQ(buffer[48], 0);
    EXPECT_EQ(buffer[2095], 0);
    EXPECT_EQ(buffer[2096], PatternByte(300, 0));

    std::vector<std::int32_t> none;
    UDFFileReader failing(nullptr, file.get(), new PatternFactory(none, true));
    EXPECT_EQ(failing.Read(buffer.data(), 100), -1);
}

// A buffer with room past the bytes asked for takes a last partial sector
// straight in; what the caller asked for is still exactly the file's bytes,
// also where a short extent is followed by another.
TEST(UdfFileReader, RoomPastTheBytesAskedForKeepsThemExact)
{
    // The cases end at byte 5000, inside the third sector. They cover room for that whole sector,
    // a read of it alone, a start in mid-sector (3000), and no spare room.
    const struct {
        std::uint64_t seek;
        std::uint32_t length, room;
    } cases[] = {{0, 5000, 6144}, {4096, 904, 2048}, {3000, 2000, 4096}, {0, 5000, 5000}};
    for (const auto& c : cases) {
        std::unique_ptr<File> file = NewFile(KString(), FileTimes(), 0, 5000);
        file->SetStartAddress(50);
        std::vector<std::int32_t> log;
        UDFFileReader reader(nullptr, file.get(), new PatternFactory(log, false));
        reader.Seek(static_cast<std::int64_t>(c.seek));
        std::vector<std::uint8_t> buffer(c.room); // exactly the room: a write past it is caught
        ASSERT_EQ(reader.Read(buffer.data(), c.length, c.room), c.length) << c.seek << " " << c.room;
        for (std::uint32_t i = 0; i < c.length; ++i) {
            const std::uint64_t at = c.seek + i;
            ASSERT_EQ(buffer[i], PatternByte(50 + static_cast<std::uint32_t>(at / 2048), at % 2048))
                << c.seek << " " << i;
        }
        EXPECT_EQ(reader.GetPosition(), c.seek + c.length);
    }

    // Two extents, the first or the second short; the room ends before the
    // second one's last sector does.
    const struct {
        // With 2000 bytes first, a whole sector put straight into the buffer also covers indexes
        // 2000 to 2047, which belong to the second extent and must end up with its bytes. With
        // 2048 and 1000, whole sectors would need 4096 bytes but only 4000 are there.
        std::uint32_t first, second, room;
    } layouts[] = {{2000, 2048, 8192}, {2048, 1000, 4000}};
    for (const auto& l : layouts) {
        std::unique_ptr<File> file = NewFile(KString(), FileTimes(), 0, l.first + l.second);
        auto owned = std::make_unique<AllocAttributes>();
        owned->extents.Append(l.first, 100);
        owned->extents.Append(l.second, 300);
        file->SetAttribute(&kAllocAttributesKey, std::move(owned));
        std::vector<std::int32_t> log;
        UDFFileReader reader(nullptr, file.get(), new PatternFactory(log, false));
        std::vector<std::uint8_t> buffer(l.room);
        ASSERT_EQ(reader.Read(buffer.data(), l.first + l.second, l.room), l.first + l.second);
        EXPECT_EQ(buffer[l.first - 1], PatternByte(100, l.first - 1)) << l.first;
        EXPECT_EQ(buffer[l.first], PatternByte(300, 0)) << l.first;
        EXPECT_EQ(buffer[l.first + l.second - 1], PatternByte(300, l.second - 1)) << l.first;
    }
}
