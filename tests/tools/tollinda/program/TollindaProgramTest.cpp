// Tollinda run from its command line on an emulated recorder: it burns the
// division, refuses a file no disc can hold before burning, and ends with a
// failure when a disc did not burn. Discs are read back with outside tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TollindaProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_dir.Path() / "src" / "sub");
        m_dir.Write("src/readme.txt", "read me\n");
        m_dir.Write("src/sub/data.bin", std::string(300000, 'd'));
    }

    // One recorder E: with a blank disc; extra lines go to its section.
    void Drive(const std::string& medium, const std::string& extra = {})
    {
        m_dir.Write("drives.txt", "[E:]\nvendor = ACME\nproduct = CD WRITER\nwrites = CD-R DVD+R\nmedium = " + medium +
                                      "\nstate = blank\nbacking = disc.img\n" + extra);
    }

    // The program's exit code; it must end by itself.
    int Run(const std::vector<std::string>& words)
    {
        std::string command = "XDG_CONFIG_HOME=" + ShellQuote(m_dir.File("config")) +
                              " KORVANE_DRIVES=" + ShellQuote(m_dir.File("drives.txt")) +
                              " QT_QPA_PLATFORM=offscreen timeout 120 " + ShellQuote(TOLLINDA_PROGRAM);
        for (const std::string& word : words)
            command += " " + ShellQuote(word);
        const CommandResult result = RunCommand(command + " 2>&1");
        EXPECT_NE(result.exitCode, 124) << "the run did not end by itself\n" << result.output;
        return result.exitCode;
    }

    std::string Log() { return ReadFile(m_dir.File("config/Korvane/Korvane/log.txt")); }

    int RecordedTracks()
    {
        std::istringstream state(ReadFile(m_dir.File("disc.img.state")));
        int tracks = 0;
        for (std::string line; std::getline(state, line);)
            tracks += line.rfind("track ", 0) == 0 ? 1 : 0;
        return tracks;
    }

    TempDir m_dir;
};

} // namespace

TEST_F(TollindaProgramTest, BurnsTheCompilationAndTheDiscReadsBackEqual)
{
    REQUIRE_TOOLS("udfinfo", "7z");
    Drive("CD-R");
    ASSERT_EQ(Run({"udf", m_dir.File("src") + "/*", "e", "-b", "Part%disc%", "-x"}), 0) << Log();
    const std::string log = Log();
    for (const char* line :
         {"E: ACME CD WRITER", "CD-R, UDF 2.01", "Disc #1 of 1", "2 files", "Burn process completed successfully"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // The recorder keeps a CD's raw sectors: the user data of each is the image.
    const std::string image = m_dir.File("disc.iso");
    const CommandResult cooked = RunCommand(
        "/usr/bin/python3 -c 'import sys; d = open(sys.argv[1], \"rb\").read(); open(sys.argv[2], \"wb\").write("
        "b\"\".join(d[i + 16:i + 2064] for i in range(0, len(d), 2352)))' " +
        ShellQuote(m_dir.File("disc.img")) + " " + ShellQuote(image) + " 2>&1");
    ASSERT_EQ(cooked.exitCode, 0) << cooked.output;
    const CommandResult udf = RunCommand("udfinfo " + ShellQuote(image) + " 2>&1");
    EXPECT_NE(udf.output.find("label=Part1"), std::string::npos) << udf.output;
    const CommandResult extract =
        RunCommand("7z x -y -o" + ShellQuote(m_dir.File("out")) + " " + ShellQuote(image) + " 2>&1");
    ASSERT_EQ(extract.exitCode, 0) << extract.output;
    const CommandResult same =
        RunCommand("diff -r " + ShellQuote(m_dir.File("src")) + " " + ShellQuote(m_dir.File("out")) + " 2>&1");
    EXPECT_EQ(same.exitCode, 0) << same.output;
}

TEST_F(TollindaProgramTest, AFileLargerThanTheDiscIsNamedAndNothingIsBurned)
{
    Drive("CD-R");
    // 800 MB, sparse: the division reads no file data.
    fs::resize_file(m_dir.Write("src/video.bin", ""), 800LL << 20);
    EXPECT_EQ(Run({"UDF", m_dir.File("src"), "E", "-B", "Big", "-X"}), 1);
    const std::string log = Log();
    EXPECT_NE(log.find("File size exceeds disc capacity CD 700MB"), std::string::npos) << log;
    EXPECT_NE(log.find("\\src\\video.bin [800 MB]"), std::string::npos) << log;
    EXPECT_EQ(log.find("Disc #1"), std::string::npos) << "no disc was started\n" << log;
    EXPECT_EQ(RecordedTracks(), 0);
}

TEST_F(TollindaProgramTest, ADiscThatFailsEndsTheRunWithAFailure)
{
    // A disc of 100 blocks on a Blu-ray size flag: the engine refuses the layout.
    Drive("CD-R", "capacity = 100\n");
    EXPECT_EQ(Run({"ISO", m_dir.File("src"), "E", "-B25", "Small", "-X"}), 1);
    const std::string log = Log();
    EXPECT_NE(log.find("Prepare process failed"), std::string::npos) << log;
    EXPECT_EQ(RecordedTracks(), 0);
}
