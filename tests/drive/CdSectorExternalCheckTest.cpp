// Raw sectors built here, read back by programs nobody here wrote.
#include "discformat/CdSectorCoder.h"
#include "engine/drive/disc/SectorLayout.h"
#include "engine/support/text/MSF.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

using namespace DrvLib;
using namespace DiscFormat;

namespace {

// Turns a 2048-byte-sector image into a Mode 1 BIN with its CUE sheet.
void WriteMode1Bin(const std::string& iso, const std::string& bin, const std::string& cue)
{
    const std::string data = TempDir::Read(iso);
    // Only whole 2048-byte blocks can become sectors. ASSERT_EQ leaves by a plain return, which is
    // why this helper must return void.
    ASSERT_EQ(data.size() % 2048, 0u);
    std::ofstream out(bin, std::ios::binary);
    std::vector<uint8_t> sector(kRawSectorSize);
    const SectorLayout layout(SectorFormatMode1, kMainSectorParts);
    for (size_t lba = 0; lba * 2048 < data.size(); ++lba) {
        // Convert must come before the builder: it places the 2048 user bytes at offset 16 and
        // zeroes the rest, so nothing of the previous sector stays in the reused buffer.
        layout.Convert(SectorPartUserData, 0, reinterpret_cast<const uint8_t*>(data.data()) + lba * 2048,
                       sector.data());
        // The 150 frames are the two-second lead before block 0: at 75 frames a second, lba 0 gets
        // address 00:02:00.
        BuildMode1Sector(sector.data(), MSF::FromFrames(uint32_t(lba), 150), true, true);
        out.write(reinterpret_cast<const char*>(sector.data()), std::streamsize(sector.size()));
    }
    // The sheet names disc.bin without a directory, so the caller must use that name and keep both
    // files together.
    std::ofstream(cue, std::ios::binary)
        << "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n";
}

} // namespace

TEST(CdSectorExternalCheck, Mode1BinSplitsBackToTheIsoAndReadsAsDataTrack)
{
    REQUIRE_TOOLS("genisoimage", "bchunk", "cd-info");
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "tree" / "docs");
    std::string payload;
    // 50000 bytes take 25 blocks of 2048, so the file's data runs over many sectors.
    for (int i = 0; i < 50000; ++i)
        payload += char('a' + i % 26);
    dir.Write("tree/docs/letters.txt", payload);
    dir.Write("tree/readme.txt", "raw sectors\n");
    const std::string iso = dir.File("disc.iso");
    ASSERT_EQ(RunCommand("genisoimage -quiet -V RAWCHECK -o " + ShellQuote(iso) + " " + ShellQuote(dir.File("tree")) +
                         " 2>&1")
                  .exitCode,
              0);

    const std::string bin = dir.File("disc.bin"), cue = dir.File("disc.cue");
    WriteMode1Bin(iso, bin, cue);

    // bchunk runs inside the directory because its arguments are bare names; it adds the track
    // number to "out", giving out01.iso.
    const auto split = RunCommand("cd " + ShellQuote(dir.Path().string()) + " && bchunk disc.bin disc.cue out 2>&1");
    ASSERT_EQ(split.exitCode, 0) << split.output;
    EXPECT_EQ(TempDir::Read(dir.File("out01.iso")), TempDir::Read(iso));

    const auto info = RunCommand("cd-info --no-device-info --no-cddb --cue-file " + ShellQuote(cue) + " 2>&1");
    // The verdict rests on the printed text alone; the exit code is not checked.
    EXPECT_NE(info.output.find("CD-DATA (Mode 1)"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("CD-ROM with ISO 9660 filesystem"), std::string::npos) << info.output;
}
