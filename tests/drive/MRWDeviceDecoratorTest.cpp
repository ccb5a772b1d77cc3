/*
 * Checks the translation between the logical block addresses a caller uses and the physical
 * addresses on an MRW disc, and the test that recognises such a disc. A fake drive holds a few
 * marked blocks and records what it is asked, so the tests see both the returned data and the
 * addresses sent down. Only Read10 is translated here; raw reads and writes go through as given.
 */
#include "engine/drive/group/MRWDeviceDecorator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/testkit/FakeDevice.h"

using namespace DrvLib;

namespace {

std::vector<uint8_t> BlockStartingWith(const char* text)
{
    std::vector<uint8_t> block(2048, 0);
    std::memcpy(block.data(), text, std::strlen(text));
    return block;
}

TEST(MRWDeviceDecoratorTest, LogicalAddressesSkipTheRemappedAreas)
{
    // Address 0 lies at 1280, and each full run of 4352 logical blocks adds a gap of 256. So 8704,
    // two full runs, becomes 8704 + 1280 + 2 * 256 = 10496.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 1280}, {4351, 5631}, {4352, 5888}, {8704, 10496}};
    for (auto [logical, physical] : cases)
        EXPECT_EQ(MRWDeviceDecorator::PhysicalAddress(logical), physical) << logical;
}

TEST(MRWDeviceDecoratorTest, ReadsEachBlockAtItsPhysicalAddress)
{
    auto owned = std::make_unique<FakeDevice>("E:");
    // The decorator takes ownership below; this borrowed pointer stays usable only while the
    // decorator lives.
    FakeDevice* drive = owned.get();
    drive->blocks[5630] = BlockStartingWith("A");
    drive->blocks[5631] = BlockStartingWith("B");
    drive->blocks[5888] = BlockStartingWith("C");
    MRWDeviceDecorator mrw(std::move(owned));
    std::vector<uint8_t> data(3 * 2048);
    ScsiBuffer buffer(data.data(), uint32_t(data.size()));
    // The three blocks straddle a gap: 4350 and 4351 are adjacent on the disc, but 4352 jumps to
    // 5888.
    ASSERT_TRUE(mrw.Read10(4350, 3, buffer));
    EXPECT_EQ(drive->readAddresses, (std::vector<uint32_t>{5630, 5631, 5888}));
    EXPECT_EQ(data[0], 'A');
    EXPECT_EQ(data[2048], 'B');
    EXPECT_EQ(data[4096], 'C');

    // A failed block read ends the read with the drive's sense.
    drive->failing = {"Read10"};
    data.assign(data.size(), 0);
    EXPECT_FALSE(mrw.Read10(4350, 3, buffer));
    EXPECT_EQ(mrw.GetSenseData()[12], 0x0C) << "the wrapped drive's sense";

    // Room for one block when two are asked for: the read is refused before the drive sees a
    // command. A count of zero succeeds.
    ScsiBuffer tooShort(data.data(), 2048);
    drive->readAddresses.clear();
    EXPECT_FALSE(mrw.Read10(0, 2, tooShort));
    EXPECT_TRUE(drive->readAddresses.empty());
    EXPECT_TRUE(mrw.Read10(0, 0, tooShort));
}

TEST(MRWDeviceDecoratorTest, OtherOperationsReachTheDriveUnchanged)
{
    auto owned = std::make_unique<FakeDevice>("E:");
    FakeDevice* drive = owned.get();
    drive->medium = MediumType::CDRW;
    drive->readData = {7};
    MRWDeviceDecorator mrw(std::move(owned));
    EXPECT_EQ(mrw.GetMediumType(), MediumType::CDRW);
    ScsiBuffer raw(2352);
    EXPECT_TRUE(mrw.ReadCD(100, 1, 0xF8, 0, raw));
    std::vector<uint8_t> data(2048, 1);
    ScsiBuffer out(data.data(), 2048);
    EXPECT_TRUE(mrw.Write10(100, 1, out));
    ASSERT_EQ(drive->writes.size(), 1u);
    EXPECT_EQ(drive->writes[0].lba, 100u) << "writes are not translated";
    KString name;
    EXPECT_STREQ(mrw.GetName(name).Utf8Str(), "E:");
}

TEST(MRWDeviceDecoratorTest, RecognisesTheTwoSignaturesBeforeTheTrackEnd)
{
    FakeDevice drive("E:");
    StoreHost32(drive.trackInfo + 8, 0);
    // A start of 0 and a size of 10000 put the track end at 10000, so the signatures belong in
    // blocks 9968 and 9712.
    StoreHost32(drive.trackInfo + 24, 10000);
    EXPECT_FALSE(IsMRWDisc(drive));
    drive.blocks[10000 - 32] = BlockStartingWith("SIP");
    EXPECT_FALSE(IsMRWDisc(drive)) << "no SDT block";
    drive.blocks[10000 - 288] = BlockStartingWith("SDT");
    EXPECT_TRUE(IsMRWDisc(drive));
    drive.failing = {"ReadTrackInformation"};
    EXPECT_FALSE(IsMRWDisc(drive));
}

} // namespace
