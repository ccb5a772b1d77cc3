// One stream written through a drive group of software recorders must land
// byte for byte on every recorder; a recorder that fails mid-write is named
// and the burn fails.
#include "engine/drive/group/MultiDevice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/drive/commands/SenseCode.h"
#include "engine/support/logging/KLogger.h"
#include "platform/recorder/SoftwareRecorder.h"
#include "tests/testkit/ScriptedCommandChannel.h"
#include "tests/testkit/TempDir.h"

using namespace DrvLib;

namespace {

// The drive buffers never drain, so no write comes too late.
class FrozenClock : public Platform::IRecorderClock {
public:
    std::chrono::nanoseconds Now() const override { return std::chrono::nanoseconds(0); }
};

// Indexed by drive number, so there must be at least as many names as the largest drive count the
// suite is run with.
constexpr const char* kNames[] = {"E:", "F:", "G:", "H:", "I:", "J:", "K:", "L:"};
// Not a multiple of the chunk size, so the stream ends in a short write: 46 chunks cover 1472
// blocks and the last one carries 28.
constexpr uint32_t kStreamBlocks = 1500;
constexpr uint16_t kChunk = 32;

// The test parameter is the number of drives. Recorder i sits behind group member i and carries
// the name kNames[i], which lets a test match a reported name to a recorder.
class MultiDeviceBurnTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        GetLogger()->Clear();
        for (int i = 0; i < GetParam(); ++i) {
            Platform::RecorderConfig config;
            config.loadedMedium = Platform::MediumKind::DvdPlusRw;
            config.capacityBlocks = 4096;
            config.clock = std::make_shared<FrozenClock>();
            std::string error;
            m_recorders.push_back(Platform::SoftwareRecorder::Create(config, error));
            ASSERT_TRUE(m_recorders.back()) << error;
            m_group.AddDevice(std::make_unique<TargetPhysicalDevice>(
                *m_recorders.back(), MakeDescriptor(kNames[i], "KORVANE ", "SOFT RECORDER   ")));
        }
        m_stream.resize(size_t(kStreamBlocks) * 2048);
        // The block number is mixed into each byte, so misplaced data is noticed: block 0 starts
        // with 0, block 1 with 13 + 2048 % 251 = 53.
        for (size_t i = 0; i < m_stream.size(); ++i)
            m_stream[i] = uint8_t((i / 2048) * 13 + i % 251);
    }

    // Writes the stream in 64 KiB pieces, coming back while the writer's
    // ring is full. False on any other refusal.
    bool WriteStream()
    {
        for (uint32_t lba = 0; lba < kStreamBlocks; lba += kChunk) {
            const uint16_t count = uint16_t(std::min<uint32_t>(kChunk, kStreamBlocks - lba));
            ScsiBuffer buffer(m_stream.data() + size_t(lba) * 2048, count * 2048u);
            // A refused chunk is offered again at the same address, so nothing is skipped or
            // reordered. Only sense 02/04/08 means the ring is full; another code ends the
            // attempt.
            while (!m_group.Write10(lba, count, buffer)) {
                const uint8_t* sense = m_group.GetSenseData();
                if (!(sense[2] == 0x02 && sense[12] == 0x04 && sense[13] == 0x08))
                    return false;
            }
        }
        return true;
    }

    // Saves recorder i's disc as an image file and reads it back. Flush the group first, since
    // accepted writes may still be waiting in the ring.
    std::vector<uint8_t> Exported(int i)
    {
        Platform::ExportRequest request;
        request.path = m_dir.File("drive" + std::to_string(i) + ".iso");
        std::string error;
        EXPECT_TRUE(m_recorders[size_t(i)]->Export(request, error)) << error;
        std::ifstream in(request.path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    TempDir m_dir;
    std::vector<std::shared_ptr<Platform::SoftwareRecorder>> m_recorders;
    std::vector<uint8_t> m_stream;
    MultiDevice m_group; // destroyed before the recorders its drives talk to
};

TEST_P(MultiDeviceBurnTest, EveryDriveHoldsTheSameBytes)
{
    ASSERT_TRUE(WriteStream());
    ASSERT_TRUE(m_group.FlushCache(300000, false));
    for (int i = 0; i < GetParam(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Exported(i) == m_stream);
        EXPECT_EQ(m_recorders[size_t(i)]->Counters().underruns, 0u);
    }
}

TEST_P(MultiDeviceBurnTest, ADriveFailingMidWriteIsNamedAndTheBurnFails)
{
    // The last drive fails, so the indexes below it are exactly the healthy drives.
    const int bad = GetParam() - 1;
    // Block 700 falls in the chunk from 672 to 703. The fault is permanent, so repeating the write
    // cannot get past it.
    m_recorders[size_t(bad)]->Faults().WriteErrorAt(700, Platform::kForever);
    ASSERT_TRUE(WriteStream()) << "the other drives keep the ring moving";
    EXPECT_FALSE(m_group.FlushCache(300000, false));
    EXPECT_EQ(ErrorCodeFromDeviceSense(m_group), 235) << "the recorder's write error";
    KString name;
    EXPECT_STREQ(m_group.GetName(name).Utf8Str(), kNames[bad]);
    for (int i = 0; i < bad; ++i)
        EXPECT_TRUE(Exported(i) == m_stream) << i;
    // The failed recorder holds only what came before the error, so its image is shorter than the
    // stream.
    EXPECT_LT(Exported(bad).size(), m_stream.size());
}

// The largest value uses up all eight entries of kNames.
INSTANTIATE_TEST_SUITE_P(Drives, MultiDeviceBurnTest, ::testing::Values(2, 3, 8));

} // namespace
