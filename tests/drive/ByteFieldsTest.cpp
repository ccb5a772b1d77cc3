#include "discformat/ByteFields.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "discformat/ZeroBytes.h"

namespace {

// One value written at an odd offset in every width and order: the bytes
// land most significant first or last and read back the same.
TEST(ByteFields, WritesAndReadsEachWidthInBothOrders)
{
    std::uint8_t b[12] = {};
    Bytes::PutLE64(b + 1, 0x0102030405060708ull);
    const std::uint8_t le64[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(0, std::memcmp(b + 1, le64, 8));
    EXPECT_EQ(0x0102030405060708ull, Bytes::GetLE64(b + 1));
    EXPECT_EQ(0x05060708u, Bytes::GetLE32(b + 1));
    EXPECT_EQ(0x0708u, Bytes::GetLE16(b + 1));

    Bytes::PutBE64(b + 1, 0x0102030405060708ull);
    const std::uint8_t be64[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(0, std::memcmp(b + 1, be64, 8));
    EXPECT_EQ(0x0102030405060708ull, Bytes::GetBE64(b + 1));
    EXPECT_EQ(0x01020304u, Bytes::GetBE32(b + 1));
    EXPECT_EQ(0x010203u, Bytes::GetBE24(b + 1));
    EXPECT_EQ(0x0102u, Bytes::GetBE16(b + 1));
    EXPECT_EQ(0, b[0]);
    EXPECT_EQ(0, b[9]);
}

// High bits must not be lost to sign extension of promoted bytes.
TEST(ByteFields, TopBitSetSurvivesEveryWidth)
{
    std::uint8_t b[8];
    Bytes::PutLE16(b, 0xFFFE);
    EXPECT_EQ(0xFFFEu, Bytes::GetLE16(b));
    Bytes::PutLE32(b, 0xFEDCBA98u);
    EXPECT_EQ(0xFEDCBA98u, Bytes::GetLE32(b));
    Bytes::PutBE16(b, 0xFFFE);
    EXPECT_EQ(0xFFFEu, Bytes::GetBE16(b));
    Bytes::PutBE24(b, 0xFEDCBA);
    EXPECT_EQ(0xFEDCBAu, Bytes::GetBE24(b));
    Bytes::PutBE32(b, 0xFEDCBA98u);
    EXPECT_EQ(0xFEDCBA98u, Bytes::GetBE32(b));
    Bytes::PutLE64(b, 0xFEDCBA9876543210ull);
    EXPECT_EQ(0xFEDCBA9876543210ull, Bytes::GetLE64(b));
}

// One non-zero byte anywhere, the 16-byte head included, makes a run
// non-zero.
TEST(ZeroBytes, AnyNonZeroByteCounts)
{
    std::vector<std::uint8_t> bytes(5000, 0);
    for (std::uint64_t count : {0u, 1u, 16u, 17u, 5000u})
        EXPECT_TRUE(Bytes::AreZero(bytes.data(), count)) << count;
    for (std::size_t at : {0u, 15u, 16u, 4999u}) {
        bytes[at] = 0x80;
        EXPECT_FALSE(Bytes::AreZero(bytes.data(), bytes.size())) << at;
        bytes[at] = 0;
    }
}

// Zeros land on every page that held something, and a page already zero is
// not written at all: here it cannot be.
TEST(ZeroBytes, FillWritesOnlyPagesThatAreNotZero)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t size = 4 * page;
    auto* memory =
        static_cast<std::uint8_t*>(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(memory, MAP_FAILED);
    std::memset(memory + page + 100, 0x5A, page);
    memory[size - 1] = 1;
    ASSERT_EQ(::mprotect(memory, page, PROT_READ), 0);
    Bytes::FillZeros(memory + 10, size - 10);
    EXPECT_TRUE(Bytes::AreZero(memory, size));
    ::munmap(memory, size);
}

} // namespace
