/*
 * Drives the disc image recorders through the calls a burn makes and checks both what they report
 * and where their blocks end up in the image file. Blocks go in through WriteBlocks with contents
 * that name their own LBA, so a block landing at a wrong offset shows up when the file is read
 * back by path. That read has to follow a flush, a close or the end of the device's scope. Other
 * cases check which recorder or player class the factories pick, and the last one runs a whole
 * burn and read through the device manager.
 */
#include "engine/drive/device/DeviceManager.h"
#include "engine/drive/device/IImageDeviceFactory.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/image/BDRImageDevice.h"
#include "engine/drive/image/CueBinImageDevice.h"
#include "engine/drive/image/ImageDeviceFactory.h"
#include "engine/drive/image/VDImageDevice.h"
#include "engine/support/logging/KLogger.h"
#include "tests/drive/DriveTestLog.h"
#include "tests/drive/ImageTestKit.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace DrvLib;

namespace {

// The block count is the byte count divided by blockBytes, so bytes must be a whole number of
// blocks and at most 65535 of them. A negative lba is passed as its two's complement: -150 becomes
// 0xFFFFFF6A.
bool WriteBlocks(MMDevice& device, int32_t lba, const std::string& bytes, uint32_t blockBytes)
{
    // ScsiBuffer is given a writable pointer while bytes is const, so the data is copied; the copy
    // has to live until Write10 returns.
    std::string copy = bytes;
    ScsiBuffer buffer(copy.data(), uint32_t(copy.size()));
    return device.Write10(uint32_t(lba), uint16_t(bytes.size() / blockBytes), buffer);
}

// Gives null both for an empty pointer and for a device of another class. The result does not own
// the device: when a temporary is passed in, it may only be compared with null within the same
// expression.
template <class T>
T* As(const std::unique_ptr<ImageDeviceBase>& device)
{
    return dynamic_cast<T*>(device.get());
}

} // namespace

TEST(ImageRecorders, FactoriesChooseByFileMediumAndProject)
{
    TempDir dir;
    const KString fresh(dir.File("new.img").c_str());
    EXPECT_NE(As<CDImageDevice>(CreateImageDevice(fresh, true, MediumType::CDRW, nullptr)), nullptr);
    EXPECT_NE(As<DVDImageDevice>(CreateImageDevice(fresh, true, MediumType::DVDPlusRW, nullptr)), nullptr);
    EXPECT_NE(As<BDREImageDevice>(CreateImageDevice(fresh, true, MediumType::BDRE, nullptr)), nullptr);
    // Kept in a variable, unlike the ones above, because it is asked a second question: this
    // recorder does not call its image fresh even for a new file.
    auto bdr = CreateImageDevice(fresh, true, MediumType::BDR, nullptr);
    ASSERT_NE(As<BDRImageDevice>(bdr), nullptr);
    EXPECT_FALSE(bdr->IsFreshImage());

    // The log is shared by the whole process, so older lines are cleared before looking for the
    // one this call must write.
    GetLogger()->Clear();
    EXPECT_EQ(CreateImageDevice(fresh, true, MediumType::Unknown, GetLogger()), nullptr);
    const auto lines = EngineLogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Could not create image device for UNKNOWN disc type."),
              lines.end());

    // An existing image is played, except for the projects that always
    // record a CUE/BIN pair.
    const KString existing(dir.Write("disc.iso", CookedSectors(0, 20)).c_str());
    EXPECT_NE(As<VDImageDevice>(CreateImageDeviceForProject(existing, true, MediumType::CDRW, nullptr, 2)), nullptr);
    EXPECT_NE(As<VDImageDevice>(CreateImageDeviceForProject(existing, true, MediumType::BDR, nullptr, kNoProject)),
              nullptr);
    // Projects 0, 4 and 9 each get a recorder class of their own although the file exists, whereas
    // 2 and kNoProject above got the player.
    EXPECT_NE(As<CDAudioImageDevice>(CreateImageDeviceForProject(existing, true, MediumType::CDRW, nullptr, 0)),
              nullptr);
    EXPECT_NE(As<CDVCDImageDevice>(CreateImageDeviceForProject(existing, true, MediumType::CDRW, nullptr, 4)), nullptr);
    EXPECT_NE(As<CDMixedModeImageDevice>(CreateImageDeviceForProject(existing, true, MediumType::CDRW, nullptr, 9)),
              nullptr);
}

TEST(ImageRecorders, CdRecorderKeepsLayoutAndBlockPositions)
{
    TempDir dir;
    const std::string path = dir.File("cd.iso");
    CDImageDevice device(KString(path.c_str()), true);
    uint8_t info[kTrackInformationBytes];
    ASSERT_TRUE(device.ReadTrackInformation(1, info, 1));
    // Before the first write the size field holds this marker instead of a block count.
    EXPECT_EQ(LoadHost32(info + 24), 0xFFFFFF00u);

    // A pregap sent before LBA 0 is dropped; blocks written again or out of
    // order land at their own place.
    ASSERT_TRUE(WriteBlocks(device, -150, std::string(150 * 2048, 'p'), 2048));
    ASSERT_TRUE(WriteBlocks(device, 0, CookedSectors(0, 10), 2048));
    // Leaves a gap at blocks 10 to 19 that the next write fills; block 3 is then written a second
    // time. The file must still come out as 25 blocks in order.
    ASSERT_TRUE(WriteBlocks(device, 20, CookedSectors(20, 5), 2048));
    ASSERT_TRUE(WriteBlocks(device, 10, CookedSectors(10, 10), 2048));
    ASSERT_TRUE(WriteBlocks(device, 3, CookedSectors(3, 1), 2048));
    // The device stays open while the file is read by path, so buffered data has to be pushed out
    // first.
    ASSERT_TRUE(device.FlushCache(0, false));
    EXPECT_TRUE(SameBytes(TempDir::Read(path), CookedSectors(0, 25)));

    ASSERT_EQ(device.Layout().tracks.size(), 1u);
    // The pregap is not in the file, yet it still sets where the track starts.
    EXPECT_EQ(device.Layout().tracks[0].start, -150);
    ASSERT_TRUE(device.ReadTrackInformation(1, info, 1));
    EXPECT_EQ(int32_t(LoadHost32(info + 8)), -150);
    // 150 pregap blocks plus the 25 data blocks.
    EXPECT_EQ(LoadHost32(info + 24), 175u);
    EXPECT_FALSE(device.ReadTrackInformation(2, info, 1));
    // Byte 12 of SCSI sense data is the additional sense code; 0x24 says that a field of the
    // command was invalid, here the track number.
    EXPECT_EQ(device.GetSenseData()[12], 0x24);
    uint8_t disc[kDiscInformationBytes];
    ASSERT_TRUE(device.ReadDiscInformation(disc));
    EXPECT_EQ(disc[2], 0x1E);
    EXPECT_EQ(disc[4], 1);
}

TEST(ImageRecorders, DvdAndBdReRecordersWriteAtTheBlocksOwnOffsets)
{
    TempDir dir;
    const std::string path = dir.File("dvd.iso");
    {
        DVDImageDevice dvd(KString(path.c_str()), true);
        // The highest block comes first, so the file is extended at once and the next write has to
        // go back. Block 11 then directly follows block 10.
        ASSERT_TRUE(WriteBlocks(dvd, 100, UserData(100), 2048));
        ASSERT_TRUE(WriteBlocks(dvd, 10, UserData(10), 2048));
        ASSERT_TRUE(WriteBlocks(dvd, 11, UserData(11), 2048));
        // Answered as a recorder does, so write tasks that flush finish.
        EXPECT_TRUE(dvd.FlushCache(0, false));
        EXPECT_TRUE(dvd.CloseTrackDVD(2, 0));
        uint8_t info[kTrackInformationBytes];
        // Track 7 was never written, but this recorder answers with its fixed track size, while
        // the CD and BD-RE recorders refuse track 2.
        ASSERT_TRUE(dvd.ReadTrackInformation(7, info, 1));
        EXPECT_EQ(LoadHost32(info + 24), DVDImageDevice::kTrackSize);
        EXPECT_EQ(dvd.GetMediumType(), MediumType::DVDPlusRW);
    }
    const std::string image = TempDir::Read(path);
    // Block 100 is the last one, which makes 101 blocks including the unwritten ones before it.
    ASSERT_EQ(image.size(), 101u * 2048);
    EXPECT_TRUE(SameBytes(image.substr(100 * 2048), UserData(100)));
    EXPECT_TRUE(SameBytes(image.substr(10 * 2048, 2048), UserData(10)));
    EXPECT_TRUE(SameBytes(image.substr(11 * 2048, 2048), UserData(11)));

    // A read between two writes moves the stream: the second write still
    // lands at its own block.
    const std::string kept = dir.Write("kept.iso", std::string(8 * 2048, '\0'));
    {
        // Opened with false, the file keeps its eight blocks, as the size check below confirms.
        DVDImageDevice dvd(KString(kept.c_str()), false);
        ASSERT_TRUE(WriteBlocks(dvd, 0, UserData(0), 2048));
        std::string sector(2048, '\1');
        ScsiBuffer read(sector.data(), 2048);
        // Reading block 5 leaves the stream at block 6, while the write before it ended at block
        // 1. A recorder that trusted its last write position would put the next block at 6.
        ASSERT_TRUE(dvd.Read10(5, 1, read));
        ASSERT_TRUE(WriteBlocks(dvd, 1, UserData(1), 2048));
    }
    const std::string rewritten = TempDir::Read(kept);
    ASSERT_EQ(rewritten.size(), 8u * 2048);
    EXPECT_TRUE(SameBytes(rewritten.substr(2048, 2048), UserData(1)));
    // From block 2 on there must be nothing but zeros, so no stray copy landed behind the read.
    EXPECT_EQ(rewritten.find_first_not_of('\0', 2 * 2048), std::string::npos);

    BDREImageDevice bd(KString(dir.File("bd.iso").c_str()), true);
    uint8_t info[kTrackInformationBytes];
    ASSERT_TRUE(bd.ReadTrackInformation(1, info, 1));
    EXPECT_EQ(LoadHost32(info + 24), BDREImageDevice::kEmptyTrackSize);
    ASSERT_TRUE(WriteBlocks(bd, 70, UserData(70), 2048));
    ASSERT_TRUE(bd.ReadTrackInformation(1, info, 1));
    // Block 70 is the highest written, so 71 blocks are in use, yet the track is reported as 128
    // blocks with 127 as its last address.
    EXPECT_EQ(LoadHost32(info + 24), 128u);
    EXPECT_EQ(LoadHost32(info + 28), 127u);
    EXPECT_FALSE(bd.ReadTrackInformation(2, info, 1));
    // A blanked image starts a new file: the block after the last one
    // written still goes to its own offset there.
    ASSERT_TRUE(bd.Blank(0));
    // Block 71 follows block 70 of the old file. If the expected next position survived the
    // blanking, the seek would be skipped and the data would land at offset 0 of the new file.
    ASSERT_TRUE(WriteBlocks(bd, 71, UserData(71), 2048));
    // The device is still in scope, so the file is closed by hand before it is read.
    bd.CloseFile();
    const std::string blanked = TempDir::Read(dir.File("bd.iso"));
    ASSERT_EQ(blanked.size(), 72u * 2048);
    EXPECT_EQ(blanked.find_first_not_of('\0'), 71u * 2048);
}

// A data image goes to the CD recorder when it fits, else to the BD-RE
// recorder, and the capacity that recorder reports does hold it.
TEST(ImageRecorders, DataImagesGoToARecorderThatHoldsThem)
{
    TempDir dir;
    // The pairs sit on the edges: a full CD still goes to the CD recorder and one sector more goes
    // to BD-RE, even though a DVD image would hold that too.
    const struct {
        uint64_t sectors;
        uint8_t medium;
    } cases[] = {
        {1, MediumType::CDRW},
        {CDImageDevice::kCapacitySectors, MediumType::CDRW},
        {CDImageDevice::kCapacitySectors + 1, MediumType::BDRE},
        {DVDImageDevice::kTrackSize + 1, MediumType::BDRE},
        {62500864, MediumType::BDRE}, // a four-layer BD
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sectors);
        const MediumType medium = ImageMediumForSectors(c.sectors);
        EXPECT_EQ(medium.value, c.medium);
        // Each round uses the same file name; the device of the round before is gone by then, as
        // it ends with the loop body.
        auto device = CreateImageDevice(KString(dir.File("fresh.iso").c_str()), true, medium, nullptr);
        ASSERT_NE(device, nullptr);
        EXPECT_GE(GetMediumCapacity(*device), c.sectors);
    }
}

// The device manager's image device, as the engine object picks it for a DVD project.
class DvdImageFactory : public RavIZA::IImageDeviceFactory {
public:
    MMDevice* CreateImageDevice(const KString& path) override
    {
        // The DrvLib:: prefix is needed, since the plain name would find this member function
        // first. release() hands the device over to the caller, who must delete it.
        return DrvLib::CreateImageDevice(path, true, MediumType::DVDPlusRW, GetLogger()).release();
    }
};

TEST(ImageRecorders, DeviceManagerBurnsIntoTheImageDevice)
{
    TempDir dir;
    FakeCallBacks callbacks;
    // Declared before the manager, which is given its address, so it outlives the manager.
    DvdImageFactory factory;
    RavIZA::DeviceManager manager(&callbacks, RavIZA::TransportFactories{});
    manager.Initialize(true, &factory);
    const std::string path = dir.File("burned.iso");
    ASSERT_TRUE(manager.SetImageFilePath(KString(path.c_str())));
    {
        auto device = manager.OpenBurnDevice();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->GetMediumType(), MediumType::DVDPlusRW);
        ASSERT_TRUE(WriteBlocks(*device, 0, CookedSectors(0, 32), 2048));
        ASSERT_TRUE(device->FlushCache(0, false));
    }
    EXPECT_TRUE(SameBytes(TempDir::Read(path), CookedSectors(0, 32)));
    // Opened again, the image is there to be read.
    auto reader = manager.OpenReadDevice();
    ASSERT_NE(dynamic_cast<VDImageDevice*>(reader.get()), nullptr);
    std::string block(2048, '\0');
    ScsiBuffer buffer(block.data(), 2048);
    // Block 31 is the last of the 32 burned, so reading it also shows that the end of the image
    // was written.
    ASSERT_TRUE(reader->Read10(31, 1, buffer));
    EXPECT_TRUE(SameBytes(block, UserData(31)));
}
