// Every program with a command line, started as a script starts it
// (offscreen, on emulated drives), given one bad input per row: it ends by
// itself, exits 1, its log's last lines say what failed and where, and
// nothing half-written is left looking whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The drive E: the row loads.
const char* const kBlankDvd = "writes = CD-R CD-RW DVD+R DVD+RW\nmedium = DVD+R\nbacking = disc.img\n";
const char* const kBlankCd = "writes = CD-R CD-RW DVD+R DVD+RW\nmedium = CD-R\nbacking = disc.img\n";
// A capacity of 1000 blocks lets the image of 4000 blocks fail for lack of room.
const char* const kSmallCd = "writes = CD-R CD-RW DVD+R DVD+RW\nmedium = CD-R\ncapacity = 1000\nbacking = disc.img\n";
// Without a medium line the drive is present but empty.
const char* const kNoDisc = "writes = CD-R CD-RW DVD+R DVD+RW\nbacking = disc.img\n";
// A closed rewritable disc on its own backing file makes the burner ask before erasing.
const char* const kUsedCdRw = "writes = CD-R CD-RW DVD+R DVD+RW\nmedium = CD-RW\nstate = closed\nbacking = used.img\n";

// One failing run: what is started, on which drive, and what it must report. The texts are kept
// with "@" because the temporary folder is known only at run time.
struct Row {
    const char* name;
    const char* program;
    // "@" in a word stands for the row's folder.
    std::vector<std::string> words;
    // The lines that follow the drive's "[E:]" header in the drive list, one of the constants
    // above.
    const char* drive;
    // What the last lines of the log (the output for the console burner)
    // must hold: the reason, and the path or drive ("@" as above).
    std::vector<std::string> said;
    // A file the failed run must not leave ("@" as above); empty for none.
    std::string leftover;
};

// Replaces each "@" and has no escape for it, so a row cannot contain a literal one. The inserted
// folder is not scanned again.
std::string Expanded(const std::string& text, const std::string& folder)
{
    std::string out;
    for (char c : text)
        out += c == '@' ? folder : std::string(1, c);
    return out;
}

// A file that cannot be opened reads as an empty string. A run without a log therefore fails on
// its expected texts, and a disc without a state file counts as blank.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The last lines of a text, where a run says how it ended.
std::string LastLines(std::string text, int count)
{
    // Trailing line ends go first, otherwise the empty rest after the last one would count as a
    // line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    std::size_t start = text.size();
    // Each round moves start back to the line end before it. For "a\nb\nc" and a count of 2, start
    // goes from 5 to 3 to 1, and the text after position 1 is "b\nc". Searching from start - 1
    // keeps the same line end from being found twice.
    for (int i = 0; i < count && start > 0; ++i) {
        const std::size_t line = text.rfind('\n', start - 1);
        start = line == std::string::npos ? 0 : line;
    }
    // A start of 0 means the text has no more lines than asked for, so it is returned whole.
    return start == 0 ? text : text.substr(start + 1);
}

// A second of silence as a WAVE file.
std::string SilentWave()
{
    // 44100 frames of two 16-bit channels make 4 bytes a frame, or 176400 bytes.
    const std::uint32_t bytes = 44100 * 4;
    std::string wave = "RIFF";
    // WAVE numbers are stored lowest byte first: 44100 is 0xAC44 and is written as 44 AC 00 00.
    const auto put32 = [&wave](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wave += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto put16 = [&wave](std::uint16_t v) {
        wave += static_cast<char>(v & 0xFF);
        wave += static_cast<char>(v >> 8);
    };
    // The RIFF size leaves out its own first 8 bytes, so of the 44-byte header 36 are counted.
    put32(36 + bytes);
    wave += "WAVEfmt ";
    put32(16);
    // Format 1 is plain PCM. The fields after it are channels, sample rate, bytes per second,
    // bytes per frame and bits per sample, and they must agree with the length computed above.
    put16(1);
    put16(2);
    put32(44100);
    put32(44100 * 4);
    put16(4);
    put16(16);
    wave += "data";
    put32(bytes);
    wave += std::string(bytes, '\0');
    return wave;
}

// Holds the temporary folder with the inputs and starts the programs in it. The inputs are written
// once, while the drive list and the configuration are made anew for each run.
class CommandLineRunsTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_dir.Path() / "src" / "sub");
        m_dir.Write("src/readme.txt", "read me\n");
        m_dir.Write("src/sub/data.bin", std::string(300000, 'd'));
        // The dir and compilation elements are never closed, so the text is not well-formed XML.
        m_dir.Write("bad.vxcl", "<compilation><dir name=\"unclosed\">");
        m_dir.Write("fake.mp4", "a text file, not a video\n");
        // The BIN file named here is not created, so the sheet itself is readable and only its
        // data is absent.
        m_dir.Write("lonely.cue", "FILE \"other.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
        // 300 full sectors back this sheet, which leaves the word LOUD in its FLAGS line as the
        // only thing to refuse.
        m_dir.Write("flags.bin", std::string(2352 * 300, '\0'));
        m_dir.Write("flags.cue",
                    "FILE \"flags.bin\" BINARY\n  TRACK 01 AUDIO\n    FLAGS DCP LOUD\n    INDEX 01 00:00:00\n");
        // Video DVD folders a player could not play: menus without a title,
        // and a title set in a folder that is not named VIDEO_TS.
        fs::create_directories(m_dir.Path() / "menus" / "VIDEO_TS");
        fs::create_directories(m_dir.Path() / "movie");
        for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.VOB", "VIDEO_TS.BUP"}) {
            m_dir.Write(std::string("menus/VIDEO_TS/") + name, std::string(8192, 'm'));
            m_dir.Write(std::string("movie/") + name, std::string(8192, 'm'));
        }
        m_dir.Write("movie/VTS_01_0.IFO", std::string(8192, 't'));
        m_dir.Write("movie/VTS_01_1.VOB", std::string(40960, 'v'));
        // 4000 blocks, four times the capacity of the small CD.
        m_dir.Write("big.iso", std::string(4000 * 2048, 'i'));
        m_dir.Write("empty.iso", "");
        m_dir.Write("used.img", std::string(300 * 2048, 'u'));
        // An ordinary file used as a parent folder makes creating anything below it fail, even for
        // a user whom permissions would not stop. The blank in its name also tests the quoting.
        m_dir.Write("a file", "not a folder\n");
        m_dir.Write("tone.wav", SilentWave());
        m_dir.Write("tone.m3u", m_dir.File("tone.wav") + "\n");
        // Sparse: 2,200 MiB that take no room.
        fs::create_directories(m_dir.Path() / "big");
        // 2200 MiB are 2306867200 bytes, the number the expected message quotes, and more than the
        // 2147483648 bytes of 2 GiB.
        fs::resize_file(m_dir.Write("big/huge.bin", ""), 2200ull * 1024 * 1024);
    }

    // The program's exit code and what it printed; it must end by itself.
    CommandResult Run(const Row& row)
    {
        m_dir.Write("drives.txt", std::string("[E:]\nproduct = TEST WRITER\n") + row.drive);
        // Removes the settings and the log of the row before, so an old message cannot satisfy
        // this row.
        fs::remove_all(m_dir.File("config"));
        const std::string program =
            std::string(row.program) == "Tarnix" ? TARNIX_PROGRAM : std::string(PROGRAM_FOLDER) + "/" + row.program;
        // The variables point the program at its own configuration and the emulated drive, and let
        // it run without a display. If it is still running after 120 seconds, timeout ends it and
        // returns 124.
        std::string command = "XDG_CONFIG_HOME=" + ShellQuote(m_dir.File("config")) +
                              " KORVANE_DRIVES=" + ShellQuote(m_dir.File("drives.txt")) +
                              " QT_QPA_PLATFORM=offscreen timeout 120 " + ShellQuote(program);
        // "@" is expanded before quoting, so a folder with blanks stays one word and the shell
        // leaves the "*" in a source path for the program to handle.
        for (const std::string& word : row.words)
            command += " " + ShellQuote(Expanded(word, m_dir.Path().string()));
        // Input from /dev/null keeps a program from waiting at a prompt, and error output is
        // joined to the normal output for the console rows.
        return RunCommand(command + " </dev/null 2>&1");
    }

    // Looks for a line of the state file that starts with "track ", the sign that something was
    // written. The line end in the search text keeps the word from matching in the middle of a
    // line.
    bool DiscStaysBlank() const { return ReadFile(m_dir.File("disc.img.state")).find("\ntrack ") == std::string::npos; }

    TempDir m_dir;
};

TEST_F(CommandLineRunsTest, BadInputEndsTheRunWithExitCodeOneAndItsReason)
{
    REQUIRE_TOOLS("genisoimage");
    // Makes a sound image, so the row that opens it into an unwritable folder can fail only at the
    // destination.
    ASSERT_EQ(RunCommand("genisoimage -quiet -o " + ShellQuote(m_dir.File("one.iso")) + " " +
                         ShellQuote(m_dir.File("src")) + " 2>&1")
                  .exitCode,
              0);
    // A row should break one thing and keep the rest usable, or an earlier error would hide the
    // one it expects. The row for the flag, for example, uses a blank CD and a complete BIN file.
    // A new row gives its fields in the order of Row and needs its input written in SetUp.
    const Row rows[] = {
        {"missing source",
         "Brasko",
         {"UDF", "@/missing", "E", "-B", "Name", "-X"},
         kBlankDvd,
         {"The path does not exist.", "@/missing"},
         ""},
        {"missing folder of folder/*",
         "Tollinda",
         {"UDF", "@/missing/*", "E", "-B", "Part", "-X"},
         kBlankDvd,
         {"The path does not exist.", "@/missing/*"},
         ""},
        {"malformed compilation",
         "Brasko",
         {"UDF", "@/bad.vxcl", "E", "-B", "Name", "-X"},
         kBlankDvd,
         {"@/bad.vxcl"},
         ""},
        {"missing source of an image",
         "Quentil",
         {"ISO", "@/missing", "@/out.iso", "-X"},
         kBlankDvd,
         {"The path does not exist.", "@/missing"},
         "@/out.iso"},
        {"unwritable destination",
         "Quentil",
         {"ISO", "@/src", "@/a file/out.iso", "-X"},
         kBlankDvd,
         {"Build process failed @/a file/out.iso"},
         "@/a file/out.iso"},
        {"missing image",
         "Draviko",
         {"@/missing.iso", "E", "-B", "-X"},
         kBlankDvd,
         {"The disc image is not found.", "@/missing.iso"},
         ""},
        {"CUE sheet without its BIN",
         "Draviko",
         {"@/lonely.cue", "E", "-B", "-X"},
         kBlankCd,
         {"Prepare process failed @/lonely.cue"},
         ""},
        {"empty image", "Draviko", {"@/empty.iso", "E", "-B", "-X"}, kBlankDvd, {"@/empty.iso", "it is empty"}, ""},
        {"CUE sheet with a flag the engine does not know",
         "Draviko",
         {"@/flags.cue", "E", "-B", "-X"},
         kBlankCd,
         {"Prepare process failed @/flags.cue: Invalid command \"LOUD\""},
         ""},
        {"disc too small",
         "Draviko",
         {"@/big.iso", "E", "-B", "-X"},
         kSmallCd,
         {"Burn process failed @/big.iso: Too much data"},
         ""},
        {"a file too big for ISO 9660",
         "Brasko",
         {"ISO", "@/big", "E", "-B", "Name", "-X"},
         kBlankDvd,
         {"Cannot add file @/big/huge.bin: Too big file found in the project (bigger than 2 GB) (ISO 9660 level ",
          " cannot hold a file of 2 GiB or more: @/big/huge.bin (2306867200 bytes)) (error 172)"},
         ""},
        {"no disc",
         "Brasko",
         {"UDF", "@/src", "E", "-B", "Name", "-X"},
         kNoDisc,
         {"There is no disc in the drive.", "[E:]"},
         ""},
        {"no disc to copy",
         "Fennicor",
         {"E", "@/copy.iso", "-X"},
         kNoDisc,
         {"There is no disc in the source drive.", "E: "},
         "@/copy.iso"},
        {"wrong kind of disc",
         "Selvaro",
         {"@/tone.m3u", "E", "-B", "-X"},
         kBlankDvd,
         {"Your compilation cannot be written on this kind of disc.", "[E:]"},
         ""},
        {"cancelled prompt",
         "Brasko",
         {"UDF", "@/src", "E", "-B", "Name", "-X"},
         kUsedCdRw,
         {"The rewritable disc you inserted is not empty.", "cancelled"},
         ""},
        {"missing playlist",
         "Selvaro",
         {"@/missing.m3u", "E", "-B", "-X"},
         kBlankCd,
         {"The path does not exist.", "@/missing.m3u"},
         ""},
        {"a text file as a video",
         "Velmora",
         {"DVD", "@/fake.mp4", "E", "-B", "Movie", "-X"},
         kBlankDvd,
         {"Not a video DVD folder", "@/fake.mp4"},
         ""},
        {"video DVD menus without a title",
         "Velmora",
         {"DVD", "@/menus/VIDEO_TS", "E", "-B", "Movie", "-X"},
         kBlankDvd,
         {"VIDEO_TS holds no VTS_01_0.IFO", "Prepare process failed @/menus/VIDEO_TS"},
         ""},
        {"video DVD files outside a VIDEO_TS folder",
         "Velmora",
         {"DVD", "@/movie", "E", "-B", "Movie", "-X"},
         kBlankDvd,
         {"Not a video DVD folder", "@/movie"},
         ""},
        {"missing image to open",
         "Orlinda",
         {"@/missing.iso", "@/out", "-X"},
         kBlankDvd,
         {"The image file is not found.", "@/missing.iso"},
         "@/out"},
        {"unwritable output folder",
         "Orlinda",
         {"@/one.iso", "@/a file/out", "-X"},
         kBlankDvd,
         {"Cannot write to the folder", "@/a file/out"},
         ""},
        {"console: no disc", "Tarnix", {"@/src"}, kNoDisc, {"There is no disc in the drive."}, ""},
        {"console: missing source", "Tarnix", {"@/missing"}, kBlankDvd, {"The path does not exist."}, ""},
    };
    const std::string folder = m_dir.Path().string();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.program) + ": " + row.name);
        // Clears the disc the previous row may have used, so each row starts from the state its
        // drive text describes. The image used.img stays, since SetUp writes it just once, and
        // only its state file is removed.
        fs::remove(m_dir.File("disc.img"));
        fs::remove(m_dir.File("disc.img.state"));
        fs::remove(m_dir.File("used.img.state"));
        const CommandResult result = Run(row);
        // A timeout stops the whole test here, while the checks below let the remaining rows run.
        ASSERT_NE(result.exitCode, 124) << "the run did not end by itself\n" << result.output;
        EXPECT_EQ(result.exitCode, 1) << result.output;
        // The console burner is judged by its printed output, the other programs by the log in
        // their fresh configuration folder.
        const bool console = std::string(row.program) == "Tarnix";
        const std::string log = console ? result.output : ReadFile(m_dir.File("config/Korvane/Korvane/log.txt"));
        // The reason must stand within the last six lines, so a message buried earlier in a long
        // log does not count.
        const std::string last = LastLines(log, 6);
        // The parts are searched one by one, so they may stand on different lines and in any
        // order.
        for (const std::string& part : row.said) {
            EXPECT_NE(last.find(Expanded(part, folder)), std::string::npos)
                << "missing \"" << Expanded(part, folder) << "\" in the log's last lines:\n"
                << last << "\noutput:\n"
                << result.output;
        }
        // A run that failed must not have put a track on the blank disc.
        EXPECT_TRUE(DiscStaysBlank()) << ReadFile(m_dir.File("disc.img.state"));
        if (!row.leftover.empty()) {
            EXPECT_FALSE(fs::exists(Expanded(row.leftover, folder))) << "left behind";
        }
    }
}

} // namespace
