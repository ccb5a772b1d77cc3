// Images written and read by the image devices, checked against programs
// nobody here wrote.
#include "engine/drive/commands/CommandBlock.h"
#include "engine/drive/image/BDRImageDevice.h"
#include "engine/drive/image/ImageRecorders.h"
#include "engine/drive/image/VDImageDevice.h"
#include "engine/drive/commands/MmcRecords.h"
#include "tests/drive/ImageFixtures.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

using namespace DrvLib;

namespace {

// The program's error output is folded into its normal output, so a failure message shows all it
// printed and callers can search the whole text. A non-zero exit is reported without ending the
// test: the output comes back either way.
std::string RunChecked(const std::string& command)
{
    const CommandResult result = RunCommand(command + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << command << "\n" << result.output;
    return result.output;
}

// The user data of every block of the player's first `count` sectors.
std::string PlayerStream(const std::string& path, uint32_t first, uint32_t count)
{
    // Reads go in pieces of 32 blocks with a shorter last one: 302 sectors become nine pieces of
    // 32 and one of 14. A failed read is reported, but the string keeps its full length, so the
    // caller's comparison still runs.
    VDImageDevice device(KString(path.c_str()), true);
    std::string data(size_t(count) * 2048, '\0');
    for (uint32_t at = 0; at < count; at += 32) {
        const uint16_t n = uint16_t(std::min<uint32_t>(32, count - at));
        ScsiBuffer buffer(data.data() + size_t(at) * 2048, n * 2048u);
        EXPECT_TRUE(device.Read10(first + at, n, buffer)) << path << " at " << first + at;
    }
    return data;
}

// An ISO made by another program from a few files.
std::string MakeSourceIso(const TempDir& dir)
{
    std::filesystem::create_directories(dir.Path() / "tree/sub");
    dir.Write("tree/readme.txt", "read me\n");
    std::string big;
    // 70000 bytes fill 34 blocks and part of a 35th, so the file crosses a boundary of 32 blocks
    // wherever it starts. 2048 is not a multiple of 26, so neighbouring blocks begin on different
    // letters and swapping two of them would show.
    for (int i = 0; i < 70000; ++i)
        big += char('a' + i % 26);
    dir.Write("tree/sub/big.dat", big);
    std::string iso = dir.File("source.iso");
    RunChecked("xorriso -as mkisofs -quiet -V SOURCE -o " + ShellQuote(iso) + " " + ShellQuote(dir.File("tree")));
    return iso;
}

std::string Listing(const std::string& iso)
{
    // Where four digits stand before a bracket they are dropped: "1234 [" becomes "[". The rest of
    // the listing, names and sizes included, has to agree.
    return std::regex_replace(RunChecked("isoinfo -R -l -i " + ShellQuote(iso)), std::regex(R"(\d{4} \[)"), "[");
}

// `backwards` reverses the order of the clusters, not of the blocks inside them: 70 blocks go out
// as 64-69, 32-63 and 0-31. Bytes after the last whole block are not written. A failed ASSERT
// leaves this helper, not the test that called it.
void WriteInClusters(MMDevice& device, const std::string& bytes, bool backwards)
{
    const uint32_t blocks = uint32_t(bytes.size() / 2048);
    std::vector<uint32_t> starts;
    for (uint32_t at = 0; at < blocks; at += 32)
        starts.push_back(at);
    if (backwards)
        std::reverse(starts.begin(), starts.end());
    for (uint32_t at : starts) {
        const uint32_t n = std::min<uint32_t>(32, blocks - at);
        std::string chunk = bytes.substr(size_t(at) * 2048, size_t(n) * 2048);
        ScsiBuffer buffer(chunk.data(), uint32_t(chunk.size()));
        ASSERT_TRUE(device.Write10(at, uint16_t(n), buffer)) << at;
    }
}

} // namespace

TEST(ImageOutsideTools, IsoRecordedByTheDvdRecorder)
{
    REQUIRE_TOOLS("xorriso", "isoinfo");
    TempDir dir;
    const std::string source = TempDir::Read(MakeSourceIso(dir));
    const std::string recorded = dir.File("recorded.iso");
    {
        // The inner scope ends the device's life, after its cache is flushed, before another
        // program opens the file.
        DVDImageDevice device(KString(recorded.c_str()), true);
        // Writing from the end to the start shows that blocks land at their addresses and not
        // merely in the order they arrive.
        WriteInClusters(device, source, true);
        ASSERT_TRUE(device.FlushCache(0, false));
    }
    EXPECT_EQ(Listing(recorded), Listing(dir.File("source.iso")));
    // Equal listings prove the directory entries; extracting the file also proves that the blocks
    // they point to hold the right bytes.
    RunChecked("xorriso -osirrox on -indev " + ShellQuote(recorded) + " -extract /sub/big.dat " +
               ShellQuote(dir.File("out.dat")));
    EXPECT_TRUE(SameBytes(TempDir::Read(dir.File("out.dat")), TempDir::Read(dir.File("tree/sub/big.dat"))));
}

TEST(ImageOutsideTools, BdrPseudoOverwriteImage)
{
    REQUIRE_TOOLS("xorriso", "isoinfo");
    TempDir dir;
    std::string source = TempDir::Read(MakeSourceIso(dir));
    const std::string image = dir.File("bdr.iso");
    {
        BDRImageDevice device{KString(image.c_str())};
        // Formatting comes first because the second write to block 16 relies on pseudo-overwrite,
        // which a BD-R offers once it is formatted for it.
        ASSERT_TRUE(device.FormatUnit(FormatUnitList()));
        WriteInClusters(device, source, false);
        // A later session rewrites the volume descriptor in place.
        std::string pvd = source.substr(16 * 2048, 2048);
        // Byte 40 begins the 32-byte volume identifier. The seven letters cover "SOURCE" and one
        // of the blanks that pad it, so the rest of the field can stay.
        std::memcpy(pvd.data() + 40, "CHANGED", 7);
        ScsiBuffer buffer(pvd.data(), 2048);
        ASSERT_TRUE(device.Write10(16, 1, buffer));
        // Block 16 was already written with the first cluster, so writing it again has to leave a
        // remap. Without one the checks below would prove nothing about overwriting.
        ASSERT_FALSE(device.Remaps().empty());

        std::string readBack(source.size(), '\0');
        for (uint32_t at = 0; at < source.size() / 2048; at += 32) {
            const uint16_t n = uint16_t(std::min<size_t>(32, source.size() / 2048 - at));
            ScsiBuffer piece(readBack.data() + size_t(at) * 2048, n * 2048u);
            ASSERT_TRUE(device.Read10(at, n, piece));
        }
        // The temporary stream closes at the end of this statement, so the file is complete when
        // isoinfo opens it.
        std::ofstream(dir.File("readback.iso"), std::ios::binary) << readBack;
    }
    // Both views must show the new label: the image file as it lies on disk, read by programs that
    // know nothing of the device's remaps, and the blocks as the device itself returns them.
    for (const std::string& iso : {image, dir.File("readback.iso")}) {
        EXPECT_NE(RunChecked("isoinfo -d -i " + ShellQuote(iso)).find("Volume id: CHANGED"), std::string::npos) << iso;
        RunChecked("xorriso -osirrox on -indev " + ShellQuote(iso) + " -extract /sub/big.dat " +
                   ShellQuote(dir.File("out.dat")));
        EXPECT_TRUE(SameBytes(TempDir::Read(dir.File("out.dat")), TempDir::Read(dir.File("tree/sub/big.dat"))));
        // Removed so that the second round cannot pass on the file extracted in the first.
        std::filesystem::remove(dir.File("out.dat"));
    }
}

TEST(ImageOutsideTools, SharedFixturesReadAsOtherToolsReadThem)
{
    REQUIRE_TOOLS("bchunk", "cd-info");
    TempDir dir;
    // bchunk puts its output in the current directory under the prefix "out", hence the cd.
    RunChecked("cd " + ShellQuote(dir.Path().string()) + " && bchunk " + ShellQuote(TestDataPath("cd/isofs-m1.bin")) +
               " " + ShellQuote(TestDataPath("cd/isofs-m1.cue")) + " out");
    EXPECT_TRUE(SameBytes(PlayerStream(TestDataPath("cd/isofs-m1.bin"), 0, 302), TempDir::Read(dir.File("out01.iso"))));

    // Track starts and the lead-out as cd-info lists them. cd-info takes a
    // sheet's data from the file of the sheet's own name; the player from
    // the file the sheet names (p1.cue names BOING.BIN).
    struct Fixture {
        std::string image;   // what the player opens
        std::string command; // what cd-info is given
    };
    std::vector<Fixture> fixtures;
    for (const char* name : {"p1.nrg", "videocd.nrg"})
        fixtures.push_back(
            {TestDataPath(std::string("cd/") + name), "-i " + ShellQuote(TestDataPath(std::string("cd/") + name))});
    for (const std::string sheet : {"p1", "cdda", "isofs-m1"}) {
        for (const char* extension : {".bin", ".cue"})
            std::filesystem::copy_file(TestDataPath("cd/" + sheet + extension), dir.File(sheet + extension));
        fixtures.push_back({dir.File(sheet + ".bin"), "--cue-file " + ShellQuote(dir.File(sheet + ".cue"))});
    }
    std::filesystem::copy_file(TestDataPath("cd/p1.bin"), dir.File("BOING.BIN"));
    // A sheet whose tracks are numbered 4 and 5 keeps those numbers.
    std::filesystem::copy_file(TestDataPath("cd/cdda.bin"), dir.File("later.bin"));
    dir.Write("later.cue", "FILE \"later.bin\" BINARY\n  TRACK 04 AUDIO\n    INDEX 01 00:00:00\n"
                           "  TRACK 05 AUDIO\n    INDEX 00 00:01:00\n    INDEX 01 00:02:00\n");
    fixtures.push_back({dir.File("later.bin"), "--cue-file " + ShellQuote(dir.File("later.cue"))});
    // The captures are the track number and the six-digit start sector. cd-info numbers the
    // lead-out 170, which is the 0xAA it has in a table of contents, so both lists can end with
    // the same pair.
    const std::regex trackLine(R"(^\s*(\d+): \d\d:\d\d:\d\d\s+(\d{6}) )");
    for (const Fixture& fixture : fixtures) {
        const std::string info = RunChecked("cd-info --no-device-info --no-cddb " + fixture.command);
        std::vector<std::pair<int, int>> listed;
        std::istringstream lines(info);
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            if (std::regex_search(line, match, trackLine))
                listed.push_back({std::stoi(match[1]), std::stoi(match[2])});
        }
        // What the player's table of contents says.
        VDImageDevice device(KString(fixture.image.c_str()), true);
        // A 4-byte header and room for 100 descriptors of 8 bytes: 99 tracks and the lead-out.
        uint8_t toc[4 + 8 * 100] = {};
        ScsiBuffer buffer(toc, sizeof toc);
        ASSERT_TRUE(device.ReadTOC(0, buffer, 0, false, 0));
        std::vector<std::pair<int, int>> ours;
        // The length in bytes 0 and 1 leaves itself out but counts the two track numbers after it.
        // Two tracks and the lead-out give 2 + 24 = 26, and (26 - 2) / 8 = 3 entries.
        const size_t entries = ((size_t(toc[0]) << 8 | toc[1]) - 2) / 8;
        for (size_t i = 0; i < entries; ++i)
            ours.push_back({toc[4 + 8 * i + 2], int(Bytes::GetBE32(toc + 4 + 8 * i + 4))});
        EXPECT_EQ(ours, listed) << fixture.command;
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(toc[2], ours.front().first);
    }
    const std::string info =
        RunChecked("cd-info --no-device-info --no-cddb " + ShellQuote(TestDataPath("cd/videocd.nrg")));
    const std::string pvd = PlayerStream(TestDataPath("cd/videocd.nrg"), 16, 1);
    EXPECT_NE(info.find("label `" + pvd.substr(40, 32) + "'"), std::string::npos);
}

TEST(ImageOutsideTools, ConvertersAgreeOnHandMadeImages)
{
    TempDir dir;
    const uint32_t sectors = 300;
    const std::string expected = CookedSectors(0, sectors);
    struct Case {
        const char* program;
        std::string image;
        std::string command; // converts `image` to out.iso
    };
    // The player is given the data file and finds the sheet beside it, so both sheets are in place
    // before any image is opened.
    dir.Write("disc.mds", MakeMds(sectors));
    dir.Write("clone.ccd", MakeCcd(sectors));
    const Case cases[] = {
        {"nrg2iso", dir.Write("disc.nrg", MakeNrg(sectors, true)), "nrg2iso disc.nrg out.iso"},
        {"ccd2iso", dir.Write("clone.img", RawMode1Sectors(0, sectors)), "ccd2iso clone.img out.iso"},
        {"mdf2iso", dir.Write("disc.mdf", RawMode1Sectors(0, sectors)), "mdf2iso disc.mdf out.iso"},
        {"iat", dir.Write("disc.b5i", RawMode1Sectors(0, sectors)), "iat disc.b5i out.iso"},
        {"dmg2img", dir.Write("disc.dmg", MakeDmg(sectors)), "dmg2img -s -i disc.dmg -o out.iso"},
    };
    for (const Case& c : cases) {
        // A program that is not installed skips its own case; the others still run.
        if (!ToolForCheck(c.program))
            continue;
        // An out.iso left by the previous converter could otherwise pass for this one's result.
        std::filesystem::remove(dir.File("out.iso"));
        RunChecked("cd " + ShellQuote(dir.Path().string()) + " && " + c.command);
        const std::string converted = TempDir::Read(dir.File("out.iso"));
        // A converter may write more than the 300 sectors, so just the first 614400 bytes are
        // compared. A shorter file still fails.
        EXPECT_TRUE(SameBytes(converted.substr(0, expected.size()), expected)) << c.program;
        EXPECT_TRUE(SameBytes(PlayerStream(c.image, 0, sectors), expected)) << c.program;
    }
}

TEST(ImageOutsideTools, ASheetOfTwoFilesReadsEachTrackFromItsOwnFileAsCdrdaoLaysThemOut)
{
    REQUIRE_TOOLS("bchunk", "cdrdao");
    REQUIRE_TEST_DATA();
    // bchunk splits libcdio's two-track disc into one file per track; the
    // sheet keeps the first 30 sectors of the second file as its track's
    // pause, which the disc reads before the track.
    TempDir dir;
    RunChecked("cd " + ShellQuote(dir.Path().string()) + " && bchunk " + ShellQuote(TestDataPath("cd/p1.bin")) + " " +
               ShellQuote(TestDataPath("cd/p1.cue")) + " out");
    const std::string first = TempDir::Read(dir.File("out01.cdr")), second = TempDir::Read(dir.File("out02.cdr"));
    // The sector counts 75 and 77 are used as plain numbers further down, so the test stops here
    // if the split gives others.
    ASSERT_EQ(first.size(), 75u * 2352);
    ASSERT_EQ(second.size(), 77u * 2352);
    // Index times count from the start of their own file. Track 2 therefore begins 30 sectors into
    // the second file, which is sector 75 + 30 = 105 of the disc.
    dir.Write("split.cue", "FILE \"out01.cdr\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                           "FILE \"out02.cdr\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n"
                           "    INDEX 01 00:00:30\n");
    dir.Write("split.toc", "CD_DA\nTRACK AUDIO\nFILE \"out01.cdr\" 0\n"
                           "TRACK AUDIO\nFILE \"out02.cdr\" 0\nSTART 00:00:30\n");
    const std::string shown = RunChecked("cd " + ShellQuote(dir.Path().string()) + " && cdrdao show-toc split.toc");
    std::vector<int> starts;
    int end = 0;
    const std::regex field(R"((START|END)\s+\d\d:\d\d:\d\d\(\s*(\d+)\))");
    // Each START is collected, while END is overwritten until the last track's remains, which is
    // the end of the disc. The cast to void gives both arms of the conditional the same type.
    for (std::sregex_iterator it(shown.begin(), shown.end(), field), last; it != last; ++it)
        ((*it)[1] == "START" ? starts.push_back(std::stoi((*it)[2])) : void(end = std::stoi((*it)[2])));
    ASSERT_EQ(starts.size(), 2u) << shown;

    // The sheet is opened by its BIN name, which no file has.
    VDImageDevice device(KString(dir.File("split.bin").c_str()), true);
    uint8_t toc[4 + 8 * 3] = {};
    ScsiBuffer buffer(toc, sizeof toc);
    ASSERT_TRUE(device.ReadTOC(0, buffer, 0, false, 0));
    EXPECT_EQ(toc[3], 2);
    std::vector<int> ours;
    for (size_t i = 0; i < 2; ++i)
        ours.push_back(int(Bytes::GetBE32(toc + 4 + 8 * i + 4)));
    EXPECT_EQ(ours, starts);
    // The third descriptor is the lead-out, at 75 + 77 = 152.
    EXPECT_EQ(int(Bytes::GetBE32(toc + 4 + 8 * 2 + 4)), end);

    // Each track's sectors are its own file's bytes, the pause included.
    std::string read(size_t(75 + 77) * 2352, '\0');
    ScsiBuffer sectors(read.data(), uint32_t(read.size()));
    // 0xF8 asks for every part of the sector, 2352 bytes. The single read runs over the border
    // between the two files.
    ASSERT_TRUE(device.ReadCD(0, 75 + 77, 0xF8, 0, sectors));
    EXPECT_TRUE(SameBytes(read, first + second));
}
