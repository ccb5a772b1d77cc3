/*
 * Exercises an in-memory file whose size, position and capacity move separately: a write or a seek
 * may enlarge the buffer, while the size follows the data written or SetSize. Each test builds its
 * own KMemFile, giving the growth step, and later expectations depend on the position earlier
 * calls left. A refused call leaves size and position as they were.
 */
#include "engine/support/files/KMemFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

TEST(KMemFileTest, CapacityGrowsInWholeStepsToTwicePositionPlusWrite)
{
    KMemFile f(1024);
    std::vector<std::uint8_t> data(1000, 0xAB);
    EXPECT_EQ(f.Write(data.data(), 10), 10u);
    EXPECT_EQ(f.GetCapacity(), 1024u);
    EXPECT_EQ(f.Write(data.data(), 1000), 1000u); // 1,010 still fits
    EXPECT_EQ(f.GetCapacity(), 1024u);
    EXPECT_EQ(f.Write(data.data(), 100), 100u); // needs 2 * 1,010 + 100 = 2,120
    EXPECT_EQ(f.GetCapacity(), 3072u);
    EXPECT_EQ(f.GetSize(), 1110u);
    EXPECT_EQ(f.Tell(), 1110u);
}

TEST(KMemFileTest, SeekOrigins)
{
    KMemFile f(16);
    const char text[] = "0123456789";
    f.Write(text, 10);

    EXPECT_EQ(f.Seek(5, 2), -1); // positive offset from the end
    EXPECT_EQ(f.Tell(), 10u);
    // Origin 2 counts from the end, 10 - 4 = 6, and origin 1 from the current position, 6 - 2 = 4.
    EXPECT_EQ(f.Seek(-4, 2), 0);
    EXPECT_EQ(f.Tell(), 6u);
    EXPECT_EQ(f.Seek(-2, 1), 0);
    EXPECT_EQ(f.Tell(), 4u);
    EXPECT_EQ(f.Seek(3, 7), 0); // unknown origin: nothing moves
    EXPECT_EQ(f.Tell(), 4u);

    // Targets below 0 or beyond 32 bits are refused.
    EXPECT_EQ(f.Seek(-5, 1), -1);
    EXPECT_EQ(f.Seek(-11, 2), -1);
    EXPECT_EQ(f.Seek(-1, 0), -1);
    EXPECT_EQ(f.Seek(0x100000000LL, 0), -1);
    EXPECT_EQ(f.Tell(), 4u);

    char buf[16] = {};
    // Only bytes 4 to 9 remain, so asking for 16 gives a short read and the next read returns 0.
    EXPECT_EQ(f.Read(buf, sizeof buf), 6u);
    EXPECT_EQ(std::memcmp(buf, "456789", 6), 0);
    EXPECT_EQ(f.Read(buf, 1), 0u);
}

TEST(KMemFileTest, SeekBeyondEndThenWriteLeavesZeroGap)
{
    KMemFile f(8);
    f.Write("ab", 2);
    EXPECT_EQ(f.Seek(20, 0), 0);
    EXPECT_EQ(f.GetSize(), 2u); // a seek does not change the size
    EXPECT_GE(f.GetCapacity(), 20u);
    // Position 20 lies past size 2, so there is nothing to copy into the null target.
    EXPECT_EQ(f.Read(nullptr, 1), 0u);
    f.Write("z", 1);
    ASSERT_EQ(f.GetSize(), 21u);
    std::vector<char> all(21, 'x');
    f.Seek(0, 0);
    ASSERT_EQ(f.Read(all.data(), 21), 21u);
    EXPECT_EQ(all[0], 'a');
    for (int i = 2; i < 20; ++i)
        EXPECT_EQ(all[i], 0) << i;
    EXPECT_EQ(all[20], 'z');
}

TEST(KMemFileTest, SetSizeKeepsCapacityAndClampsPosition)
{
    KMemFile f(1024);
    std::vector<std::uint8_t> data(50, 7);
    f.Write(data.data(), 50);
    EXPECT_TRUE(f.SetSize(0));
    EXPECT_EQ(f.GetSize(), 0u);
    EXPECT_EQ(f.Tell(), 0u);
    EXPECT_EQ(f.GetCapacity(), 1024u);

    // Bytes 0 to 49 held 7 before the size went to 0, so growing must clear old content as well as
    // new memory.
    EXPECT_TRUE(f.SetSize(3000));
    EXPECT_EQ(f.GetSize(), 3000u);
    EXPECT_EQ(f.GetCapacity(), 3072u);
    EXPECT_EQ(f.GetBuffer()[0], 0); // the grown part reads as zeros
    EXPECT_EQ(f.GetBuffer()[2999], 0);
}

TEST(KMemFileTest, ZeroGrowthStepNeverWritesPastTheBuffer)
{
    // No number of zero-sized steps adds up to a capacity, so requests fail and the size stays 0.
    KMemFile f(0);
    EXPECT_FALSE(f.Reserve(1));
    EXPECT_EQ(f.Write("abc", 3), 0u);
    EXPECT_EQ(f.GetSize(), 0u);
    EXPECT_FALSE(f.SetSize(10));
    EXPECT_EQ(f.GetSize(), 0u);
}

TEST(KMemFileTest, DetachHandsOverTheBufferAndCloseEmpties)
{
    KMemFile f(64);
    f.Write("hello", 5);
    // Ownership passes to the caller, who releases the buffer with std::free; the file can be
    // written again afterwards.
    std::uint8_t* buffer = f.Detach();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::memcmp(buffer, "hello", 5), 0);
    std::free(buffer);
    EXPECT_EQ(f.GetSize(), 0u);
    EXPECT_EQ(f.GetCapacity(), 0u);
    EXPECT_EQ(f.GetBuffer(), nullptr);

    f.Write("again", 5);
    EXPECT_EQ(f.GetSize(), 5u);
    f.Close();
    EXPECT_EQ(f.GetSize(), 0u);
    EXPECT_EQ(f.Tell(), 0u);
    EXPECT_EQ(f.GetCapacity(), 0u);
}

} // namespace
