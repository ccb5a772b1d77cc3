/*
 * Joins the Linux backend to a software recorder through a fake kernel, so that SG_IO requests get
 * answers from a drive that interprets them. The test builds a recorder on a patterned image, lays
 * out a small sysfs tree for one drive, opens it by volume path and compares data and sense on the
 * way back.
 */
#include "platform/linux/LinuxStorage.h"
#include "platform/recorder/SoftwareRecorder.h"

#include "tests/platform/StorageFakeKernel.h"
#include "tests/platform/StorageTestDisc.h"
#include "tests/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Platform;
namespace fs = std::filesystem;

namespace {

// The kernel backend's command path against a real answering drive: what
// goes into SG_IO comes back out of the recorder intact, failures included.
TEST(LinuxBackendRecorderTest, CommandsRoundTripThroughSgIoToTheRecorder)
{
    TempDir dir;
    RecorderConfig config;
    config.vendor = "ACME";
    config.loadedMedium = MediumKind::DvdRom;
    config.backingFile = dir.Write("disc.iso", DiscPatternImage(32));
    std::string error;
    auto recorder = SoftwareRecorder::Create(config, error);
    ASSERT_TRUE(recorder) << error;

    // The folder 1:0:0:0 above block is the SCSI address, and sr0 is the kernel's name for the
    // drive.
    const fs::path device = dir.Path() / "sys/devices/pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0/block/sr0";
    fs::create_directories(device);
    std::ofstream(device / "dev") << "11:0\n";
    fs::create_directories(dir.Path() / "sys/class/block");
    fs::create_symlink(device, dir.Path() / "sys/class/block/sr0");

    StorageFakeKernel kernel;
    // A plain pointer without ownership: the recorder is declared earlier and so outlives the fake
    // kernel.
    kernel.target = recorder.get();
    LinuxPaths paths;
    paths.sysClassBlock = (dir.Path() / "sys/class/block").string();
    paths.mountInfo = dir.Write("mountinfo", "");
    LinuxStorage storage(kernel.Calls(), paths, "");
    auto handle = storage.Open("\\\\.\\D:");
    ASSERT_TRUE(handle);

    std::vector<uint8_t> inquiry(56);
    ASSERT_TRUE(CommandSucceeded(SendCommand(*handle, {0x12, 0, 0, 0, 56, 0}, DataDirection::In, inquiry)));
    EXPECT_EQ(std::string(inquiry.begin() + 8, inquiry.begin() + 16), "ACME    ");

    std::vector<uint8_t> blocks(2 * 2048);
    // Blocks 30 and 31 are the last two of the 32 on the disc, so this read ends exactly at its
    // edge.
    const auto read = SendCommand(*handle, Read10Cdb(30, 2), DataDirection::In, blocks);
    ASSERT_TRUE(CommandSucceeded(read));
    EXPECT_EQ(read.transferred, 4096u);
    EXPECT_TRUE(HoldsDiscPattern({blocks.begin() + 2048, blocks.end()}, 31));

    // Past the end of the disc: the recorder's CHECK CONDITION and sense arrive whole.
    std::vector<uint8_t> one(2048);
    const auto beyond = SendCommand(*handle, Read10Cdb(4000, 1), DataDirection::In, one);
    EXPECT_TRUE(beyond.delivered);
    EXPECT_EQ(beyond.scsiStatus, 2);
    // The additional sense code sits in byte 12 and its qualifier in byte 13, so at least 14 bytes
    // must arrive.
    EXPECT_GE(beyond.senseLength, 14);
    // Key 5 is ILLEGAL REQUEST, and code 0x21 is a logical block address out of range.
    EXPECT_EQ(beyond.sense[2] & 0x0f, 0x05);
    EXPECT_EQ(beyond.sense[12], 0x21);
    EXPECT_EQ(kernel.sgRequests.back().mx_sb_len, kSenseBytes);
}

} // namespace
