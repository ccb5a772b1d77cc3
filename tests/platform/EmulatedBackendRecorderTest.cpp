/*
 * Runs software recorders behind the emulated backend, from a drive-set text file down to SCSI
 * answers. The fixture writes a disc image and a set file into a temporary folder; a test then
 * builds the storage from that file, opens handles by path and sends command blocks through them.
 * Handles opened on one drive must reach the same recorder state, also from several threads, and a
 * drive whose recorder cannot be created must end up as a problem entry instead of a listed drive.
 */
#include "platform/emulated/EmulatedStorage.h"
#include "platform/recorder/SoftwareRecorder.h"

#include "tests/platform/StorageTestDisc.h"
#include "tests/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Platform;

namespace {

constexpr uint32_t kBlocks = 64;

class EmulatedBackendRecorderTest : public ::testing::Test {
protected:
    EmulatedBackendRecorderTest()
    {
        m_dir.Write("disc.iso", DiscPatternImage(kBlocks));
        // The backing name is relative and resolves beside the set file, which is why both files
        // go into the same folder.
        m_setFile = m_dir.Write("drives.txt", "[E:]\n"
                                              "vendor = ACME\n"
                                              "product = TEST DRIVE\n"
                                              "revision = 9.99\n"
                                              "writes = DVD+R DVD+RW\n"
                                              "medium = DVD-ROM\n"
                                              "backing = disc.iso\n");
    }

    TempDir m_dir;
    std::string m_setFile;
};

TEST_F(EmulatedBackendRecorderTest, HandlesOnOneDriveShareItsRecorder)
{
    auto storage = EmulatedStorage::FromFile(m_setFile);
    ASSERT_TRUE(storage->Problems().empty()) << storage->Problems().front();
    auto first = storage->Open("\\\\.\\E:");
    auto second = storage->Open(storage->ListDrives().at(0).interfacePath);
    ASSERT_TRUE(first && second);

    std::vector<uint8_t> inquiry(56);
    ASSERT_TRUE(CommandSucceeded(SendCommand(*first, {0x12, 0, 0, 0, 56, 0}, DataDirection::In, inquiry)));
    // INQUIRY text fields have fixed widths padded with spaces: vendor 8, product 16 and revision
    // 4 characters, so bytes 8 to 35.
    EXPECT_EQ(std::string(inquiry.begin() + 8, inquiry.begin() + 36), "ACME    TEST DRIVE      9.99");

    std::vector<uint8_t> block(2048);
    ASSERT_TRUE(CommandSucceeded(SendCommand(*second, Read10Cdb(5, 1), DataDirection::In, block)));
    EXPECT_TRUE(HoldsDiscPattern(block, 5));

    // The medium locked through one handle cannot be ejected through the other.
    std::vector<uint8_t> none;
    ASSERT_TRUE(CommandSucceeded(SendCommand(*first, {0x1E, 0, 0, 0, 1, 0}, DataDirection::None, none)));
    EXPECT_FALSE(second->EjectMedia());
    ASSERT_TRUE(CommandSucceeded(SendCommand(*first, {0x1E, 0, 0, 0, 0, 0}, DataDirection::None, none)));
    EXPECT_TRUE(second->EjectMedia());

    // TEST UNIT READY through the first handle must see the eject done through the second: sense
    // key 2 is not ready, and code 0x3A is medium not present.
    const auto result = SendCommand(*first, {0, 0, 0, 0, 0, 0}, DataDirection::None, none);
    EXPECT_EQ(result.scsiStatus, 2);
    EXPECT_EQ(result.sense[2] & 0x0f, 0x02);
    EXPECT_EQ(result.sense[12], 0x3A);
}

TEST_F(EmulatedBackendRecorderTest, ManyThreadsReadAndLockThroughTheirOwnHandles)
{
    auto storage = EmulatedStorage::FromFile(m_setFile);
    constexpr int kThreads = 4;
    constexpr uint32_t kRounds = 60;
    std::atomic<int> badReads{0};
    std::atomic<int> locksWon{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            auto handle = storage->Open("\\\\.\\E:");
            if (!handle) {
                // A failed open counts as a bad read, so the check after the join reports it.
                ++badReads;
                return;
            }
            std::vector<uint8_t> block(2048);
            for (uint32_t round = 0; round < kRounds; ++round) {
                // The step of 7 shares no factor with 64, so the 60 rounds of a thread read 60
                // different blocks. Thread 1 in round 10 reads 71 % 64 = 7.
                const uint32_t lba = (round * 7 + static_cast<uint32_t>(t)) % kBlocks;
                if (!CommandSucceeded(SendCommand(*handle, Read10Cdb(lba, 1), DataDirection::In, block)) ||
                    !HoldsDiscPattern(block, lba))
                    ++badReads;
                // Losing the lock to another thread is normal here; a winner must release it or
                // the others stay shut out.
                if (handle->LockExclusive("reader")) {
                    ++locksWon;
                    handle->UnlockExclusive();
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(badReads.load(), 0);
    EXPECT_GT(locksWon.load(), 0);
}

TEST_F(EmulatedBackendRecorderTest, RecorderThatCannotBeMadeIsReported)
{
    // This replaces the fixture's set file, so it has to happen before FromFile reads it.
    m_dir.Write("drives.txt", "[E:]\nwrites = CD-R\nmedium = BD-R\n[F:]\nmedium = none\n");
    auto storage = EmulatedStorage::FromFile(m_setFile);
    ASSERT_EQ(storage->ListDrives().size(), 1u);
    EXPECT_EQ(storage->ListDrives()[0].driveString, "F:");
    ASSERT_EQ(storage->Problems().size(), 1u);
    // With start position 0, rfind matches at the beginning or not at all, which makes this a
    // prefix test.
    EXPECT_EQ(storage->Problems()[0].rfind("drive E: left out: ", 0), 0u) << storage->Problems()[0];
}

} // namespace
