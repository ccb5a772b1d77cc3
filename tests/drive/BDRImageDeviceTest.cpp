/*
 * Exercises a write-once Blu-ray drive that keeps its data in an image file and its ranges and
 * replacement clusters in a side file. The tests format the image or prepare both files by hand,
 * write through the device, and then check the ranges, the replacements and the bytes read back.
 * Prepared files must be in place before a device is made on them. A second device on the same
 * paths has to continue with the state the first one left.
 */
#include "engine/drive/image/BDRImageDevice.h"
#include "engine/drive/commands/MmcRecords.h"
#include "tests/drive/ImageTestKit.h"
#include "tests/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace DrvLib;

namespace {

constexpr uint32_t kCluster = BDRImageDevice::kBlocksPerCluster;

// The block count comes from the byte count, so `bytes` must be a multiple of 2048. The copy is
// needed because the buffer takes a writable pointer.
bool Write(MMDevice& device, uint32_t lba, const std::string& bytes)
{
    std::string copy = bytes;
    ScsiBuffer buffer(copy.data(), uint32_t(copy.size()));
    return device.Write10(lba, uint16_t(bytes.size() / 2048), buffer);
}

std::string Read(MMDevice& device, uint32_t lba, uint16_t count)
{
    // The 'x' filling makes blocks that the read leaves alone differ from blank zeros.
    std::string data(size_t(count) * 2048, 'x');
    ScsiBuffer buffer(data.data(), uint32_t(data.size()));
    EXPECT_TRUE(device.Read10(lba, count, buffer)) << lba;
    return data;
}

class BDRImageTest : public ::testing::Test {
protected:
    std::unique_ptr<BDRImageDevice> Device() { return std::make_unique<BDRImageDevice>(KString(m_image.c_str())); }

    // Must stay the first member: the two paths below are built from it during initialisation.
    TempDir m_dir;
    std::string m_image = m_dir.File("disc.iso");
    std::string m_side = m_dir.File("disc.bdi");
};

} // namespace

TEST_F(BDRImageTest, FormatReserveAndTheSideFile)
{
    auto device = Device();
    std::string block(2048, '\0');
    ScsiBuffer buffer(block.data(), 2048);
    EXPECT_FALSE(device->Read10(0, 1, buffer));
    EXPECT_EQ(device->GetSenseData()[12], 0x30);

    ASSERT_TRUE(device->FormatUnit(FormatUnitList()));
    // Ten 32-bit words: the number of ranges; start, length, last recorded block and next writable
    // cluster of the range; the same four for the spare area; the number of replacements.
    // FFFFFFFFh stands for none.
    std::string expected;
    PutLE(expected, 0, 1, 4);
    for (uint32_t v : {0u, 100000u, 0xFFFFFFFFu, 0u, 100001u, 100u, 0xFFFFFFFFu, 100001u, 0u})
        PutLE(expected, expected.size(), v, 4);
    EXPECT_EQ(TempDir::Read(m_side), expected);
    // A second format is refused and must leave the side file as it was.
    EXPECT_FALSE(device->FormatUnit(FormatUnitList()));
    EXPECT_EQ(device->GetSenseData()[12], 0x30);
    EXPECT_EQ(device->GetSenseData()[13], 0x10);
    EXPECT_EQ(TempDir::Read(m_side), expected);

    // A reservation must be a whole number of clusters; 32005 blocks are not, 32000 are.
    EXPECT_FALSE(device->ReserveTrack(1000 * kCluster + 5, true));
    EXPECT_EQ(device->GetSenseData()[12], 0x24);
    ASSERT_TRUE(device->ReserveTrack(1000 * kCluster, true));
    uint8_t info[kTrackInformationBytes];
    ASSERT_TRUE(device->ReadTrackInformation(2, info, 1));
    // Reserving splits the single range: track 1 keeps 1000 clusters, track 2 starts at block
    // 32000 and gets the other 99000 clusters of the 100000. The start is at byte 8, the size at
    // byte 24.
    EXPECT_EQ(LoadHost32(info + 8), 1000 * kCluster);
    EXPECT_EQ(LoadHost32(info + 24), 99000 * kCluster);
    ASSERT_TRUE(device->ReadTrackInformation(1, info, 1));
    EXPECT_EQ(LoadHost32(info + 24), 1000 * kCluster);
    EXPECT_FALSE(device->ReadTrackInformation(3, info, 1));
    uint8_t disc[kDiscInformationBytes];
    ASSERT_TRUE(device->ReadDiscInformation(disc));
    EXPECT_EQ(disc[6], 2);

    // Another object on the same image continues where this one stopped.
    device.reset();
    EXPECT_EQ(Device()->Ranges().size(), 2u);
}

TEST_F(BDRImageTest, SequentialWritesAdvanceByTheClustersWritten)
{
    auto device = Device();
    ASSERT_TRUE(device->FormatUnit(FormatUnitList()));
    ASSERT_TRUE(Write(*device, 0, CookedSectors(0, 16)));
    EXPECT_EQ(device->Ranges()[0].nextWritable, 0u); // half a cluster
    ASSERT_TRUE(Write(*device, 16, CookedSectors(16, 80)));
    // Blocks 16 to 95 fill up cluster 0 and clusters 1 and 2, so the next writable cluster is 96 /
    // 32 = 3.
    EXPECT_EQ(device->Ranges()[0].nextWritable, 3u);
    EXPECT_EQ(device->Ranges()[0].lastRecorded, 95u);
    EXPECT_FALSE(Write(*device, 5 * kCluster, CookedSectors(160, 1))); // beyond the next writable cluster
    EXPECT_EQ(device->GetSenseData()[12], 0x21);
    EXPECT_TRUE(SameBytes(Read(*device, 0, 96), CookedSectors(0, 96)));
}

TEST_F(BDRImageTest, OverwritesGoToReplacementClusters)
{
    auto device = Device();
    ASSERT_TRUE(device->FormatUnit(FormatUnitList()));
    ASSERT_TRUE(Write(*device, 0, CookedSectors(0, 4 * kCluster)));
    // Blocks 40 to 79 span clusters 1 and 2: each gets its own replacement.
    std::string changed = CookedSectors(1000, 40);
    ASSERT_TRUE(Write(*device, 40, changed));
    // Clusters 0 to 3 are recorded, so the replacements take the next writable ones, 4 and 5, and
    // move that position on to 6.
    ASSERT_EQ(device->Remaps().size(), 2u);
    EXPECT_EQ(device->Remaps().at(1), 4u);
    EXPECT_EQ(device->Remaps().at(2), 5u);
    EXPECT_EQ(device->Ranges()[0].nextWritable, 6u);

    // Blocks 32 to 39 and 80 to 95 share the replaced clusters but were not rewritten, so their
    // old data must have been carried over.
    const std::string expected = CookedSectors(0, 40) + changed + CookedSectors(80, 48);
    EXPECT_TRUE(SameBytes(Read(*device, 0, 128), expected));
    device.reset();
    EXPECT_TRUE(SameBytes(Read(*Device(), 0, 128), expected));
    // The image keeps the logical data at each block's own place too.
    EXPECT_TRUE(SameBytes(TempDir::Read(m_image).substr(0, 128 * 2048), expected));
}

TEST_F(BDRImageTest, FullRangesUseTheSpareAreaThenFail)
{
    // One full range of two clusters and a spare area of one cluster.
    m_dir.Write("disc.iso", CookedSectors(0, 2 * kCluster));
    std::string state;
    for (uint32_t v : {1u, 0u, 2u, 63u, 0xFFFFFFFFu, 100001u, 1u, 0xFFFFFFFFu, 100001u, 0u})
        PutLE(state, state.size(), v, 4);
    m_dir.Write("disc.bdi", state);

    auto device = Device();
    // The range has no writable cluster left, so the replacement for cluster 0 goes to the spare
    // area at 100001, which makes the file 100002 clusters long.
    ASSERT_TRUE(Write(*device, 3, UserData(7777)));
    EXPECT_EQ(device->Remaps().at(0), 100001u);
    EXPECT_EQ(std::filesystem::file_size(m_image), 100002ull * BDRImageDevice::kClusterBytes);
    EXPECT_TRUE(SameBytes(Read(*device, 3, 1), UserData(7777)));

    // No replacement cluster is left: the write fails and changes nothing.
    EXPECT_FALSE(Write(*device, kCluster + 1, UserData(8888)));
    EXPECT_EQ(device->GetSenseData()[12], 0x0C);
    EXPECT_TRUE(SameBytes(Read(*device, kCluster + 1, 1), UserData(kCluster + 1)));
    EXPECT_EQ(device->Remaps().size(), 1u);
}
