// Velmora burning from its command line onto emulated blank media: an MP3
// disc, a video DVD from an authored VIDEO_TS folder and a BDMV tree, each
// read back by programs nobody here wrote.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

namespace VelmoraProgramTests {

namespace fs = std::filesystem;

namespace {

// Each test writes source files, describes one blank drive in drives.txt, runs the built program
// as a child process and then examines disc.img with outside tools. The fixture passes its folders
// on through environment variables, so Drive has to come before Run, and settings, log and image
// all stay in the temporary folder. The helper here fills files with bytes that depend on seed and
// position, so swapped or shifted content shows up when the disc is compared with its source.
void WriteBytes(const fs::path& path, std::size_t size, char seed)
{
    fs::create_directories(path.parent_path());
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + static_cast<char>(i * 7 % 251));
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that can't be opened gives an empty string, which lets Run append the log even when none
// was written.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

class VelmoraProgramTest : public testing::Test {
protected:
    // Child processes inherit this, so the program looks for its settings and writes its log below
    // the temporary folder.
    void SetUp() override { setenv("XDG_CONFIG_HOME", m_dir.File("config").c_str(), 1); }

    void Drive(const std::string& medium)
    {
        // The backing name is relative, and Image expects the file beside drives.txt.
        std::ofstream(m_dir.File("drives.txt"))
            << "[E:]\nproduct = MEDIA WRITER\nwrites = DVD+R BD-R\nmedium = " << medium
            << "\nstate = blank\nbacking = disc.img\n";
        setenv("KORVANE_DRIVES", m_dir.File("drives.txt").c_str(), 1);
    }

    bool Run(const std::vector<std::string>& words)
    {
        // The offscreen platform needs no display, and timeout ends a hanging program after 120
        // seconds with an exit code other than 0.
        std::string command = "QT_QPA_PLATFORM=offscreen timeout 120 " + ShellQuote(VELMORA_PROGRAM);
        for (const std::string& word : words)
            command += " " + ShellQuote(word);
        const CommandResult result = RunCommand(command + " 2>&1");
        EXPECT_EQ(result.exitCode, 0) << result.output << ReadAll(m_dir.File("config/Korvane/Korvane/log.txt"));
        return result.exitCode == 0;
    }

    std::string Image() { return m_dir.File("disc.img"); }

    // 7z's extraction of the disc is the source tree, byte for byte.
    void ExpectSameTree(const std::string& source, const std::string& place)
    {
        const CommandResult extract =
            RunCommand("7z x -y -o" + ShellQuote(m_dir.File("out")) + " " + ShellQuote(Image()) + " 2>&1");
        ASSERT_EQ(extract.exitCode, 0) << extract.output;
        // diff -r also reports files found on one side only, so both missing and extra files fail
        // the check.
        const CommandResult same =
            RunCommand("diff -r " + ShellQuote(source) + " " + ShellQuote(m_dir.File("out/" + place)) + " 2>&1");
        EXPECT_EQ(same.exitCode, 0) << same.output;
    }

    TempDir m_dir;
};

TEST_F(VelmoraProgramTest, Mp3DiscCarriesShortenedUniqueNamesTheirDatesAndBytes)
{
    REQUIRE_TOOLS("isoinfo", "7z");
    Drive("DVD+R");
    const std::string album = m_dir.File("music/Album");
    // Both names have 74 characters and share their first 60, so cutting them to the 64 allowed on
    // an MP3 disc makes them collide.
    const std::string first = std::string(60, 'a') + "0123456789.mp3";
    const std::string second = std::string(60, 'a') + "9876543210.mp3";
    WriteBytes(album + "/" + first, 50000, 'x');
    WriteBytes(album + "/" + second, 50001, 'y');
    WriteBytes(album + "/song.mp3", 100000, 'z');
    ASSERT_EQ(RunCommand("touch -d '2020-05-06 12:00:00' " + ShellQuote(album + "/song.mp3")).exitCode, 0);
    // The disc is read back after the burn.
    fs::create_directories(m_dir.File("config/Korvane/Korvane"));
    // Verify is switched on through the settings file, which must be in place before the program
    // starts; the log then has to count all 3 files.
    std::ofstream(m_dir.File("config/Korvane/Korvane/korvane.ini")) << "[Korvane]\nVerify=1\n";
    ASSERT_TRUE(Run({"mp3", m_dir.File("music") + "/*", "E", "-B", "Music", "-X"}));
    const std::string log = ReadAll(m_dir.File("config/Korvane/Korvane/log.txt"));
    EXPECT_NE(log.find("Verify process completed successfully (3 files checked)"), std::string::npos) << log;

    const CommandResult listing = RunCommand("isoinfo -J -l -i " + ShellQuote(Image()) + " 2>&1");
    ASSERT_EQ(listing.exitCode, 0) << listing.output;
    // 60 letters and ".mp3" make 64 characters. The second name gives up one more letter for the
    // digit 2, 59 + 1 + 4, and is again 64 long.
    const std::string shortened = std::string(60, 'a') + ".mp3";
    const std::string numbered = std::string(59, 'a') + "2.mp3";
    // The space after the name keeps a longer name with the same beginning from matching.
    EXPECT_NE(listing.output.find(shortened + " "), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find(numbered + " "), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("May  6 2020"), std::string::npos) << "the file's own date\n" << listing.output;
    const CommandResult volume = RunCommand("isoinfo -d -i " + ShellQuote(Image()));
    // The ISO 9660 volume name is in upper case, though "Music" was given on the command line.
    EXPECT_NE(volume.output.find("Volume id: MUSIC"), std::string::npos) << volume.output;

    // The two long names keep their bytes under whichever short name each got.
    const CommandResult extract =
        RunCommand("7z x -y -o" + ShellQuote(m_dir.File("out")) + " " + ShellQuote(Image()) + " 2>&1");
    ASSERT_EQ(extract.exitCode, 0) << extract.output;
    EXPECT_EQ(ReadAll(m_dir.File("out/Album/song.mp3")), ReadAll(album + "/song.mp3"));
    const std::string a = ReadAll(m_dir.File("out/Album/" + shortened));
    const std::string b = ReadAll(m_dir.File("out/Album/" + numbered));
    const std::string x = ReadAll(album + "/" + first), y = ReadAll(album + "/" + second);
    // Which of the two files gets the plain short name isn't fixed, so either pairing is accepted,
    // but the contents must not be mixed.
    EXPECT_TRUE((a == x && b == y) || (a == y && b == x));
}

TEST_F(VelmoraProgramTest, VideoDvdFromAnAuthoredVideoTsFolder)
{
    REQUIRE_TOOLS("ffmpeg", "dvdauthor", "lsdvd", "udfinfo", "7z");
    Drive("DVD+R");
    const std::string work = m_dir.File("authoring");
    fs::create_directories(work);
    const CommandResult encode =
        RunCommand("cd " + ShellQuote(work) +
                   " && ffmpeg -loglevel error -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                   "sine=frequency=440:sample_rate=48000 -t 2 -target pal-dvd -y clip.mpg 2>&1");
    ASSERT_EQ(encode.exitCode, 0) << encode.output;
    // The smallest layout, one title with one clip. Its paths are relative, so dvdauthor has to
    // run inside the work folder.
    std::ofstream(work + "/dvd.xml")
        << "<dvdauthor dest=\"out\"><vmgm/><titleset><titles><pgc><vob file=\"clip.mpg\"/></pgc></titles>"
           "</titleset></dvdauthor>";
    // VIDEO_FORMAT gives dvdauthor the TV standard, which the XML leaves open.
    const CommandResult author =
        RunCommand("cd " + ShellQuote(work) + " && VIDEO_FORMAT=PAL dvdauthor -x dvd.xml 2>&1");
    ASSERT_EQ(author.exitCode, 0) << author.output;
    // The folder holding VIDEO_TS: its VIDEO_TS goes to the disc's root.
    ASSERT_TRUE(Run({"DVD", work + "/out", "E", "-B", "Movie", "-X"}));

    const CommandResult titles = RunCommand("lsdvd " + ShellQuote(Image()) + " 2>&1");
    EXPECT_NE(titles.output.find("Disc Title: MOVIE"), std::string::npos) << titles.output;
    EXPECT_NE(titles.output.find("Title: 01, Length: 00:00:02"), std::string::npos) << titles.output;
    // The UDF label keeps the case as typed, "Movie", while lsdvd shows the title in upper case.
    const CommandResult udf = RunCommand("udfinfo " + ShellQuote(Image()) + " 2>&1");
    EXPECT_NE(udf.output.find("label=Movie"), std::string::npos) << udf.output;
    ExpectSameTree(work + "/out/VIDEO_TS", "VIDEO_TS");
}

TEST_F(VelmoraProgramTest, BdmvTreeOnUdf250)
{
    REQUIRE_TOOLS("udfinfo", "7z");
    Drive("BD-R");
    // Here the BDMV folder itself is passed, not the folder above it as with the video DVD, and it
    // must still appear as BDMV in the disc's root.
    const std::string bdmv = m_dir.File("camera/BDMV");
    WriteBytes(bdmv + "/index.bdmv", 200, 'i');
    WriteBytes(bdmv + "/MovieObject.bdmv", 100, 'm');
    WriteBytes(bdmv + "/PLAYLIST/00000.mpls", 150, 'p');
    WriteBytes(bdmv + "/CLIPINF/00000.clpi", 120, 'c');
    // At 300000 bytes this file covers 147 sectors of 2048 bytes, while each of the others fits in
    // one. The contents are filler, since only the burned copy is compared.
    WriteBytes(bdmv + "/STREAM/00000.m2ts", 300000, 's');
    ASSERT_TRUE(Run({"AVCHD", bdmv, "E", "-B", "Film", "-X"}));

    const CommandResult udf = RunCommand("udfinfo " + ShellQuote(Image()) + " 2>&1");
    EXPECT_NE(udf.output.find("label=Film"), std::string::npos) << udf.output;
    // The tree has to lie on UDF revision 2.50, not merely on some UDF file system.
    EXPECT_NE(udf.output.find("udfrev=2.50"), std::string::npos) << udf.output;
    ExpectSameTree(bdmv, "BDMV");
}

} // namespace VelmoraProgramTests
