// The steps that make a session written above LBA 0 of an overwritable
// disc read as one volume, run on software recorders.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/drive/commands/CommandBlock.h"
#include "engine/drive/device/MediumFormatter.h"
#include "engine/projects/tasks/PostBurnTasks.h"
#include "engine/support/coding/Crc16.h"
#include "engine/support/errors/EngineErrors.h"
#include "tests/projects/BurnSessionKit.h"

using Platform::MediumKind;

namespace {

constexpr std::uint32_t kCapacity = 4096;

// Writes `count` blocks at `lba`, block i filled with (seed + i).
void Fill(DrvLib::MMDevice& device, std::uint32_t lba, std::uint16_t count, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(std::size_t(count) * 2048);
    for (std::uint16_t i = 0; i < count; ++i)
        std::memset(bytes.data() + std::size_t(i) * 2048, seed + i, 2048);
    DrvLib::ScsiBuffer buffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    ASSERT_TRUE(device.Write10(lba, count, buffer));
}

std::vector<std::uint8_t> Block(DrvLib::MMDevice& device, std::uint32_t lba)
{
    DrvLib::ScsiBuffer buffer(2048);
    EXPECT_TRUE(device.Read10(lba, 1, buffer));
    return std::vector<std::uint8_t>(buffer.Data(), buffer.Data() + 2048);
}

// Checks an anchor the way a UDF reader does: identifier, location, tag
// checksum and the CRC over the descriptor body.
void ExpectAnchorAt(DrvLib::MMDevice& device, std::uint32_t lba)
{
    const std::vector<std::uint8_t> b = Block(device, lba);
    EXPECT_EQ(b[0] | b[1] << 8, 2) << "at " << lba;
    EXPECT_EQ(std::uint32_t(b[12] | b[13] << 8 | b[14] << 16 | std::uint32_t(b[15]) << 24), lba);
    std::uint8_t sum = 0;
    for (int i = 0; i < 16; ++i)
        if (i != 4)
            sum = std::uint8_t(sum + b[i]);
    EXPECT_EQ(b[4], sum);
    const std::uint16_t length = std::uint16_t(b[10] | b[11] << 8);
    EXPECT_EQ(length, 496);
    EXPECT_EQ(std::uint16_t(b[8] | b[9] << 8), Crc16Update(0, b.data() + 16, length));
}

class PostBurn : public ::testing::Test {
protected:
    // A formatted overwritable disc with the kind.
    RecorderUnderTest& Load(MediumKind kind)
    {
        m_drive.reset();
        m_dirs.push_back(std::make_unique<TempDir>());
        m_drive = std::make_unique<RecorderUnderTest>(*m_dirs.back(), kind, kCapacity);
        DrvLib::MediumFormatter formatter(nullptr);
        const DrvLib::MediumType medium = m_drive->device->GetMediumType();
        if (kind == MediumKind::BdRe) {
            EXPECT_EQ(formatter.FormatBDRE(*m_drive->device, 0, medium), 0);
        } else if (kind == MediumKind::DvdPlusRw) {
            EXPECT_EQ(formatter.FormatDVDPlusRW(*m_drive->device, 0, medium), 0);
        }
        Fill(*m_drive->device, 0, 32, 0);
        return *m_drive;
    }

    std::vector<std::unique_ptr<TempDir>> m_dirs;
    std::unique_ptr<RecorderUnderTest> m_drive;
    HurryingClock m_clock;
    KClockScope m_clockScope{m_clock};
};

} // namespace

TEST_F(PostBurn, Rewrite32CopiesTheSessionStartToTheDiscStart)
{
    RecorderUnderTest& d = Load(MediumKind::DvdPlusRw);
    Fill(*d.device, 1024, 32, 0x40);
    Projects::Rewrite32Task task(1024);
    ASSERT_EQ(task.Run(d.device.get()), 0);
    for (std::uint32_t i : {0u, 16u, 31u})
        EXPECT_EQ(Block(*d.device, i)[100], 0x40 + i);
}

// A read that fails must not leave zeros over the volume at LBA 0.
TEST_F(PostBurn, Rewrite32WithAnUnreadableSessionKeepsTheDiscStart)
{
    RecorderUnderTest& d = Load(MediumKind::BdRe);
    Fill(*d.device, 0, 32, 0x10);
    d.recorder->Faults().UnreadableSectors(2048, 32);
    Projects::Rewrite32Task task(2048);
    EXPECT_NE(task.Run(d.device.get()), 0);
    EXPECT_EQ(Block(*d.device, 5)[0], 0x15);
}

// An anchor at 256 on a DVD is written by rewriting its 16-block group;
// the other blocks of the group stay as they were. On DVD+RW the anchor at
// N - 257 is only replaced where one exists; on BD-RE it is always written.
TEST_F(PostBurn, AnchorsGoWhereTheMediumWantsThem)
{
    struct Case {
        MediumKind kind;
        bool reserveAnchorExpected;
    } cases[] = {{MediumKind::DvdPlusRw, false}, {MediumKind::BdRe, true}, {MediumKind::DvdRam, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Platform::MediumKindName(c.kind));
        RecorderUnderTest& d = Load(c.kind);
        Fill(*d.device, 256, 32, 0x20);
        Projects::WriteAVDPs task(true, 1000, nullptr);
        ASSERT_EQ(task.Run(d.device.get()), 0);
        ExpectAnchorAt(*d.device, 256);
        EXPECT_EQ(Block(*d.device, 257)[0], 0x21) << "neighbour in the blocking group kept";
        std::uint8_t track[DrvLib::kTrackInformationBytes] = {};
        ASSERT_TRUE(d.device->ReadTrackInformation(1, track, 1));
        const std::uint32_t n = DrvLib::LoadHost32(track + 24);
        ExpectAnchorAt(*d.device, n - 1);
        const std::vector<std::uint8_t> reserve = Block(*d.device, n - 257);
        EXPECT_EQ(reserve[0] == 2, c.reserveAnchorExpected);
    }
}

TEST_F(PostBurn, RestrictedOverwriteDVDRWGetsOnlyTheAnchorAt256)
{
    RecorderUnderTest& d = Load(MediumKind::DvdMinusRwRestricted);
    Projects::WriteAVDPs task(true, 1000, nullptr);
    ASSERT_EQ(task.Run(d.device.get()), 0);
    ExpectAnchorAt(*d.device, 256);
    EXPECT_EQ(d.recorder->Counters().writeCommands, 2u) << "the fill and the anchor group only";
}

TEST_F(PostBurn, FailedAnchorReadIsReported)
{
    RecorderUnderTest& d = Load(MediumKind::BdRe);
    d.recorder->Faults().UnreadableSectors(256, 1);
    Projects::WriteAVDPs task(true, 1000, nullptr);
    EXPECT_NE(task.Run(d.device.get()), 0);
}

TEST_F(PostBurn, WriteOnceAndCDMediaAreLeftAlone)
{
    for (MediumKind kind : {MediumKind::CdRw, MediumKind::DvdPlusR, MediumKind::BdR}) {
        TempDir dir;
        RecorderUnderTest d(dir, kind, kCapacity);
        Projects::Rewrite32Task rewrite(1024);
        Projects::WriteAVDPs anchors(true, 1000, nullptr);
        EXPECT_EQ(rewrite.Run(d.device.get()), 0);
        EXPECT_EQ(anchors.Run(d.device.get()), 0);
        EXPECT_EQ(d.recorder->Counters().writeCommands, 0u) << Platform::MediumKindName(kind);
    }
}
