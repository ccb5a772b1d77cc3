#include "platform/recorder/SectorStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/testkit/TempDir.h"

namespace {

std::vector<uint8_t> Blocks(uint32_t count, uint8_t fill)
{
    return std::vector<uint8_t>(count * 2048u, fill);
}

struct stat StatOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st;
}

} // namespace

// Zeros written past the end of the backing file lengthen it without being
// stored; zeros over blocks the file holds replace them.
TEST(SectorStore, ZerosPastTheEndStayHolesAndZerosInsideOverwrite)
{
    TempDir dir;
    const std::string path = dir.File("disc.img");
    Platform::SectorStore store;
    std::string error;
    ASSERT_TRUE(store.Open(path, 2048, true, false, error)) << error;

    ASSERT_TRUE(store.Write(0, 10, Blocks(10, 0xAB).data()));
    ASSERT_TRUE(store.Write(8, 4000, Blocks(4000, 0).data()));
    EXPECT_EQ(store.StoredBlocks(), 4008u);
    // The file takes the length of the zeros when the recorder flushes.
    EXPECT_EQ(StatOf(path).st_size, 10 * 2048);
    ASSERT_TRUE(store.Flush());
    const struct stat st = StatOf(path);
    EXPECT_EQ(st.st_size, 4008 * 2048);
    EXPECT_LT(uint64_t(st.st_blocks) * 512, 1024u * 1024) << "the zeros were stored";

    std::vector<uint8_t> back(12 * 2048);
    ASSERT_TRUE(store.Read(0, 12, back.data()));
    std::vector<uint8_t> expected = Blocks(12, 0);
    std::fill(expected.begin(), expected.begin() + 8 * 2048, 0xAB);
    EXPECT_EQ(back, expected);

    // Data after zeros in one write is stored where it belongs.
    std::vector<uint8_t> mixed = Blocks(3, 0);
    std::fill(mixed.begin() + 2 * 2048, mixed.end(), 0x5C);
    ASSERT_TRUE(store.Write(5000, 3, mixed.data()));
    EXPECT_EQ(store.StoredBlocks(), 5003u);
    std::vector<uint8_t> tail(3 * 2048);
    ASSERT_TRUE(store.Read(5000, 3, tail.data()));
    EXPECT_EQ(tail, mixed);
}

// Spaced reads put block i at i * stride of the output, leave the bytes
// between alone, and give zeros past the file's end, more blocks than one
// system call takes included.
TEST(SectorStore, SpacedReadsFillEachSlotAndZerosPastTheEnd)
{
    constexpr uint32_t kStored = 300;
    constexpr uint32_t kAsked = 310;
    constexpr uint32_t kSlot = 2352;
    constexpr uint32_t kAt = 16;
    std::vector<uint8_t> stored(kStored * 2048u);
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = uint8_t(i / 2048 + 1);
    TempDir dir;
    for (const bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory ? "memory" : "file");
        Platform::SectorStore store;
        std::string error;
        ASSERT_TRUE(store.Open(inMemory ? std::string() : dir.File("spaced.img"), 2048, true, false, error)) << error;
        ASSERT_TRUE(store.Write(0, kStored, stored.data()));

        std::vector<uint8_t> slots(kAsked * kSlot, 0xEE);
        ASSERT_TRUE(store.ReadSpaced(2, kAsked - 2, slots.data() + kAt, kSlot));
        for (uint32_t i = 0; i < kAsked - 2; ++i) {
            const uint8_t* slot = slots.data() + size_t(i) * kSlot;
            const uint8_t want = i + 2 < kStored ? uint8_t(i + 3) : 0;
            ASSERT_EQ(slot[kAt - 1], 0xEE) << i;
            ASSERT_EQ(slot[kAt], want) << i;
            ASSERT_EQ(slot[kAt + 2047], want) << i;
            ASSERT_EQ(slot[kAt + 2048], 0xEE) << i;
        }
    }
}
