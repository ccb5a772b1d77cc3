// The read-ahead cacher: items in, one continuous stream of packets out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/filesys/FSObject.h"
#include "engine/filesys/FileSysImage.h"
#include "engine/projects/items/BurnItemFactory.h"
#include "engine/projects/items/BurnItems.h"
#include "engine/projects/cache/CacheRing.h"
#include "engine/projects/cache/DataProjectCacher.h"
#include "engine/support/threads/KThread.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/TempDir.h"

namespace {

struct Stream {
    std::string bytes;
    std::vector<std::uint32_t> packetSectors;
    std::vector<std::uint32_t> sectorSizes;
};

// Takes every packet as a writer would, then stops the cacher.
Stream Consume(Projects::ICacher& cacher, std::uint32_t start = 0)
{
    Stream stream;
    cacher.Start(start);
    for (;;) {
        const bool finished = cacher.IsFinished();
        const Projects::CachePacket packet = cacher.GetPacket();
        if (packet.sectorCount == 0) {
            if (finished)
                break;
            KThread::Sleep(1);
            continue;
        }
        stream.bytes.append(reinterpret_cast<const char*>(packet.data),
                            std::size_t(packet.sectorCount) * packet.sectorSize);
        stream.packetSectors.push_back(packet.sectorCount);
        stream.sectorSizes.push_back(packet.sectorSize);
        cacher.ReleasePacket(packet);
    }
    cacher.Stop();
    return stream;
}

std::unique_ptr<FileSys::File> HostFile(const std::string& path)
{
    return std::unique_ptr<FileSys::File>(
        FileSys::NewFile(KString::FromUtf8(path.c_str()), FileSys::FileTimes(), 0, std::filesystem::file_size(path)));
}

} // namespace

// An empty file still takes one sector, a 2049-byte file two (the second
// zero-padded), and the stream keeps the items' order through a ring much
// smaller than the data.
TEST(DataProjectCacher, StreamsItemsInOrderAsWholeSectors)
{
    TempDir dir;
    std::string big(3 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31 / 2048);
    const std::string odd(2049, 'o');
    auto empty = HostFile(dir.Write("empty", ""));
    auto oddFile = HostFile(dir.Write("odd", odd));
    auto bigFile = HostFile(dir.Write("big", big));
    FileSys::FileSysImage image;
    image.AddItem(Projects::CreateWholeFileItem(empty.get(), nullptr));
    image.AddItem(Projects::CreateWholeFileItem(oddFile.get(), nullptr));
    image.AddItem(Projects::CreatePregapItem(3, 2048));
    image.AddItem(Projects::CreateWholeFileItem(bigFile.get(), nullptr));
    FakeCallBacks events;

    auto cacher = Projects::CreateDataProjectCacher(512 << 10, 0, image.GetItems(), &events);
    const Stream stream = Consume(*cacher);
    const std::string expected =
        std::string(2048, '\0') + odd + std::string(2047, '\0') + std::string(3 * 2048, '\0') + big;
    ASSERT_EQ(stream.bytes.size(), expected.size());
    EXPECT_TRUE(stream.bytes == expected);
    for (std::size_t i = 0; i + 1 < stream.packetSectors.size(); ++i)
        EXPECT_EQ(stream.packetSectors[i], 32u) << "packet " << i << " is not whole";
    ASSERT_EQ(events.burnFiles.size(), 4u);
    EXPECT_EQ(std::string(events.burnFiles[2].Utf8Str()), "pregap");
}

// 2352-byte sectors fill a block with 27 (63504 bytes); such blocks go out
// without waiting for 32, and a block never mixes sector sizes.
TEST(DataProjectCacher, OtherSectorSizesKeepBlocksApart)
{
    FileSys::FileSysImage image;
    image.AddItem(Projects::CreatePregapItem(30, 2352));
    image.AddItem(Projects::CreatePregapItem(2, 2048));
    auto cacher = Projects::CreateDataProjectCacher(512 << 10, 0, image.GetItems(), nullptr);
    const Stream stream = Consume(*cacher);
    ASSERT_EQ(stream.packetSectors.size(), 3u);
    EXPECT_EQ(stream.packetSectors[0], 27u);
    EXPECT_EQ(stream.packetSectors[1], 3u);
    EXPECT_EQ(stream.sectorSizes[1], 2352u);
    EXPECT_EQ(stream.packetSectors[2], 2u);
    EXPECT_EQ(stream.sectorSizes[2], 2048u);
}

TEST(DataProjectCacher, UnreadableItemEndsTheStreamWithAnError)
{
    TempDir dir;
    const std::string path = dir.Write("shrinks", std::string(100000, 's'));
    auto file = HostFile(path);
    std::filesystem::resize_file(path, 50000);
    FileSys::FileSysImage image;
    image.AddItem(Projects::CreateWholeFileItem(file.get(), nullptr));
    image.AddItem(Projects::CreatePregapItem(100, 2048));
    auto cacher = Projects::CreateDataProjectCacher(512 << 10, 0, image.GetItems(), nullptr);
    const Stream stream = Consume(*cacher);
    EXPECT_TRUE(cacher->HasError());
    EXPECT_EQ(cacher->GetErrorCode(), 246);
    EXPECT_LT(stream.bytes.size(), 100000u);
}

// A source that fails with something other than an engine failure (a
// library's own exception, say) ends the stream with an error instead of
// escaping the cacher's thread and ending the process.
TEST(DataProjectCacher, ForeignExceptionOfASourceEndsTheStreamWithAnError)
{
    struct ThrowingItem : Projects::IBurnItem {
        std::unique_ptr<Projects::IReader> CreateReader(std::int32_t) override { throw 42; }
        std::int32_t GetSectorCount() override { return 1; }
        KString GetName() override { return KString(u"throws"); }
    };
    FileSys::FileSysImage image;
    image.AddItem(Projects::CreatePregapItem(2, 2048));
    image.AddItem(std::make_unique<ThrowingItem>());
    auto cacher = Projects::CreateDataProjectCacher(512 << 10, 0, image.GetItems(), nullptr);
    const Stream stream = Consume(*cacher);
    EXPECT_TRUE(cacher->HasError());
    EXPECT_EQ(cacher->GetErrorCode(), 4);
    EXPECT_LE(stream.bytes.size(), 2u * 2048);
}

// One source read may fill several empty blocks; the sectors land block by
// block in order, and a span never reaches the block being read.
TEST(CacheRing, SpanOfEmptyBlocksFillsThemInOrder)
{
    Projects::CacheRing ring(4);
    ASSERT_TRUE(ring.Allocate());
    std::uint32_t space = 0;
    std::uint8_t* at = ring.GetFreeSpace(2048, space);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(space, 4 * Projects::CacheRing::kBlockBytes);
    for (std::uint32_t s = 0; s < 100; ++s)
        std::memset(at + std::size_t(s) * 2048, int(s), 2048);
    ring.Commit(100);
    bool complete = false;
    for (std::uint32_t b = 0; b < 3; ++b) {
        const Projects::CacheRing::Block block = ring.ReadBlock(complete);
        ASSERT_TRUE(complete);
        ASSERT_EQ(block.sectors, 32u);
        EXPECT_EQ(block.data[0], std::uint8_t(32 * b));
        EXPECT_EQ(block.data[31 * 2048], std::uint8_t(32 * b + 31));
        ring.Release(32);
    }
    // The last block still fills: its tail only, then the freed blocks.
    at = ring.GetFreeSpace(2048, space);
    EXPECT_EQ(space, 28u * 2048);
    ring.Commit(28);
    at = ring.GetFreeSpace(2048, space);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(space, 3 * Projects::CacheRing::kBlockBytes);
}

// The writer readies the ring's fresh memory while the first round fills:
// that never disturbs a sector the reader put there, before or after, and
// a freed ring has nothing to ready.
TEST(CacheRing, PrefaultKeepsEverySectorOfTheStream)
{
    constexpr std::uint32_t kBlocks = 128;
    Projects::CacheRing ring(kBlocks);
    ASSERT_TRUE(ring.Allocate());
    std::uint32_t produced = 0;
    auto produce = [&](std::uint32_t sectors) {
        while (sectors > 0) {
            std::uint32_t space = 0;
            std::uint8_t* at = ring.GetFreeSpace(2048, space);
            ASSERT_NE(at, nullptr);
            const std::uint32_t n = std::min(sectors, space / 2048);
            for (std::uint32_t s = 0; s < n; ++s)
                std::memset(at + std::size_t(s) * 2048, int((produced + s) * 7 % 251), 2048);
            ring.Commit(n);
            produced += n;
            sectors -= n;
        }
    };
    produce(40 * 32 + 5);
    int steps = 0;
    while (ring.PrefaultAhead())
        ++steps;
    EXPECT_GT(steps, 0);
    produce((kBlocks - 1) * 32 - produced);
    std::uint32_t consumed = 0;
    bool complete = false;
    while (consumed < produced) {
        const Projects::CacheRing::Block block = ring.ReadBlock(complete);
        ASSERT_GT(block.sectors, 0u);
        for (std::uint32_t s = 0; s < block.sectors; ++s) {
            const std::uint8_t* sector = block.data + std::size_t(s) * 2048;
            ASSERT_EQ(sector[0], std::uint8_t((consumed + s) * 7 % 251)) << "sector " << consumed + s;
            ASSERT_EQ(sector[2047], sector[0]);
        }
        consumed += block.sectors;
        ring.Release(block.sectors);
    }
    ring.Free();
    EXPECT_FALSE(ring.PrefaultAhead());
}
