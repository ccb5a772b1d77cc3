// Data discs a host program burns through libKestrom.so with the settings
// beyond a plain burn, read back by programs nobody here wrote: a second
// session that continues the disc, a compressed and encrypted disc, and a
// file over 4 GiB beside a boot image.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/RandomBytes.h"

namespace fs = std::filesystem;

namespace {

// "size /path" of every file below the folders, sorted; a later folder's
// file replaces an earlier one of the same path.
std::string SourceListing(const std::vector<fs::path>& folders)
{
    std::map<std::string, std::uintmax_t> files;
    for (const fs::path& folder : folders)
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files["/" + fs::relative(entry.path(), folder).string()] = entry.file_size();
    std::string listing;
    for (const auto& [path, size] : files)
        listing += std::to_string(size) + " " + path + "\n";
    return listing;
}

// The same lines from xorriso's "-find / -type f -exec lsdl" output.
std::string XorrisoListing(const std::string& output)
{
    static const std::regex line(R"(^-\S+\s+\d+\s+\S+\s+\S+\s+(\d+)\s+\w+\s+\d+\s+\S+\s+'(.*)'$)");
    std::map<std::string, std::string> files;
    std::istringstream lines(output);
    for (std::string text; std::getline(lines, text);)
        if (std::smatch m; std::regex_match(text, m, line))
            files[m[2]] = m[1];
    std::string listing;
    for (const auto& [path, size] : files)
        listing += size + " " + path + "\n";
    return listing;
}

// First sectors of the tracks the software recorder's state file beside
// its backing file lists ("track <n> <session> <start> ...").
std::vector<long> TrackStarts(const std::string& backingFile)
{
    std::ifstream state(backingFile + ".state");
    std::vector<long> starts;
    for (std::string word; state >> word;) {
        if (word != "track")
            continue;
        long number = 0, session = 0, start = 0;
        state >> number >> session >> start;
        starts.push_back(start);
    }
    return starts;
}

std::string BytesAt(const std::string& file, long sector, std::size_t count)
{
    std::ifstream in(file, std::ios::binary);
    in.seekg(sector * 2048);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    return bytes.substr(0, static_cast<std::size_t>(in.gcount()));
}

CommandResult RunShell(const std::string& command)
{
    return RunCommand(command + " 2>&1");
}

class HostDiscSettings : public ::testing::Test {
protected:
    // A DVD+R recorder whose disc is the backing file "dvd.img".
    std::string DeclareDVDPlusR(long capacity)
    {
        return m_work.Write("drives.txt", "[E:]\nproduct = DVD WRITER\nwrites = DVD+R\nmedium = DVD+R\n"
                                          "backing = dvd.img\ncapacity = " +
                                              std::to_string(capacity) + "\n");
    }

    // Burns the folder onto drive E: of the drive-set file.
    CommandResult BurnOnE(const std::string& drives, const fs::path& folder, const std::string& settings)
    {
        return RunShell("KORVANE_DRIVES=" + ShellQuote(drives) + " " + ShellQuote(KESTROM_C_DISC_HOST) + " " +
                        ShellQuote(KESTROM_LIBRARY) + " E: " + ShellQuote(folder.string()) + " " + settings);
    }

    // The files xorriso finds in the session it loads.
    static std::string ListingOf(const std::string& image, const std::string& load)
    {
        return XorrisoListing(RunShell("xorriso -rom_toc_scan on:emul_wide -indev " + ShellQuote(image) + load +
                                       " -find / -type f -exec lsdl")
                                  .output);
    }

    std::string Backing() const { return m_work.File("dvd.img"); }

    TempDir m_source;
    TempDir m_work;
};

} // namespace

// The second session imports the first: the disc's table of contents names
// both sessions where the recorder put them, the first session lists its own
// files and the second lists both sessions' files.
TEST_F(HostDiscSettings, SecondSessionCarriesTheFirstSessionsFiles)
{
    REQUIRE_TOOLS("xorriso");
    TempDir more;
    WriteRandomFile(m_source.Path() / "first.txt", 3000, 1);
    WriteRandomFile(m_source.Path() / "shared" / "one.bin", 70000, 2);
    WriteRandomFile(m_source.Path() / "Gr\xC3\xBC\xC3\x9F"
                                      "e.txt",
                    10, 3);
    WriteRandomFile(more.Path() / "second.txt", 5000, 4);
    WriteRandomFile(more.Path() / "later" / "two.bin", 4097, 5);

    const CommandResult run =
        BurnOnE(DeclareDVDPlusR(400000), m_source.Path(), "--verify --append " + ShellQuote(more.Path().string()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("continue disc: 0"), std::string::npos) << run.output;
    // The engine's verifier read both sessions' new files back clean.
    EXPECT_EQ(run.output.find("VerifyError"), std::string::npos) << run.output;
    const auto clean = run.output.find("event: VerifyDone 0");
    ASSERT_NE(clean, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("event: VerifyDone 0", clean + 1), std::string::npos) << run.output;

    const std::vector<long> starts = TrackStarts(Backing());
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], 0);
    const std::string toc =
        RunShell("xorriso -rom_toc_scan on:emul_wide -indev " + ShellQuote(Backing()) + " -toc").output;
    static const std::regex sessionLine(R"(ISO session\s*:\s*(\d+)\s*,\s*(\d+)\s*,)");
    std::vector<long> tocStarts;
    for (std::sregex_iterator m(toc.begin(), toc.end(), sessionLine), end; m != end; ++m)
        tocStarts.push_back(std::stol((*m)[2]));
    EXPECT_EQ(tocStarts, starts) << toc;

    EXPECT_EQ(ListingOf(Backing(), " -load session 1"), SourceListing({m_source.Path()}));
    EXPECT_EQ(ListingOf(Backing(), " -load session 2"), SourceListing({m_source.Path(), more.Path()}));

    const fs::path both = m_work.Path() / "both";
    fs::copy(m_source.Path(), both, fs::copy_options::recursive);
    fs::copy(more.Path(), both, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::string out = m_work.File("extracted");
    const CommandResult extract = RunShell("xorriso -osirrox on -rom_toc_scan on:emul_wide -indev " +
                                           ShellQuote(Backing()) + " -load session 2 -extract / " + ShellQuote(out));
    ASSERT_EQ(extract.exitCode, 0) << extract.output;
    const CommandResult diff = RunShell("diff -r " + ShellQuote(both.string()) + " " + ShellQuote(out));
    EXPECT_EQ(diff.exitCode, 0) << diff.output;
}

// The compressed and encrypted disc has two sessions, each starting with the
// engine's signature: the data session with the stored files and the
// directory session that records their stored sizes. Each file decodes with
// a decoder written from the format alone (zlib and a distribution's
// Blowfish), and the engine's own verifier decodes them the same way.
TEST_F(HostDiscSettings, CompressedEncryptedDiscDecodesToTheSource)
{
    REQUIRE_TOOLS("xorriso", "python3");
    if (RunCommand("/usr/bin/python3 -c 'import Cryptodome' 2>/dev/null").exitCode != 0)
        KORVANE_SKIP_UNLESS_CI("python3-pycryptodome is not installed");
    std::ofstream(m_source.Path() / "text.txt") << std::string(100000, 'k') << "end";
    WriteRandomFile(m_source.Path() / "random.bin", 50000, 6);
    WriteRandomFile(m_source.Path() / "empty.bin", 0, 7);
    WriteRandomFile(m_source.Path() / "\xC3\x9Cn\xC3\xAF" /
                        "Gr\xC3\xBC\xC3\x9F"
                        "e.txt",
                    1234, 8);
    const std::string password = "p\xC3\xA4ssword";

    const CommandResult run =
        BurnOnE(DeclareDVDPlusR(400000), m_source.Path(), "--verify --pack " + ShellQuote(password));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("VerifyError"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("event: VerifyDone 0"), std::string::npos) << run.output;

    const std::vector<long> starts = TrackStarts(Backing());
    ASSERT_EQ(starts.size(), 2u);
    const std::string signature("ORBISK"
                                "e"
                                "c",
                                8);
    EXPECT_EQ(BytesAt(Backing(), starts[0], 8), signature);
    EXPECT_EQ(BytesAt(Backing(), starts[1], 8), signature);

    const std::string out = m_work.File("stored");
    const CommandResult extract = RunShell("xorriso -osirrox on -indev " + ShellQuote(Backing()) + " -load sbsector " +
                                           std::to_string(starts[1]) + " -extract / " + ShellQuote(out));
    ASSERT_EQ(extract.exitCode, 0) << extract.output;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(m_source.Path())) {
        if (!entry.is_regular_file())
            continue;
        const fs::path relative = fs::relative(entry.path(), m_source.Path());
        const std::string decoded = m_work.File("decoded.bin");
        const CommandResult decode = RunShell("/usr/bin/python3 " + ShellQuote(KESTROM_PACKED_FILE_DECODER) + " " +
                                              ShellQuote((fs::path(out) / relative).string()) + " " +
                                              ShellQuote(decoded) + " ce " + ShellQuote(password));
        ASSERT_EQ(decode.exitCode, 0) << relative << ": " << decode.output;
        const CommandResult same = RunShell("cmp " + ShellQuote(entry.path().string()) + " " + ShellQuote(decoded));
        EXPECT_EQ(same.exitCode, 0) << relative << ": " << same.output;
        ++files;
    }
    EXPECT_EQ(files, 4);
}

// A file over 4 GiB (sparse on the host) is recorded in several extents at
// ISO level 3, beside a no-emulation boot image. A DVD+R holds it: the image
// device of an ISO project stands for a CD.
TEST_F(HostDiscSettings, FileOverFourGigabytesBesideABootImage)
{
    REQUIRE_TOOLS("xorriso", "7z", "isoinfo");
    const std::string huge = (m_source.Path() / "huge.bin").string();
    const off_t hugeSize = 4LL * 1024 * 1024 * 1024 + 4097;
    std::ofstream(huge, std::ios::binary).close();
    ASSERT_EQ(truncate(huge.c_str(), hugeSize), 0);
    WriteRandomFile(m_source.Path() / "after.txt", 700, 9);
    TempDir boot;
    const fs::path bootImage = boot.Path() / "boot.img";
    WriteRandomFile(bootImage, 2048, 10);

    const CommandResult run =
        BurnOnE(DeclareDVDPlusR(2295104), m_source.Path(), "--level3 --boot " + ShellQuote(bootImage.string()));
    ASSERT_EQ(run.exitCode, 0) << run.output;

    EXPECT_EQ(ListingOf(Backing(), ""), SourceListing({m_source.Path()}));
    const std::string sevenList = RunShell("7z l " + ShellQuote(Backing())).output;
    EXPECT_NE(sevenList.find(std::to_string(hugeSize) + "  huge.bin"), std::string::npos) << sevenList;

    // The boot record: no emulation, four 512-byte sectors at segment 07C0.
    const std::string torito = RunShell("xorriso -indev " + ShellQuote(Backing()) + " -report_el_torito plain").output;
    EXPECT_TRUE(
        std::regex_search(torito, std::regex(R"(El Torito boot img\s*:\s*1\s+BIOS\s+y\s+none\s+0x07c0\s+0x00\s+4\s)")))
        << torito;
    const std::string info = RunShell("isoinfo -d -i " + ShellQuote(Backing())).output;
    EXPECT_NE(info.find("No Emulation Boot"), std::string::npos) << info;

    // The boot image and the small file come out whole.
    const std::string out = m_work.File("7z-out");
    const CommandResult extract =
        RunShell("7z x -y -o" + ShellQuote(out) + " " + ShellQuote(Backing()) + " after.txt '[BOOT]/Boot-NoEmul.img'");
    ASSERT_EQ(extract.exitCode, 0) << extract.output;
    EXPECT_EQ(
        RunShell("cmp " + ShellQuote(bootImage.string()) + " " + ShellQuote(out + "/[BOOT]/Boot-NoEmul.img")).exitCode,
        0);
    EXPECT_EQ(
        RunShell("cmp " + ShellQuote((m_source.Path() / "after.txt").string()) + " " + ShellQuote(out + "/after.txt"))
            .exitCode,
        0);
}
