/*
 * Checks how one stream of blocks is fanned out to several fake drives through a shared ring, with
 * real worker threads. A typical test sets up its drives, creates a writer over them, queues
 * blocks, calls Finish and then compares what the drives recorded. Gates on the fake drives hold
 * writes back, so the state of a full or half-freed ring can be read without racing the workers.
 * Results that a worker delivers before Finish are polled for.
 */
#include "engine/drive/group/MultiWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/drive/group/WriterThread.h"
#include "engine/support/logging/KLogger.h"
#include "tests/testkit/FakeDevice.h"

using namespace DrvLib;

namespace {

constexpr uint32_t kBlock = MultiWriter::kBlockBytes;

// Polls in real time until the condition holds (false after 10 s).
bool Eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// The bytes depend on seed and position, so a swapped block or a shifted copy fails the
// comparison. As 31 is odd, seeds 0 to 255 all start with different bytes: seed 1 gives 31, 38, 45
// and seed 2 gives 62, 69, 76.
std::vector<uint8_t> Pattern(uint32_t length, uint8_t seed)
{
    std::vector<uint8_t> bytes(length);
    for (uint32_t i = 0; i < length; ++i)
        bytes[i] = uint8_t(seed * 31 + i * 7);
    return bytes;
}

// Sense 02/04/08 is "not ready, long write in progress": the ring is full and the same write may
// be repeated. Any other sense is a real refusal.
bool IsBusy(const uint8_t* sense)
{
    return sense[2] == 0x02 && sense[12] == 0x04 && sense[13] == 0x08;
}

class MultiWriterTest : public ::testing::Test {
protected:
    void SetUp() override { GetLogger()->Clear(); }

    void MakeDrives(int count)
    {
        // The names limit count to 8. A drive's position here is also the number GetFailedDrive
        // reports.
        const char* names[] = {"E:", "F:", "G:", "H:", "I:", "J:", "K:", "L:"};
        for (int i = 0; i < count; ++i) {
            m_drives.push_back(std::make_unique<FakeDevice>(names[i]));
            m_pointers.push_back(m_drives.back().get());
        }
    }
    std::unique_ptr<MultiWriter> Make(bool raw = false)
    {
        auto writer = MultiWriter::Create(m_pointers, raw);
        EXPECT_TRUE(writer);
        return writer;
    }
    // Queues one block, coming back while the ring is full.
    bool Queue(MultiWriter& writer, int32_t lba, uint16_t sectors, std::vector<uint8_t>& data)
    {
        ScsiBuffer buffer(data.data(), uint32_t(data.size()));
        // There is no time limit: with a closed gate and a full ring this would spin for good. A
        // test that fills the ring behind closed gates has to call Write itself.
        while (!writer.Write(lba, sectors, buffer, m_sense)) {
            if (!IsBusy(m_sense))
                return false;
        }
        return true;
    }

    // Owns the drives, while m_pointers only borrows them. Each writer is local to its test body,
    // so it is gone before the fixture destroys the drives its threads use.
    std::vector<std::unique_ptr<FakeDevice>> m_drives;
    std::vector<MMDevice*> m_pointers;
    uint8_t m_sense[kRequestSenseBytes] = {};
};

TEST_F(MultiWriterTest, EveryDriveGetsEveryBlockInOrderThenFlushes)
{
    MakeDrives(3);
    auto writer = Make();
    std::vector<std::vector<uint8_t>> blocks;
    for (int i = 0; i < 80; ++i) { // more than the ring holds
        blocks.push_back(Pattern(kBlock, uint8_t(i)));
        ASSERT_TRUE(Queue(*writer, i * 32, 32, blocks.back()));
    }
    EXPECT_TRUE(writer->Finish());
    EXPECT_EQ(writer->GetFailedDrive(), -1);
    for (auto& drive : m_drives) {
        ASSERT_EQ(drive->writes.size(), blocks.size());
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(drive->writes[i].lba, i * 32);
            EXPECT_EQ(drive->writes[i].count, 32);
            EXPECT_EQ(drive->writes[i].data, blocks[i]);
        }
        EXPECT_EQ(drive->calls, std::vector<std::string>{"FlushCache"});
    }
}

TEST_F(MultiWriterTest, FullRingRefusesWithLongWriteInProgress)
{
    MakeDrives(2);
    // Closed before the writer exists, so no write can complete and free a block while the ring is
    // being filled.
    for (auto& drive : m_drives)
        drive->CloseGate();
    auto writer = Make();
    uint32_t size = 0, free = 0;
    writer->GetBufferState(size, free);
    EXPECT_EQ(size, 2097152u);
    EXPECT_EQ(free, 2097152u);

    std::vector<uint8_t> data = Pattern(4096, 1);
    ScsiBuffer buffer(data.data(), uint32_t(data.size()));
    // Even 4096 bytes take a whole ring block. The ring has 2097152 / 65536 = 32 blocks and
    // accepts 31, so one stays free and the 32nd write is refused.
    for (int i = 0; i < 31; ++i)
        ASSERT_TRUE(writer->Write(i * 2, 2, buffer, m_sense)) << i;
    EXPECT_FALSE(writer->Write(62, 2, buffer, m_sense));
    EXPECT_TRUE(IsBusy(m_sense));
    writer->GetBufferState(size, free);
    EXPECT_EQ(free, kBlock);

    for (auto& drive : m_drives)
        drive->OpenGate();
    EXPECT_TRUE(writer->Finish());
    for (auto& drive : m_drives)
        EXPECT_EQ(drive->writes.size(), 31u);
}

TEST_F(MultiWriterTest, BlockIsFreedOnlyWhenEveryDriveWroteIt)
{
    MakeDrives(2);
    m_drives[1]->CloseGate();
    auto writer = Make();
    std::vector<uint8_t> data = Pattern(2048, 2);
    ASSERT_TRUE(Queue(*writer, 0, 1, data));
    // Both halves are needed: drive 0 is done with the block while drive 1 is still inside its
    // write, so only the slower drive keeps the block in use.
    ASSERT_TRUE(Eventually([&] { return m_drives[0]->writeCount == 1 && m_drives[1]->Waiting() == 1; }));
    uint32_t size = 0, free = 0;
    writer->GetBufferState(size, free);
    EXPECT_EQ(free, size - kBlock);

    m_drives[1]->OpenGate();
    ASSERT_TRUE(Eventually([&] {
        writer->GetBufferState(size, free);
        return free == size;
    }));
    EXPECT_TRUE(writer->Finish());
}

TEST_F(MultiWriterTest, ShortMemoryHalvesTheRing)
{
    MakeDrives(2);
    for (auto& drive : m_drives)
        drive->CloseGate();
    // The full 2 MiB are refused and half of that, 1048576 bytes, is granted: 16 blocks, of which
    // 15 can be filled.
    auto upToOneMegabyte = [](std::size_t bytes) {
        return bytes > 1048576 ? nullptr : std::unique_ptr<uint8_t[]>(new uint8_t[bytes]);
    };
    auto writer = MultiWriter::Create(m_pointers, false, upToOneMegabyte);
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->GetBlockCount(), 16u);
    std::vector<uint8_t> data = Pattern(2048, 3);
    ScsiBuffer buffer(data.data(), 2048);
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(writer->Write(i, 1, buffer, m_sense));
    EXPECT_FALSE(writer->Write(15, 1, buffer, m_sense));
    uint32_t size = 0, free = 0;
    writer->GetBufferState(size, free);
    EXPECT_EQ(size, 1048576u);
    for (auto& drive : m_drives)
        drive->OpenGate();
    EXPECT_TRUE(writer->Finish());

    auto nothing = [](std::size_t) { return std::unique_ptr<uint8_t[]>(); };
    EXPECT_FALSE(MultiWriter::Create(m_pointers, false, nothing));
}

TEST_F(MultiWriterTest, BlocksThatDoNotFitARingBlockAreRefused)
{
    MakeDrives(2);
    auto writer = Make();
    // One byte over the limit is enough. Code 24h is an invalid field in the command, not the busy
    // sense, so repeating the write would not help.
    std::vector<uint8_t> big(kBlock + 1);
    ScsiBuffer tooBig(big.data(), uint32_t(big.size()));
    EXPECT_FALSE(writer->Write(0, 33, tooBig, m_sense));
    EXPECT_EQ(m_sense[12], 0x24);
    ScsiBuffer empty(big.data(), 0);
    // No data with a sector count of 1 is a contradiction and is refused; no data with a count of
    // 0 succeeds. Neither reaches a drive.
    EXPECT_FALSE(writer->Write(0, 1, empty, m_sense));
    EXPECT_TRUE(writer->Write(0, 0, empty, m_sense)); // nothing to write
    EXPECT_TRUE(writer->Finish());
    for (auto& drive : m_drives)
        EXPECT_TRUE(drive->writes.empty());
}

TEST_F(MultiWriterTest, FinishWithNothingQueuedFlushesEveryDrive)
{
    MakeDrives(8);
    auto writer = Make();
    EXPECT_TRUE(writer->Finish());
    EXPECT_TRUE(writer->Finish()); // a second call only repeats the result
    for (auto& drive : m_drives)
        EXPECT_EQ(drive->calls, std::vector<std::string>{"FlushCache"});
}

TEST_F(MultiWriterTest, RawWritingCutsTheLeadInBeforeTheDriveStart)
{
    MakeDrives(1);
    // Minutes from 90 up stand for negative addresses: (97 * 60 + 30) * 75 - 450150 = -11400.
    StoreHost32(m_drives[0]->discInfo + 16, 97u << 16 | 30u << 8); // 97:30:00 = -11400
    auto writer = Make(true);
    std::vector<uint8_t> below = Pattern(26 * 2352, 4), across = Pattern(26 * 2352, 5),
                         endingAtStart = Pattern(26 * 2352, 6);
    // Covers -11450 to -11425, wholly before the start, so the drive never sees it.
    ASSERT_TRUE(Queue(*writer, -11450, 26, below));
    // Covers -11420 to -11395. The 20 sectors before -11400 are cut, 20 * 2352 = 47040 bytes,
    // which leaves 6.
    ASSERT_TRUE(Queue(*writer, -11420, 26, across));
    // Ends exactly at the start. All 26 sectors are cut, yet a write of 0 sectors at -11400 still
    // goes to the drive, unlike the block that ends earlier.
    ASSERT_TRUE(Queue(*writer, -11426, 26, endingAtStart));
    EXPECT_TRUE(writer->Finish());

    const auto& writes = m_drives[0]->writes;
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(int32_t(writes[0].lba), -11400);
    EXPECT_EQ(writes[0].count, 6);
    EXPECT_EQ(writes[0].data, std::vector<uint8_t>(across.begin() + 47040, across.end()));
    EXPECT_EQ(int32_t(writes[1].lba), -11400);
    EXPECT_EQ(writes[1].count, 0);
    EXPECT_TRUE(writes[1].data.empty());
}

TEST_F(MultiWriterTest, ARetriedWriteThatSucceedsKeepsTheDrive)
{
    MakeDrives(2);
    // Each entry makes one attempt at that address fail, so the repeat succeeds and drive 1 still
    // ends up with all four blocks.
    m_drives[1]->failWriteAt = {64};
    auto writer = Make();
    std::vector<uint8_t> data = Pattern(kBlock, 7);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Queue(*writer, i * 32, 32, data));
    EXPECT_TRUE(writer->Finish());
    EXPECT_EQ(m_drives[1]->writes.size(), 4u);
}

TEST_F(MultiWriterTest, ADriveThatKeepsFailingDropsOutAndFailsTheFinish)
{
    MakeDrives(3);
    // Four failures are on offer and one is left at the end, so address 64 gets three attempts.
    // Before that the drive recorded only the blocks at 0 and 32.
    m_drives[1]->failWriteAt = {64, 64, 64, 64};
    auto writer = Make();
    std::vector<uint8_t> data = Pattern(kBlock, 8);
    // Far more than the ring holds: the others must not wait for the
    // failed drive.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(Queue(*writer, i * 32, 32, data)) << i;
    EXPECT_FALSE(writer->Finish());
    EXPECT_EQ(writer->GetFailedDrive(), 1);
    EXPECT_EQ(writer->GetLiveDriveCount(), 2u);
    EXPECT_EQ(m_drives[0]->writes.size(), 100u);
    EXPECT_EQ(m_drives[2]->writes.size(), 100u);
    EXPECT_EQ(m_drives[1]->writes.size(), 2u);
    EXPECT_EQ(m_drives[1]->failWriteAt.size(), 1u) << "tried a bounded number of times";
    // No flush on the failed drive: its sense still tells the write error.
    EXPECT_TRUE(m_drives[1]->calls.empty());
    EXPECT_EQ(m_drives[1]->GetSenseData()[12], 0x0C);
}

TEST_F(MultiWriterTest, AFailedCacheFlushFailsTheFinish)
{
    MakeDrives(2);
    m_drives[0]->failing = {"FlushCache"};
    auto writer = Make();
    std::vector<uint8_t> data = Pattern(2048, 9);
    ASSERT_TRUE(Queue(*writer, 0, 1, data));
    EXPECT_FALSE(writer->Finish());
    EXPECT_EQ(writer->GetFailedDrive(), 0);
}

TEST_F(MultiWriterTest, WhenEveryDriveHasFailedWritesAreRefusedWithItsSense)
{
    MakeDrives(2);
    for (auto& drive : m_drives)
        drive->failing = {"Write10"};
    auto writer = Make();
    std::vector<uint8_t> data = Pattern(2048, 10);
    // Accepted, because Write only queues; the drives fail afterwards on their own threads.
    ASSERT_TRUE(Queue(*writer, 0, 1, data));
    ASSERT_TRUE(Eventually([&] { return writer->GetLiveDriveCount() == 0; }));
    ScsiBuffer buffer(data.data(), 2048);
    EXPECT_FALSE(writer->Write(1, 1, buffer, m_sense));
    EXPECT_EQ(m_sense[2], 0x03);
    EXPECT_EQ(m_sense[12], 0x0C);
    EXPECT_FALSE(writer->Finish());
    EXPECT_EQ(writer->GetFailedDrive(), 0);
}

TEST_F(MultiWriterTest, DestroyingAWriterWithBlocksQueuedStopsItsThreads)
{
    MakeDrives(2);
    // Cancelling has to open the gate, or the blocked write would never return and the destructor
    // would wait for it forever.
    m_drives[0]->gateOpensOnCancel = true;
    m_drives[0]->CloseGate();
    auto writer = Make();
    std::vector<uint8_t> data = Pattern(2048, 11);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Queue(*writer, i, 1, data));
    ASSERT_TRUE(Eventually([&] { return m_drives[0]->Waiting() == 1; }));
    writer.reset(); // returns once the blocked write comes back
    // The write in progress ends; the four still queued are dropped.
    EXPECT_EQ(m_drives[0]->writeCount, 1u);
}

} // namespace
