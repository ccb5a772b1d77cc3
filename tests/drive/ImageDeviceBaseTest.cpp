/*
 * Exercises the recorder that writes to an image file in place of a disc. Its fixed answers need
 * no file at all, so the first test uses a path that does not exist. The others follow the file's
 * life: written sectors show up at the image path only after FlushCache, and a device destroyed
 * before that leaves nothing behind. Failures are read from the sense data, which describes the
 * latest command and so has to be checked right after it.
 */
#include "engine/drive/image/ImageRecorders.h"
#include "engine/drive/commands/SenseCode.h"
#include "tests/drive/ImageTestKit.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/PackedField.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace DrvLib;

namespace {

std::string FileText(const std::string& path)
{
    return TempDir::Read(path);
}

// The contents are generated from the address, so a test can build the same sectors again to
// compare with the file.
bool WriteCooked(MMDevice& device, uint32_t lba, uint32_t count)
{
    std::string data = CookedSectors(lba, count);
    ScsiBuffer buffer(data.data(), uint32_t(data.size()));
    return device.Write10(lba, uint16_t(count), buffer);
}

} // namespace

TEST(ImageDeviceBase, FixedAnswersOfAnAlwaysReadyRecorder)
{
    DVDImageDevice device(KString("/nonexistent/x.iso"), true);
    EXPECT_EQ(device.GetDescriptor().driveString, KString("#:"));
    KString name;
    EXPECT_EQ(device.GetName(name), KString("#:"));
    DeviceInformation info;
    ASSERT_TRUE(device.GetDeviceInformation(info));
    EXPECT_EQ(KString(info.name), KString("Qrx SDK Image Device"));
    EXPECT_EQ(FieldValue(info.bufferSizeKB), 1024);

    uint32_t blocks = 0, length = 0, speed = 0;
    EXPECT_TRUE(device.GetFormatCapacity(blocks, &length, nullptr));
    EXPECT_EQ(blocks, 0xFFFFFFFFu);
    EXPECT_EQ(length, 2048u);
    EXPECT_TRUE(device.GetMaxWriteSpeed(speed));
    EXPECT_EQ(speed, 0xFFFFFFFFu);

    // One page size everywhere: 56 bytes, page length 36h.
    uint8_t page[kWriteParamsPageBytes];
    ASSERT_TRUE(device.GetWriteParams(page));
    EXPECT_EQ(page[0], 0x05);
    EXPECT_EQ(page[1], kWriteParamsPageBytes - 2);
    EXPECT_EQ(page[2], 0x41);
    EXPECT_EQ(page[4], 0x08);
    // Bytes 14 and 15 hold the audio pause length, 150 sectors or 2 seconds, high byte first.
    EXPECT_EQ(Bytes::GetBE16(page + 14), 150);

    CapabilitiesRecord caps;
    ASSERT_TRUE(device.GetCDDVDCapabilities(caps));
    EXPECT_EQ(caps.PageByte(2), 0x03);
    EXPECT_EQ(caps.Field(CapabilitiesRecord::CurrentWriteSpeed), 176);

    // Emulated sense reaches callers through the drives' mapping.
    const std::pair<std::function<bool()>, int> failures[] = {
        {[&] { return device.SendOPC(); }, 281},
        {[&] { return device.SetRegionalCode(1); }, 442},
        {[&] { return device.ReadCapacity(nullptr, nullptr); }, 281},
    };
    // Each code is fetched straight after its own operation, before the next one replaces the
    // sense data.
    for (const auto& [operation, code] : failures) {
        EXPECT_FALSE(operation());
        EXPECT_EQ(ErrorCodeFromDeviceSense(device), code);
    }
    EXPECT_TRUE(device.TestUnitReady(0));
    // Byte 12 is the additional sense code. It is 0 again, so a command that succeeds clears what
    // the failures left.
    EXPECT_EQ(device.GetSenseData()[12], 0);
}

TEST(ImageDeviceBase, FreshImageReadsZerosAndReplacesTheOldFile)
{
    TempDir dir;
    const std::string path = dir.Write("disc.iso", CookedSectors(0, 4));
    DVDImageDevice device(KString(path.c_str()), true);
    // Filled with x so that the zeros must come from the read. The old file has data in sectors 1
    // and 2, which must not show through.
    std::string got(2048 * 2, 'x');
    ScsiBuffer buffer(got.data(), uint32_t(got.size()));
    ASSERT_TRUE(device.Read10(1, 2, buffer));
    EXPECT_TRUE(SameBytes(got, std::string(4096, '\0')));

    ASSERT_TRUE(WriteCooked(device, 0, 1));
    // Until the recorder is told the writing is complete, no file at the
    // image path looks like a finished image.
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(device.FlushCache(0, false));
    // The old image had four sectors and the new one has just the one written, so nothing of the
    // old file is left at its end.
    EXPECT_TRUE(SameBytes(FileText(path), CookedSectors(0, 1)));
}

TEST(ImageDeviceBase, AbortedBurnLeavesNoImage)
{
    TempDir dir;
    const std::string path = dir.File("aborted.iso");
    {
        // The scope destroys the device with no FlushCache before it, which is what makes the burn
        // count as aborted.
        DVDImageDevice device(KString(path.c_str()), true);
        ASSERT_TRUE(WriteCooked(device, 0, 8));
    }
    // The whole folder is checked, not just the image path, so a leftover working file would fail
    // the test as well.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(ImageDeviceBase, OpenAndBlankFailures)
{
    DVDImageDevice noPath{KString(), true};
    EXPECT_FALSE(noPath.OpenFile(ImageDeviceBase::ForReading));
    EXPECT_EQ(noPath.GetSenseData()[12], 0x53);
    // A failed open leaves the mode at Closed.
    EXPECT_EQ(noPath.GetOpenMode(), ImageDeviceBase::Closed);

    DVDImageDevice noFolder(KString("/nonexistent-folder/x.iso"), true);
    EXPECT_FALSE(noFolder.Blank(0));
    // 3Ah is the SCSI code for no medium present, reported here when the folder of the image does
    // not exist.
    EXPECT_EQ(noFolder.GetSenseData()[12], 0x3A);
    EXPECT_FALSE(WriteCooked(noFolder, 0, 1));
}
