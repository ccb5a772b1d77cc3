// Mode 2 sectors of a Video CD made by programs nobody here wrote, rebuilt
// from their user data and compared byte for byte.
#include "discformat/CdSectorCoder.h"
#include "engine/support/text/MSF.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace DiscFormat;

TEST(CdSectorVcdCheck, EveryMode2SectorOfAVideoCdRebuildsExactly)
{
    REQUIRE_TOOLS("ffmpeg", "vcdxgen", "vcdxbuild");
    TempDir dir;
    const std::string cd = "cd " + ShellQuote(dir.Path().string()) + " && ";
    ASSERT_EQ(RunCommand(cd + "ffmpeg -loglevel error -f lavfi -i testsrc=duration=2:size=352x288:rate=25 "
                              "-f lavfi -i sine=duration=2 -target pal-vcd clip.mpg 2>&1")
                  .exitCode,
              0);
    // The tools' output is discarded, so only the exit code of the chain tells of a failure in
    // either one.
    ASSERT_EQ(
        RunCommand(cd + "vcdxgen -t vcd2 clip.mpg >/dev/null 2>&1 && vcdxbuild videocd.xml >/dev/null 2>&1").exitCode,
        0);
    const std::string bin = TempDir::Read(dir.File("videocd.bin"));
    ASSERT_GT(bin.size(), 0u);
    ASSERT_EQ(bin.size() % kRawSectorSize, 0u);

    int form1 = 0, form2 = 0;
    std::vector<uint8_t> sector(kRawSectorSize);
    for (size_t lba = 0; lba * kRawSectorSize < bin.size(); ++lba) {
        const auto* golden = reinterpret_cast<const uint8_t*>(bin.data()) + lba * kRawSectorSize;
        // Byte 15 is the mode byte of the header. Any other mode stops the test, since only the
        // two Mode 2 builders are tried below.
        ASSERT_EQ(golden[15], 2) << "sector " << lba;
        const MSF address = MSF::FromFrames(uint32_t(lba), 150);
        // Clearing the reused buffer keeps bytes of the previous sector from standing in for ones
        // the builder failed to write.
        std::memset(sector.data(), 0, sector.size());
        std::memcpy(sector.data() + 16, golden + 16, 8);
        // Byte 18 is the submode byte, third in the sub-header at 16, and its bit 0x20 marks form
        // 2.
        if (golden[18] & 0x20) {
            // User data ends at 24 + 2324 = 2348, which leaves four bytes for the EDC. Form 1 ends
            // at 2072 and leaves 280 for EDC and parity.
            std::memcpy(sector.data() + 24, golden + 24, 2324);
            BuildMode2Form2Sector(sector.data(), address, true, true);
            ++form2;
        } else {
            std::memcpy(sector.data() + 24, golden + 24, 2048);
            BuildMode2Form1Sector(sector.data(), address, true, true);
            ++form1;
        }
        ASSERT_EQ(0, std::memcmp(sector.data(), golden, kRawSectorSize)) << "sector " << lba;
    }
    // Both counts must pass 100, so an image with hardly any sectors of one form cannot pass
    // unnoticed.
    EXPECT_GT(form1, 100);
    EXPECT_GT(form2, 100);
}
