#include "engine/support/threads/KCircularBuffer.h"
#include "engine/support/threads/KThread.h"
#include "tests/testkit/LambdaThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace {

std::vector<std::uint8_t> Sequence(std::size_t n, std::uint8_t first = 1)
{
    std::vector<std::uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

TEST(KCircularBufferTest, RingOfEightHoldsSevenAndAWriterBlocksUntilTheReaderTakesSome)
{
    KCircularBuffer ring;
    ring.Allocate(8);
    EXPECT_EQ(ring.FreeSpace(), 7u);

    const auto input = Sequence(10);
    std::atomic<bool> written{false};
    LambdaThread writer([&](LambdaThread&) {
        EXPECT_TRUE(ring.Write(input.data(), 10));
        written = true;
    });
    ASSERT_TRUE(writer.Start());
    while (ring.UsedSpace() < 7)
        KThread::Yield();
    EXPECT_EQ(ring.FreeSpace(), 0u);
    EXPECT_FALSE(written); // three bytes cannot have gone anywhere yet

    std::vector<std::uint8_t> output(10);
    EXPECT_EQ(ring.Read(output.data(), 5, true), 5);
    EXPECT_EQ(ring.Read(output.data() + 5, 5, true), 5);
    writer.Join();
    EXPECT_TRUE(written);
    EXPECT_EQ(output, input);
    EXPECT_EQ(ring.UsedSpace(), 0u);
}

TEST(KCircularBufferTest, WritesAndReadsWrapAtTheEndOfTheStorage)
{
    KCircularBuffer ring;
    ring.Allocate(8);
    std::vector<std::uint8_t> out(8);
    const auto a = Sequence(6, 10);
    ASSERT_TRUE(ring.Write(a.data(), 6));
    ASSERT_EQ(ring.Read(out.data(), 6, true), 6);

    // Write position 6: two bytes reach the end exactly, wrapping to 0.
    const auto b = Sequence(2, 20);
    ASSERT_TRUE(ring.Write(b.data(), 2));
    // Now 6 bytes across the wrap: the read must follow it.
    const auto c = Sequence(5, 30);
    ASSERT_TRUE(ring.Write(c.data(), 5));
    EXPECT_EQ(ring.UsedSpace(), 7u);
    ASSERT_EQ(ring.Read(out.data(), 7, true), 7);
    const std::vector<std::uint8_t> expected{20, 21, 30, 31, 32, 33, 34};
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 7), expected);
}

TEST(KCircularBufferTest, PeekGivesHeldBytesInPlaceUpToTheWrapAndReleaseFreesThem)
{
    KCircularBuffer ring;
    ring.Allocate(8);
    const auto a = Sequence(6, 10);
    ASSERT_TRUE(ring.Write(a.data(), 6));
    std::vector<std::uint8_t> out(8);
    ASSERT_EQ(ring.Read(out.data(), 5, true), 5);
    // Held: 15 at position 5, then 20..24 across the wrap.
    const auto b = Sequence(5, 20);
    ASSERT_TRUE(ring.Write(b.data(), 5));

    const std::uint8_t* data = nullptr;
    ASSERT_EQ(ring.Peek(data, 2), 2); // the limit
    EXPECT_EQ(data[0], 15);
    EXPECT_EQ(data[1], 20);
    EXPECT_EQ(ring.UsedSpace(), 6u);    // peeking takes nothing
    ASSERT_EQ(ring.Peek(data, 100), 3); // the storage's end
    ring.Release(3);
    EXPECT_EQ(ring.FreeSpace(), 4u);
    ASSERT_EQ(ring.Peek(data, 100), 3);
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + 3), (std::vector<std::uint8_t>{22, 23, 24}));
    ring.Release(3);
    ring.SetEnd();
    EXPECT_EQ(ring.Peek(data, 100), -1);
}

TEST(KCircularBufferTest, ReserveGivesFreeRoomInOnePieceAndCommitMakesItReadable)
{
    KCircularBuffer ring;
    ring.Allocate(8);
    std::uint8_t* room = nullptr;
    auto fill = [&](std::uint8_t first, std::uint32_t asked) {
        const int got = ring.Reserve(room, asked);
        for (int i = 0; i < got; ++i)
            room[i] = std::uint8_t(first + i);
        ring.Commit(std::uint32_t(got));
        return got;
    };
    // An empty ring has the room asked for, up to the byte that stays free.
    EXPECT_EQ(fill(10, 100), 7);
    std::vector<std::uint8_t> out(8);
    ASSERT_EQ(ring.Read(out.data(), 7, true), 7);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[6], 16);
    // Write position 7: one byte to the storage's end, then from 0.
    EXPECT_EQ(fill(20, 5), 1);
    EXPECT_EQ(fill(30, 5), 5);
    ASSERT_EQ(ring.Read(out.data(), 6, true), 6);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 6),
              (std::vector<std::uint8_t>{20, 30, 31, 32, 33, 34}));

    // A writer waiting for room goes on when the reader frees enough.
    EXPECT_EQ(fill(40, 2), 2); // positions 5 and 6; read position 5
    EXPECT_EQ(fill(42, 1), 1); // position 7: the storage's end
    EXPECT_EQ(fill(43, 4), 4); // 0..3; only byte 4 stays free
    std::atomic<int> reserved{-2};
    LambdaThread writer([&](LambdaThread&) { reserved = ring.Reserve(room, 3); });
    ASSERT_TRUE(writer.Start());
    ASSERT_EQ(ring.Read(out.data(), 3, true), 3);
    writer.Join();
    EXPECT_EQ(reserved.load(), 3);

    ring.Abort();
    ring.Commit(3); // nothing after an abort
    EXPECT_EQ(ring.UsedSpace(), 0u);
    EXPECT_EQ(ring.Reserve(room, 3), -1);
}

TEST(KCircularBufferTest, ReadAtTheEndOfTheStream)
{
    struct Case {
        const char* name;
        std::uint32_t present;
        std::uint32_t asked;
        bool waitForAll;
        int expected;
    } cases[] = {
        {"partial, not waiting, returns what is there", 60, 100, false, 60},
        // Bytes already copied are the stream's last: they are delivered.
        {"partial, waiting for all, delivers the tail", 60, 100, true, 60},
        {"nothing left", 0, 100, true, -1},
        {"exact", 100, 100, true, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KCircularBuffer ring;
        ring.Allocate(256);
        const auto input = Sequence(c.present);
        ASSERT_TRUE(ring.Write(input.data(), c.present));
        ring.SetEnd();
        EXPECT_TRUE(ring.IsEnd());
        std::vector<std::uint8_t> out(c.asked);
        ASSERT_EQ(ring.Read(out.data(), c.asked, c.waitForAll), c.expected);
        if (c.expected > 0) {
            EXPECT_TRUE(std::equal(input.begin(), input.end(), out.begin()));
        }
        EXPECT_EQ(ring.Read(out.data(), c.asked, c.waitForAll), -1);
        // A late write is not an error.
        const std::uint8_t late = 0;
        EXPECT_TRUE(ring.Write(&late, 1));
    }
}

TEST(KCircularBufferTest, AbortReleasesBothBlockedSides)
{
    KCircularBuffer full;
    full.Allocate(4);
    const auto input = Sequence(8);
    std::atomic<int> writeResult{-1};
    LambdaThread writer([&](LambdaThread&) { writeResult = full.Write(input.data(), 8) ? 1 : 0; });

    KCircularBuffer empty;
    empty.Allocate(4);
    std::atomic<int> readResult{0};
    LambdaThread reader([&](LambdaThread&) {
        std::uint8_t out[4];
        readResult = empty.Read(out, 4, false);
    });

    ASSERT_TRUE(writer.Start());
    ASSERT_TRUE(reader.Start());
    while (full.UsedSpace() < 3)
        KThread::Yield();
    full.Abort();
    empty.Abort();
    writer.Join();
    reader.Join();
    EXPECT_EQ(writeResult, 0);
    EXPECT_EQ(readResult, -1);
    EXPECT_EQ(full.UsedSpace(), 0u);

    // The abort sticks, also across a new allocation.
    full.Allocate(16);
    EXPECT_FALSE(full.Write(input.data(), 1));
    std::uint8_t out[1];
    EXPECT_EQ(full.Read(out, 1, false), -1);

    // Until a restart, which also clears the end of the stream before it.
    full.SetEnd();
    full.Restart();
    EXPECT_FALSE(full.IsEnd());
    EXPECT_EQ(full.FreeSpace(), 15u);
    ASSERT_TRUE(full.Write(input.data(), 8));
    std::uint8_t again[8];
    EXPECT_EQ(full.Read(again, 8, true), 8);
    EXPECT_EQ(std::vector<std::uint8_t>(again, again + 8), input);
}

TEST(KCircularBufferTest, RingTooSmallOrMissingRefusesWrites)
{
    const std::uint8_t byte = 7;
    for (int size : {-1, 0, 1}) {
        SCOPED_TRACE(size);
        KCircularBuffer ring;
        if (size >= 0)
            ring.Allocate(static_cast<std::uint32_t>(size));
        EXPECT_FALSE(ring.Write(&byte, 1));
        EXPECT_TRUE(ring.Write(&byte, 0));
    }
}

TEST(KCircularBufferTest, CancelledConsumerLeavesItsRead)
{
    KCircularBuffer ring;
    ring.Allocate(64);
    std::atomic<int> result{0};
    std::atomic<bool> entered{false};
    LambdaThread reader([&](LambdaThread&) {
        std::uint8_t out[16];
        entered = true;
        result = ring.Read(out, 16, true);
    });
    ASSERT_TRUE(reader.Start());
    while (!entered)
        KThread::Yield();
    reader.Cancel();
    reader.Join();
    EXPECT_EQ(result, -1);
}

// Odd chunk sizes on both sides over a ring that is not a multiple of
// either: every byte arrives once and in order.
TEST(KCircularBufferTest, StreamArrivesWholeBetweenTwoThreads)
{
    constexpr std::size_t total = 3 * 1024 * 1024 + 17;
    std::vector<std::uint8_t> input(total);
    std::mt19937 random(42);
    for (auto& b : input)
        b = static_cast<std::uint8_t>(random());

    KCircularBuffer ring;
    ring.Allocate(10007);
    LambdaThread producer([&](LambdaThread&) {
        std::mt19937 sizes(1);
        std::size_t done = 0;
        while (done < total) {
            const std::size_t n = std::min<std::size_t>(1 + sizes() % 30000, total - done);
            ASSERT_TRUE(ring.Write(input.data() + done, static_cast<std::uint32_t>(n)));
            done += n;
        }
        ring.SetEnd();
    });
    ASSERT_TRUE(producer.Start());

    std::vector<std::uint8_t> output;
    output.reserve(total);
    std::vector<std::uint8_t> chunk(40000);
    std::mt19937 sizes(2);
    for (;;) {
        const auto want = static_cast<std::uint32_t>(1 + sizes() % chunk.size());
        const int got = ring.Read(chunk.data(), want, sizes() % 2 == 0);
        if (got < 0)
            break;
        ASSERT_GT(got, 0);
        output.insert(output.end(), chunk.begin(), chunk.begin() + got);
    }
    producer.Join();
    ASSERT_EQ(output.size(), input.size());
    EXPECT_TRUE(output == input);
}

} // namespace
