// Draviko burns images that other programs made onto emulated blank media
// from its command line ("image E -B -X"); the discs are exported and read
// back by outside programs. Bad images end the run with exit code 1 and
// leave the disc blank.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/emulated/DriveSetFile.h"
#include "platform/recorder/SoftwareRecorder.h"
#include "tests/drive/ImageFixtures.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/RandomBytes.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/TestData.h"

namespace {

// Reads the file as raw bytes in one go. A file that cannot be opened gives an empty string and no
// error, so a missing log or export shows up as a failed search or size check in the caller.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A run goes through files in m_dir: LoadBlank writes drives.txt, Burn starts the program with
// that file, and Export opens the same drive set again to read what was recorded. LoadBlank
// therefore has to come before Burn, and Burn before Export.
class DravikoProgramTest : public ::testing::Test {
protected:
    // One recorder E: with a blank medium of that kind.
    void LoadBlank(const char* medium, unsigned capacityBlocks = 0)
    {
        // This writes the description of the drive and leaves disc.img alone. A test that burns
        // more than once must remove disc.img and disc.img.state itself, or the next run meets the
        // disc of the last one.
        std::string text = std::string("[E:]\nproduct = IMAGE WRITER\nwrites = CD-R DVD+R BD-R\nmedium = ") + medium +
                           "\nbacking = disc.img\n";
        // Zero means that no capacity line is written, so the size is left to the reader of the
        // drive set.
        if (capacityBlocks)
            text += "capacity = " + std::to_string(capacityBlocks) + "\n";
        m_dir.Write("drives.txt", text);
    }

    // Draviko with the image, drive E, burning at once and closing after the run.
    int Burn(const std::string& image)
    {
        // XDG_CONFIG_HOME moves settings and log into the test's folder, which is where RunLog
        // looks. The offscreen platform needs no display. When the 240 seconds run out, timeout
        // ends the program and returns 124, so a hanging run matches neither the 0 nor the 1 the
        // tests expect.
        const std::string command = "env XDG_CONFIG_HOME=" + ShellQuote(m_dir.File("config")) +
                                    " KORVANE_DRIVES=" + ShellQuote(m_dir.File("drives.txt")) +
                                    " QT_QPA_PLATFORM=offscreen KORVANE_NO_SHUTDOWN=1 timeout 240 " +
                                    ShellQuote(DRAVIKO_PROGRAM) + " " + ShellQuote(image) + " E -B -X 2>&1";
        const CommandResult result = RunCommand(command);
        // Kept for the failure messages of the tests; the next Burn overwrites it.
        m_output = result.output;
        return result.exitCode;
    }

    // The folder is the config folder Burn hands to the program. Before the first run there is no
    // log and the result is empty.
    std::string RunLog() const { return ReadAll(m_dir.File("config/Korvane/Korvane/log.txt")); }

    // The recorded disc for outside programs: user data, or a BIN/CUE pair.
    bool Export(Platform::ExportFormat format, const std::string& path)
    {
        // Reading drives.txt anew gives a recorder on the same backing file the program burned to.
        // An empty set returns false without a test failure of its own, so callers have to look at
        // the result.
        Platform::DriveSet set = Platform::ReadDriveSetFile(m_dir.File("drives.txt"));
        if (set.drives.empty())
            return false;
        std::string error;
        auto recorder = Platform::SoftwareRecorder::Create(set.drives.front().recorder, error);
        Platform::ExportRequest request;
        request.format = format;
        request.path = path;
        // If Create returned no recorder, Export is not called and the message shown is the one
        // Create left in error.
        const bool exported = recorder && recorder->Export(request, error);
        EXPECT_TRUE(exported) << error;
        return exported;
    }

    // cd-info's listing of the recorded disc, exported as the BIN/CUE pair `cue` names.
    std::string CdInfoOfDisc(const std::string& cue)
    {
        // The BIN lands beside the CUE under the same stem: exporting out.cue also gives out.bin,
        // which the tests then read directly. A failed export returns an empty listing, in which
        // no expected text is found.
        if (!Export(Platform::ExportFormat::BinCue, cue))
            return {};
        return RunCommand("cd-info --no-device-info --no-disc-mode --no-cddb --cue-file " + ShellQuote(cue) + " 2>&1")
            .output;
    }

    // Looks for a line of the state file that begins with "track ". The newline in the pattern
    // keeps the word from matching in the middle of a line.
    bool DiscStaysBlank() const { return ReadAll(m_dir.File("disc.img.state")).find("\ntrack ") == std::string::npos; }

    // The disc may be longer than the image, but what follows the image must be zero bytes. For an
    // image of 1000 bytes and an export of 2048, bytes 0 to 999 must be equal and 1000 to 2047
    // zero. Equal lengths pass too, as a search that starts at the end finds nothing.
    void ExpectDataEquals(const std::string& image)
    {
        // The name is fixed, so each call replaces the last export. The ISO test relies on it and
        // runs isoinfo on this file after the comparison.
        const std::string exported = m_dir.File("exported.iso");
        ASSERT_TRUE(Export(Platform::ExportFormat::UserData, exported));
        const std::string want = ReadAll(image), got = ReadAll(exported);
        // A short export stops here with both sizes shown, before the contents are compared.
        ASSERT_GE(got.size(), want.size());
        EXPECT_TRUE(got.compare(0, want.size(), want) == 0) << "the disc differs from " << image;
        EXPECT_EQ(got.find_first_not_of('\0', want.size()), std::string::npos) << "bytes after the image";
    }

    TempDir m_dir;
    std::string m_output;
};

// The two images are made once and burned onto both media, four runs in all. Comparing bytes shows
// that the burn changed nothing, and isoinfo shows that an outside program can still walk the file
// system.
TEST_F(DravikoProgramTest, IsoImagesOfOtherProgramsBurnOntoDvdAndBluRay)
{
    REQUIRE_TOOLS("genisoimage", "xorriso", "isoinfo");
    std::filesystem::create_directories(m_dir.File("src/sub"));
    WriteRandomFile(m_dir.File("src/sub/data.bin"), 3000000, 5);
    m_dir.Write("src/notes.txt", "an image burned whole\n");
    const std::string made[] = {
        "genisoimage -quiet -R -J -o " + ShellQuote(m_dir.File("gen.iso")) + " " + ShellQuote(m_dir.File("src")),
        "xorriso -outdev " + ShellQuote(m_dir.File("xor.iso")) + " -map " + ShellQuote(m_dir.File("src")) +
            " / -commit 2>&1",
    };
    for (const std::string& command : made)
        ASSERT_EQ(RunCommand(command).exitCode, 0) << command;
    for (const char* medium : {"DVD+R", "BD-R"})
        for (const char* image : {"gen.iso", "xor.iso"}) {
            SCOPED_TRACE(std::string(medium) + " " + image);
            // LoadBlank rewrites drives.txt alone; without these two removals the second run would
            // start on the disc of the first.
            std::filesystem::remove(m_dir.File("disc.img"));
            std::filesystem::remove(m_dir.File("disc.img.state"));
            LoadBlank(medium);
            ASSERT_EQ(Burn(m_dir.File(image)), 0) << m_output << RunLog();
            EXPECT_NE(RunLog().find("Burn process completed successfully"), std::string::npos) << RunLog();
            ExpectDataEquals(m_dir.File(image));
            // With -R isoinfo prints the Rock Ridge names. The plain ISO 9660 name would be in
            // capitals, so finding "data.bin" shows that the Rock Ridge entries came through as
            // well.
            const CommandResult listing = RunCommand("isoinfo -R -l -i " + ShellQuote(m_dir.File("exported.iso")));
            EXPECT_NE(listing.output.find("data.bin"), std::string::npos) << listing.output;
        }
}

TEST_F(DravikoProgramTest, ReadBackAfterTheBurnChecksEveryFileOfTheDisc)
{
    REQUIRE_TOOLS("genisoimage");
    std::filesystem::create_directories(m_dir.File("src/sub"));
    WriteRandomFile(m_dir.File("src/sub/one.bin"), 700000, 1);
    m_dir.Write("src/two.txt", "two\n");
    m_dir.Write("src/empty.dat", "");
    ASSERT_EQ(
        RunCommand("genisoimage -quiet -R -o " + ShellQuote(m_dir.File("in.iso")) + " " + ShellQuote(m_dir.File("src")))
            .exitCode,
        0);
    // The settings must be in place before the program starts. They lie in the folder that also
    // holds the log, and they stay for the second burn, so the audio disc is verified too.
    std::filesystem::create_directories(m_dir.File("config/Korvane/Korvane"));
    m_dir.Write("config/Korvane/Korvane/korvane.ini", "[Korvane]\nVerify=1\n");
    LoadBlank("DVD+R");
    ASSERT_EQ(Burn(m_dir.File("in.iso")), 0) << m_output << RunLog();
    // The three files are one.bin, two.txt and empty.dat: the empty file counts, the folder sub
    // does not.
    EXPECT_NE(RunLog().find("Verify process completed successfully (3 files checked)"), std::string::npos) << RunLog();
    // An audio disc has no file to read back: the run says so and fails.
    m_dir.Write("tone.bin", RandomBytes(400 * 2352, 3));
    // The 400 sectors last 400 / 75 = 5.3 seconds, more than the 4 seconds a CD track needs, so
    // the length of the track is no reason to refuse the disc.
    m_dir.Write("tone.cue", "FILE \"tone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    std::filesystem::remove(m_dir.File("disc.img"));
    std::filesystem::remove(m_dir.File("disc.img.state"));
    LoadBlank("CD-R");
    EXPECT_EQ(Burn(m_dir.File("tone.cue")), 1) << m_output << RunLog();
    EXPECT_NE(RunLog().find("Verify process failed"), std::string::npos) << RunLog();
}

// A hand-written sheet: the outside Mode 1 image as track 1, two seconds of
// pause, then an audio track.
TEST_F(DravikoProgramTest, BinCueWithDataAndAudioBurnsOntoCdAndSplitsEqual)
{
    REQUIRE_TOOLS("cd-info", "bchunk");
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(LoadTestData("cd/isofs-m1.bin", bytes));
    const std::string data(bytes.begin(), bytes.end());
    // The sheet below depends on this size. Its second track starts at 00:04:02, which is 4 * 75 +
    // 2 = 302 sectors, exactly where the data ends in mixed.bin. The PREGAP of two seconds is on
    // the disc but not in the file, so it does not move that index.
    ASSERT_EQ(data.size(), 302u * 2352);
    const std::string audio = RandomBytes(400 * 2352, 9);
    m_dir.Write("mixed.bin", data + audio);
    m_dir.Write("mixed.cue", "FILE \"mixed.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                             "  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:04:02\n");
    LoadBlank("CD-R");
    ASSERT_EQ(Burn(m_dir.File("mixed.cue")), 0) << m_output << RunLog();
    const std::string cue = m_dir.File("out.cue");
    const std::string listing = CdInfoOfDisc(cue);
    EXPECT_NE(listing.find("CD-ROM Track List (1 - 2)"), std::string::npos) << listing;
    EXPECT_NE(listing.find(" data "), std::string::npos) << listing;
    EXPECT_NE(listing.find(" audio "), std::string::npos) << listing;
    // bchunk cuts the source pair and the exported pair in the same way, into src01.iso and
    // src02.cdr, and out01.iso and out02.cdr. out.bin and out.cue come from the CdInfoOfDisc call
    // above, so the split has to follow it.
    const std::string split = "cd " + ShellQuote(m_dir.Path().string()) +
                              " && bchunk mixed.bin mixed.cue src >/dev/null" +
                              " && bchunk out.bin out.cue out >/dev/null";
    ASSERT_EQ(RunCommand(split).exitCode, 0);
    const std::string sourceData = ReadAll(m_dir.File("src01.iso"));
    const std::string burnedData = ReadAll(m_dir.File("out01.iso"));
    // A missing file reads as empty, and an empty string would match the start of anything below.
    ASSERT_FALSE(sourceData.empty());
    // The data track cut from the disc may run on past the source's, so it is compared over the
    // source's length. The audio tracks must be equal from end to end.
    ASSERT_GE(burnedData.size(), sourceData.size());
    EXPECT_TRUE(burnedData.compare(0, sourceData.size(), sourceData) == 0);
    EXPECT_EQ(ReadAll(m_dir.File("src02.cdr")), ReadAll(m_dir.File("out02.cdr")));
}

TEST_F(DravikoProgramTest, RawImageGoesThroughTheRawTracks)
{
    REQUIRE_TOOLS("genisoimage");
    // The image gets the ending .img but has no sheet beside it, unlike m1.img and xa.img in the
    // tests further down. It holds plain file system data, so the disc's user data must equal the
    // file itself on both media.
    std::filesystem::create_directories(m_dir.File("src"));
    WriteRandomFile(m_dir.File("src/payload.bin"), 1500000, 3);
    ASSERT_EQ(RunCommand("genisoimage -quiet -R -o " + ShellQuote(m_dir.File("plain.img")) + " " +
                         ShellQuote(m_dir.File("src")))
                  .exitCode,
              0);
    for (const char* medium : {"CD-R", "DVD+R"}) {
        SCOPED_TRACE(medium);
        std::filesystem::remove(m_dir.File("disc.img"));
        std::filesystem::remove(m_dir.File("disc.img.state"));
        LoadBlank(medium);
        ASSERT_EQ(Burn(m_dir.File("plain.img")), 0) << m_output << RunLog();
        ExpectDataEquals(m_dir.File("plain.img"));
    }
}

// A CloneCD sheet written by hand around the outside Mode 1 image: its
// sectors are stored whole, and the disc's user data equal what bchunk
// takes out of the same sectors.
TEST_F(DravikoProgramTest, CloneCdImageOfWholeSectorsBurnsOntoCd)
{
    REQUIRE_TOOLS("bchunk");
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(LoadTestData("cd/isofs-m1.bin", bytes));
    // Image and sheet share the stem m1. Burn is given the .img alone, so the program has to find
    // m1.ccd by itself.
    m_dir.Write("m1.img", std::string(bytes.begin(), bytes.end()));
    std::string sheet = "[CloneCD]\nVersion=3\n[Disc]\nTocEntries=4\nSessions=1\n[Session 1]\nPreGapMode=1\n";
    // Point 0xa2 is the lead-out and holds 302, the number of sectors in the image, so the disc
    // ends where the stored sectors end. Point 0x01 starts track 1 at sector 0. TocEntries=4 in
    // the sheet's head has to match the number of rows here.
    const std::pair<const char*, int> points[] = {{"0xa0", 4350}, {"0xa1", 4350}, {"0xa2", 302}, {"0x01", 0}};
    for (std::size_t i = 0; i < std::size(points); ++i)
        sheet += "[Entry " + std::to_string(i) + "]\nSession=1\nPoint=" + points[i].first +
                 "\nADR=0x01\nControl=0x04\nPLBA=" + std::to_string(points[i].second) + "\n";
    m_dir.Write("m1.ccd", sheet + "[TRACK 1]\nMODE=1\nINDEX 1=0\n");
    // Given the base name m1, bchunk writes track 1 as m101.iso, with the 2048 user bytes of each
    // 2352-byte sector. That is the form ExpectDataEquals needs, as the image itself also holds
    // headers and error correction.
    const std::string split = "cd " + ShellQuote(m_dir.Path().string()) + " && bchunk " +
                              ShellQuote(TestDataPath("cd/isofs-m1.bin")) + " " +
                              ShellQuote(TestDataPath("cd/isofs-m1.cue")) + " m1 >/dev/null";
    ASSERT_EQ(RunCommand(split).exitCode, 0);
    LoadBlank("CD-R");
    ASSERT_EQ(Burn(m_dir.File("m1.img")), 0) << m_output << RunLog();
    ExpectDataEquals(m_dir.File("m101.iso"));
}

// MDF images with their MDS description: a data track alone, and a data
// track followed by an audio track; the disc's sectors are the MDF's.
TEST_F(DravikoProgramTest, MdfImagesBurnOntoCdAsTheirMdsDescribesThem)
{
    REQUIRE_TOOLS("cd-info");
    std::vector<std::uint8_t> data, audio;
    ASSERT_TRUE(LoadTestData("cd/isofs-m1.bin", data));
    ASSERT_TRUE(LoadTestData("cd/cdda.bin", audio));
    const std::string dataSectors(data.begin(), data.end()), audioSectors(audio.begin(), audio.end());
    struct Case {
        const char* name;
        std::vector<MdsTrack> tracks;
        std::string mdf;
        const char* trackList;
    };
    // Each pair is the track's mode byte and its number of sectors: 0xAA goes with the Mode 1
    // data, 0xA9 with the audio. The counts have to agree with the sectors put into the MDF beside
    // them.
    const Case cases[] = {
        {"data", {{0xAA, 302}}, dataSectors, "CD-ROM Track List (1 - 1)"},
        {"mixed", {{0xAA, 302}, {0xA9, 302}}, dataSectors + audioSectors, "CD-ROM Track List (1 - 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The description is written before the burn under the same stem; Burn gets the path of
        // the MDF and the program looks up the .mds.
        m_dir.Write(std::string(c.name) + ".mds", MakeMds(c.tracks));
        const std::string mdf = m_dir.Write(std::string(c.name) + ".mdf", c.mdf);
        std::filesystem::remove(m_dir.File("disc.img"));
        std::filesystem::remove(m_dir.File("disc.img.state"));
        LoadBlank("CD-R");
        ASSERT_EQ(Burn(mdf), 0) << m_output << RunLog();
        const std::string cue = m_dir.File(std::string(c.name) + "-out.cue");
        const std::string listing = CdInfoOfDisc(cue);
        EXPECT_NE(listing.find(c.trackList), std::string::npos) << listing;
        // For the case "data" the export is named data-out.cue, so its sectors are in
        // data-out.bin. Whole 2352-byte sectors are compared here, not user data, so headers and
        // error correction count as well.
        const std::string burned = ReadAll(m_dir.File(std::string(c.name) + "-out.bin"));
        ASSERT_GE(burned.size(), c.mdf.size());
        EXPECT_TRUE(burned.compare(0, c.mdf.size(), c.mdf) == 0) << "the disc's sectors differ from the MDF";
    }
}

// A CloneCD sheet of one session: each track's MODE digit and sectors,
// the tracks back to back from LBA 0.
std::string CloneCdSheet(const std::vector<std::pair<char, std::uint32_t>>& tracks)
{
    // The sum becomes the lead-out address of the sheet. Tracks of 400 and 302 sectors start at 0
    // and 400, and the lead-out is at 702.
    std::uint32_t total = 0;
    for (const auto& track : tracks)
        total += track.second;
    std::string sheet =
        "[CloneCD]\nVersion=3\n[Disc]\nTocEntries=" + std::to_string(tracks.size() + 3) +
        "\nSessions=1\n[Session 1]\nPreGapMode=1\n[Entry 0]\nSession=1\nPoint=0xa2\nPLBA=" + std::to_string(total) +
        "\n";
    // Collected apart from the entries, because the [TRACK n] sections follow after the last
    // [Entry n] of the sheet.
    std::string trackSections;
    std::uint32_t start = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        char point[24];
        // The point is the track number in hexadecimal with at least two digits: track 1 gives
        // 0x01, track 10 gives 0x0a. The prefix, up to 16 digits of a 64-bit number and the
        // closing null make 19 characters, which fit the buffer.
        std::snprintf(point, sizeof point, "0x%02zx", i + 1);
        sheet += "[Entry " + std::to_string(i + 1) + "]\nSession=1\nPoint=" + point +
                 "\nPLBA=" + std::to_string(start) + "\n";
        // INDEX 1 repeats the address of the track's entry. Both come from start, which moves on
        // only after both are written, so they cannot drift apart.
        trackSections += "[TRACK " + std::to_string(i + 1) + "]\nMODE=" + tracks[i].first +
                         "\nINDEX 1=" + std::to_string(start) + "\n";
        start += tracks[i].second;
    }
    return sheet + trackSections;
}

// Mode 2 sectors stored whole, in a CloneCD image and in an MDF: an XA
// track (form 1 sectors with a file system, then form 2 sectors) and an
// audio track after it. The disc's sectors are the image's.
TEST_F(DravikoProgramTest, WholeMode2SectorsBurnOntoCdAsTheImageHoldsThem)
{
    REQUIRE_TOOLS("cd-info");
    std::vector<std::uint8_t> audio;
    ASSERT_TRUE(LoadTestData("cd/cdda.bin", audio));
    std::string sectors;
    // Sectors 0 to 319 are form 1 and 320 to 399 form 2, all in one track, so the burn has to cope
    // with a change of form in the middle of a track. The LBA goes into each builder call, so the
    // order here must be the order on the disc.
    for (std::uint32_t lba = 0; lba < 400; ++lba)
        sectors += lba < 320 ? RawMode2Form1Sector(lba) : RawMode2Form2Sector(lba);
    sectors.append(audio.begin(), audio.end());
    // Counted from the file, so both descriptions below cover exactly the sectors that are
    // appended.
    const std::uint32_t audioSectors = static_cast<std::uint32_t>(audio.size() / 2352);
    // Both sheets describe the same bytes. The loop writes them once as xa.img, which goes with
    // xa.ccd, and once as xa.mdf, which goes with xa.mds.
    m_dir.Write("xa.ccd", CloneCdSheet({{'2', 400}, {'0', audioSectors}}));
    m_dir.Write("xa.mds", MakeMds({{0xAC, 400}, {0xA9, audioSectors}}));
    for (const char* image : {"xa.img", "xa.mdf"}) {
        SCOPED_TRACE(image);
        m_dir.Write(image, sectors);
        std::filesystem::remove(m_dir.File("disc.img"));
        std::filesystem::remove(m_dir.File("disc.img.state"));
        LoadBlank("CD-R");
        ASSERT_EQ(Burn(m_dir.File(image)), 0) << m_output << RunLog();
        const std::string cue = m_dir.File("out.cue");
        const std::string listing = CdInfoOfDisc(cue);
        EXPECT_NE(listing.find("CD-ROM Track List (1 - 2)"), std::string::npos) << listing;
        // The printed time counts the 150 sectors before LSN 0. Track 1 at LSN 0 is thus 00:02:00,
        // and track 2 at 400 is 550 sectors, or 7 * 75 + 25, which reads 00:07:25.
        EXPECT_NE(listing.find("  1: 00:02:00  000000 XA "), std::string::npos) << listing;
        EXPECT_NE(listing.find("  2: 00:07:25  000400 audio "), std::string::npos) << listing;
        const std::string burned = ReadAll(m_dir.File("out.bin"));
        ASSERT_GE(burned.size(), sectors.size());
        EXPECT_TRUE(SameBytes(burned.substr(0, sectors.size()), sectors));
    }
}

// The lines of cd-info's track list: number, address, LSN and type of
// each track and of the lead-out.
std::vector<std::string> TrackList(const std::string& listing)
{
    std::vector<std::string> tracks;
    // Without the heading find returns npos, which min turns into the length of the listing.
    // substr then gives an empty string instead of throwing, and the result is an empty list.
    std::istringstream lines(listing.substr(std::min(listing.find("CD-ROM Track List"), listing.size())));
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line); // the column heads
    while (std::getline(lines, line) && line.find(": ") != std::string::npos) {
        std::istringstream fields(line);
        std::string number, address, lsn, type;
        fields >> number >> address >> lsn >> type;
        // Joining the fields with single blanks drops the padding of the columns, and anything
        // after the type is left out: "  1: 00:02:00  000000 XA" becomes "1: 00:02:00 000000 XA".
        // Two listings can then be compared as strings.
        tracks.push_back(number + " " + address + " " + lsn + " " + type);
        // The lead-out closes the list; lines behind it may also contain ": " and must not be
        // taken for tracks.
        if (type == "leadout")
            break;
    }
    return tracks;
}

// A track-at-once NRG of two XA tracks: 2336-byte Mode 2 sectors of both
// forms, the 2-second gap between the tracks not kept. cd-info lists the
// disc as it lists the NRG, and every sector carries the NRG's 2336 bytes
// behind its header.
TEST_F(DravikoProgramTest, TrackAtOnceNrgBurnsOntoCdAsCdInfoListsIt)
{
    REQUIRE_TOOLS("cd-info");
    // First sector and length of each track. The first ends at 400, the gap takes 2 * 75 = 150
    // sectors, so the second starts at 550 and ends at 850.
    const std::pair<std::uint32_t, std::uint32_t> spans[] = {{0, 400}, {550, 300}};
    std::vector<NrgTaoTrack> tracks;
    for (const auto& [first, count] : spans) {
        std::string stored;
        // Skips the 12 sync bytes and the 4 header bytes; the 2336 bytes left reach to the end of
        // the 2352-byte sector. Track 1 changes from form 1 to form 2 at sector 320, while track 2
        // is form 2 throughout.
        for (std::uint32_t lba = first; lba < first + count; ++lba)
            stored += (lba < 320 ? RawMode2Form1Sector(lba) : RawMode2Form2Sector(lba)).substr(16, 2336);
        tracks.push_back({stored, 3, 2336});
    }
    const std::string nrg = m_dir.Write("tao.nrg", MakeTaoNrg(tracks));
    LoadBlank("CD-R");
    ASSERT_EQ(Burn(nrg), 0) << m_output << RunLog();
    const std::string cue = m_dir.File("out.cue");
    const std::vector<std::string> burned = TrackList(CdInfoOfDisc(cue));
    const std::vector<std::string> source =
        TrackList(RunCommand("cd-info --no-device-info --no-disc-mode --no-cddb " + ShellQuote(nrg) + " 2>&1").output);
    // The source is held against fixed lines first, so two lists that are both empty cannot pass
    // as equal. With the 150 sectors before LSN 0, 550 becomes 700, or 00:09:25, and 850 becomes
    // 1000, or 00:13:25.
    EXPECT_EQ(source, (std::vector<std::string>{"1: 00:02:00 000000 XA", "2: 00:09:25 000550 XA",
                                                "170: 00:13:25 000850 leadout"}));
    EXPECT_EQ(burned, source);
    const std::string disc = ReadAll(m_dir.File("out.bin"));
    // compare throws when its start lies beyond the end of the string, so the length is settled
    // before the loop.
    ASSERT_GE(disc.size(), 850u * 2352);
    for (std::size_t t = 0; t < tracks.size(); ++t)
        for (std::uint32_t i = 0; i < spans[t].second; ++i) {
            // The disc position counts the gap, the position in the stored track does not. For the
            // first sector of track 2 the disc offset is 550 * 2352 + 16 and the stored offset 0.
            // Sectors 400 to 549, the gap itself, are not compared.
            const std::size_t sector = spans[t].first + i;
            ASSERT_EQ(disc.compare(sector * 2352 + 16, 2336, tracks[t].stored, std::size_t{i} * 2336, 2336), 0)
                << "sector " << sector;
        }
}

// Images whose layout a CD cannot take are refused whole: an MDF whose
// audio track is shorter than the 4 seconds a CD track needs (its data
// track alone would burn), the NRG of two audio tracks of 150 and 2
// sectors, and the Video CD NRG whose tracks 2 to 4 hold 75 sectors each.
TEST_F(DravikoProgramTest, ImagesWithLayoutsACdCannotTakeAreRefusedWhole)
{
    std::vector<std::uint8_t> data, audio;
    ASSERT_TRUE(LoadTestData("cd/isofs-m1.bin", data));
    ASSERT_TRUE(LoadTestData("cd/cdda.bin", audio));
    // The 100 audio sectors last 1.3 seconds, while 4 seconds take 300. The MDF below holds just
    // these 100 sectors, so description and file agree and the length of the track is what is left
    // to refuse.
    m_dir.Write("short.mds", MakeMds({{0xAA, 302}, {0xA9, 100}}));
    m_dir.Write("short.mdf",
                std::string(data.begin(), data.end()) + std::string(audio.begin(), audio.begin() + 100 * 2352));
    struct Case {
        std::string image;
        const char* detail;
    };
    const Case cases[] = {
        {m_dir.File("short.mdf"), "(error 2)"},
        {TestDataPath("cd/p1.nrg"), "(error 2)"},
        {TestDataPath("cd/videocd.nrg"), "(error 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        std::filesystem::remove(m_dir.File("disc.img"));
        std::filesystem::remove(m_dir.File("disc.img.state"));
        // The checks below search the whole log, and lines left by the case before could satisfy
        // them.
        std::filesystem::remove(m_dir.File("config/Korvane/Korvane/log.txt"));
        LoadBlank("CD-R");
        EXPECT_EQ(Burn(c.image), 1) << m_output << RunLog();
        EXPECT_NE(RunLog().find(c.detail), std::string::npos) << RunLog();
        // The line must name the image by the path Burn was given, which ties the failure to this
        // case.
        EXPECT_NE(RunLog().find("Prepare process failed " + c.image + ": "), std::string::npos) << RunLog();
        EXPECT_TRUE(DiscStaysBlank()) << ReadAll(m_dir.File("disc.img.state"));
    }
}

// Images that cannot be burned as they are: each run ends with a failure
// the log explains, exit code 1, and a disc that is still blank.
TEST_F(DravikoProgramTest, BadImagesLeaveTheDiscBlank)
{
    REQUIRE_TOOLS("genisoimage");
    std::filesystem::create_directories(m_dir.File("src"));
    std::filesystem::create_directories(m_dir.File("sheets"));
    WriteRandomFile(m_dir.File("src/payload.bin"), 3000000, 4);
    ASSERT_EQ(
        RunCommand("genisoimage -quiet -o " + ShellQuote(m_dir.File("big.iso")) + " " + ShellQuote(m_dir.File("src")))
            .exitCode,
        0);
    // This file does exist, one folder above the sheets, so parent.cue names data that is really
    // there and the run must fail all the same.
    m_dir.Write("outside.bin", RandomBytes(400 * 2352, 2));
    m_dir.Write("sheets/missing.cue", "FILE \"nothere.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    // A BIN with the sheet's own stem lies ready, although the sheet names nothere.bin. The run
    // has to fail instead of burning this file in its place.
    m_dir.Write("sheets/missing.bin", RandomBytes(400 * 2352, 2));
    m_dir.Write("sheets/parent.cue", "FILE \"../outside.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    m_dir.Write("sheets/parent.bin", "");
    // The sheet's second track starts where the cut file has already ended.
    m_dir.Write("sheets/short.cue", "FILE \"short.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                    "  TRACK 02 AUDIO\n    INDEX 01 00:10:00\n");
    // The file holds 500 sectors, while the sheet starts track 2 at 00:10:00, which is 750
    // sectors.
    m_dir.Write("sheets/short.bin", RandomBytes(500 * 2352, 6));
    struct Case {
        const char* image;
        const char* medium;
        unsigned capacity;
    };
    // The 1000 blocks of 2048 bytes hold 2,048,000 bytes, and the payload of big.iso alone has
    // 3,000,000. A capacity of 0 leaves the size line out of drives.txt.
    const Case cases[] = {
        {"big.iso", "DVD+R", 1000},
        {"sheets/missing.cue", "CD-R", 0},
        {"sheets/parent.cue", "CD-R", 0},
        {"sheets/short.cue", "CD-R", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        std::filesystem::remove(m_dir.File("disc.img"));
        std::filesystem::remove(m_dir.File("disc.img.state"));
        std::filesystem::remove(m_dir.File("config/Korvane/Korvane/log.txt"));
        LoadBlank(c.medium, c.capacity);
        EXPECT_EQ(Burn(m_dir.File(c.image)), 1) << m_output << RunLog();
        EXPECT_TRUE(RunLog().find("failed") != std::string::npos) << RunLog();
        EXPECT_TRUE(DiscStaysBlank()) << ReadAll(m_dir.File("disc.img.state"));
    }
}

} // namespace
