// An ISO data disc from a host program to the image device and to a
// declared DVD+R, read back by programs nobody here wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string Shell(const std::string& command)
{
    return RunCommand(command + " 2>&1").output;
}

// Deep folders, long and non-ASCII names, an empty file and files of a few
// sizes around the sector size.
void WriteSourceTree(const fs::path& root)
{
    fs::path deep = root;
    for (int level = 1; level <= 8; ++level)
        deep /= "level" + std::to_string(level);
    fs::create_directories(deep);
    const auto write = [](const fs::path& path, std::size_t bytes, char seed) {
        std::ofstream out(path, std::ios::binary);
        for (std::size_t i = 0; i < bytes; ++i)
            out.put(static_cast<char>(seed + i * 7 % 251));
    };
    write(deep / "bottom.txt", 3000, 'a');
    write(root / (std::string(120, 'n') + ".long-name.dat"), 2048, 'b');
    write(root / "Gr\xC3\xBC\xC3\x9F"
                 "e-\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.txt",
          4097, 'c');
    write(root / "empty", 0, 'd');
    fs::create_directories(root / "docs" / "empty-folder");
    write(root / "docs" / "big.bin", 3 * 1024 * 1024 + 5, 'e');
}

class DataDiscEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { WriteSourceTree(m_source.Path()); }

    // Runs the burning host. asUser runs it without root's right to read
    // whatever it likes, so permission bits count as they do for a user.
    CommandResult Burn(const std::string& drives, const std::string& device, const std::string& extra,
                       bool asUser = false)
    {
        std::string user, host = KESTROM_C_BURN_HOST, library = KESTROM_LIBRARY;
        if (asUser && geteuid() == 0) {
            user = "setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all ";
            StageForOtherUser(host, library);
        }
        return RunCommand(user + (drives.empty() ? "" : "KORVANE_DRIVES=" + ShellQuote(drives) + " ") +
                          ShellQuote(host) + " " + ShellQuote(library) + " " + ShellQuote(m_source.Path().string()) +
                          " " + ShellQuote(device) + " " + extra + " 2>&1");
    }

    // The build folder may be closed to other users: the host and the
    // library are copied where the other user reaches them.
    void StageForOtherUser(std::string& host, std::string& library)
    {
        const fs::path programs = m_work.Path() / "programs";
        fs::create_directories(programs);
        fs::copy_file(host, programs / "burn-host", fs::copy_options::overwrite_existing);
        fs::copy_file(library, programs / "libKestrom.so", fs::copy_options::overwrite_existing);
        RunCommand("chmod -R a+rX " + ShellQuote(programs.string()));
        host = (programs / "burn-host").string();
        library = (programs / "libKestrom.so").string();
    }

    // BurnDone (a success) came, then JobDone, once per job.
    static void ExpectBurnedOnce(const CommandResult& run)
    {
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const auto burnDone = run.output.find("event: BurnDone ok");
        const auto jobDone = run.output.find("event: JobDone");
        ASSERT_NE(burnDone, std::string::npos) << run.output;
        ASSERT_NE(jobDone, std::string::npos) << run.output;
        EXPECT_LT(burnDone, jobDone) << run.output;
        EXPECT_EQ(run.output.find("out of order"), std::string::npos) << run.output;
    }

    // The listing names the files and the extracted tree equals the source.
    void ExpectDiscHoldsSource(const std::string& image)
    {
        const std::string listing = Shell("isoinfo -l -R -i " + ShellQuote(image));
        EXPECT_NE(listing.find("bottom.txt"), std::string::npos) << listing;
        EXPECT_NE(listing.find(std::string(120, 'n') + ".long-name.dat"), std::string::npos) << listing;
        const std::string out = m_work.File("extracted");
        const CommandResult extract =
            RunCommand("xorriso -osirrox on -indev " + ShellQuote(image) + " -extract / " + ShellQuote(out) + " 2>&1");
        ASSERT_EQ(extract.exitCode, 0) << extract.output;
        const CommandResult diff =
            RunCommand("diff -r " + ShellQuote(m_source.Path().string()) + " " + ShellQuote(out) + " 2>&1");
        EXPECT_EQ(diff.exitCode, 0) << diff.output;
    }

    // One test runs the host as another user: the folders are made where
    // every user reaches them, whatever TMPDIR names.
    TempDir m_source{"/tmp"};
    TempDir m_work{"/tmp"};
};

} // namespace

TEST_F(DataDiscEndToEnd, HostBurnsAFolderToTheImageDevice)
{
    REQUIRE_TOOLS("isoinfo", "xorriso");
    const std::string image = m_work.File("disc.iso");
    const CommandResult run = Burn("", "#", ShellQuote(image));
    ExpectBurnedOnce(run);
    ExpectDiscHoldsSource(image);
}

TEST_F(DataDiscEndToEnd, HostBurnsAFolderToADeclaredDVDPlusR)
{
    REQUIRE_TOOLS("isoinfo", "xorriso");
    const std::string drives = m_work.Write("drives.txt", "[E:]\nproduct = DVD WRITER\nwrites = DVD+R\n"
                                                          "medium = DVD+R\nbacking = dvd.img\ncapacity = 400000\n");
    const CommandResult run = Burn(drives, "E:", "");
    ExpectBurnedOnce(run);
    ExpectDiscHoldsSource(m_work.File("dvd.img"));
}

// A folder or a file the user may not read is refused when it is added,
// naming it, and nothing is burned: the folder would otherwise go on the
// disc empty, the file fail the burn half-way.
TEST_F(DataDiscEndToEnd, UnreadableFolderOrFileIsRefusedWhenAddedNamingIt)
{
    const fs::path secret = m_source.Path() / "docs" / "secret";
    fs::create_directories(secret);
    std::ofstream(secret / "hidden.txt") << "not for you\n";
    // The user reads the tree and writes the image; not the closed entry.
    ::chmod(m_source.Path().c_str(), 0755);
    ::chmod(m_work.Path().c_str(), 0777);
    RunCommand("chmod -R a+rX " + ShellQuote(m_source.Path().string()));
    for (const fs::path& closed : {secret, secret / "hidden.txt"}) {
        SCOPED_TRACE(closed.string());
        ::chmod(closed.c_str(), 0);
        const std::string image = m_work.File("unreadable.iso");
        const CommandResult run = Burn("", "#", ShellQuote(image), true);
        ::chmod(closed.c_str(), 0755);
        EXPECT_EQ(run.exitCode, 4) << run.output;
        EXPECT_NE(run.output.find("add folder: 139"), std::string::npos) << run.output;
        const std::string named = "Could not open file \"" + closed.string() + "\"";
        EXPECT_NE(run.output.find("add folder text: " + named), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("event: InfoText 0 " + named), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(image));
    }
}

// A FIFO, a socket or a link to nothing in the folder is left out with an
// information text naming it; the rest burns, and no open waits on a FIFO.
TEST_F(DataDiscEndToEnd, SpecialFilesAreLeftOutAndNamed)
{
    REQUIRE_TOOLS("isoinfo", "xorriso");
    const fs::path fifo = m_source.Path() / "docs" / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const fs::path dangling = m_source.Path() / "gone";
    fs::create_symlink(m_source.Path() / "nowhere", dangling);
    const std::string image = m_work.File("special.iso");
    const CommandResult run = Burn("", "#", ShellQuote(image));
    fs::remove(fifo);
    fs::remove(dangling);
    ExpectBurnedOnce(run);
    EXPECT_NE(run.output.find("event: InfoText 1 Skipped \"" + fifo.string() + "\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("event: InfoText 1 Skipped \"" + dangling.string() + "\""), std::string::npos)
        << run.output;
    ExpectDiscHoldsSource(image);
}

// Names a Linux folder may hold side by side: Rock Ridge keeps each one
// exactly, Joliet makes them unique for readers that ignore case, and no
// file takes another's name or bytes.
TEST_F(DataDiscEndToEnd, NamesDifferingInCaseOrDotsStayApart)
{
    REQUIRE_TOOLS("isoinfo", "xorriso", "pycdlib");
    const auto write = [](const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << path.filename().string() << '\n';
    };
    for (const char* name : {"Case.txt", "case.txt", "Case/inner.txt", "case/inner.txt", "trail", "trail.", "trail..",
                             "trailing.", "back\\slash.txt"})
        write(m_source.Path() / "awkward" / name);
    const std::string image = m_work.File("names.iso");
    const CommandResult run = Burn("", "#", ShellQuote(image));
    ExpectBurnedOnce(run);
    EXPECT_NE(run.output.find("add folder: 0"), std::string::npos) << run.output;
    ExpectDiscHoldsSource(image);

    const std::string script = "import sys, pycdlib\n"
                               "iso = pycdlib.PyCdlib(); iso.open(sys.argv[1])\n"
                               "for root, dirs, files in iso.walk(joliet_path='/awkward'):\n"
                               "    for name in dirs + files: print(root + '/' + name)\n";
    const CommandResult joliet =
        RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(image) + " 2>&1");
    std::set<std::string> folded;
    std::istringstream lines(joliet.output);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        for (char& c : line)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        folded.insert(line);
    }
    EXPECT_EQ(count, 11u) << joliet.output;
    EXPECT_EQ(folded.size(), count) << joliet.output;
}

// An abort ends the burn with the abort's text and leaves no job behind:
// the next burn starts and succeeds. Prepare runs in the caller's call
// under the engine's lock: an Abort from another thread meanwhile waits for
// it, finds no job (1) and changes nothing.
TEST_F(DataDiscEndToEnd, AbortEndsTheJobAndTheNextOneStarts)
{
    REQUIRE_TOOLS("isoinfo", "xorriso");
    const std::string image = m_work.File("aborted.iso");
    const CommandResult run = Burn("", "#", ShellQuote(image) + " --abort-burn --abort-prepare");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("event: BurnDone Operation aborted by user"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("prepare: 0\nabort during prepare: 1 (after prepare)"), std::string::npos) << run.output;
    ExpectDiscHoldsSource(image + "2");
}

// Verification after the burn, aborted from its start event: the job ends
// with its VerifyDone and JobDone, no job is left, and the next burn runs
// and verifies clean. The start event is queued, so a short verification may
// be over before the host hears of it and Abort then rightly finds no job;
// the engine object's own test stops a verification that is still running.
TEST_F(DataDiscEndToEnd, AbortDuringVerificationEndsTheJobAndTheNextOneStarts)
{
    REQUIRE_TOOLS("isoinfo", "xorriso");
    const std::string image = m_work.File("verified.iso");
    const CommandResult run = Burn("", "#", ShellQuote(image) + " --abort-verify");
    EXPECT_EQ(run.output.find("no verification"), std::string::npos) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const bool stopped = run.output.find("abort during verification: 0") != std::string::npos;
    const bool over = run.output.find("abort during verification: 1") != std::string::npos;
    EXPECT_TRUE(stopped || over) << run.output;
    const auto firstVerifyDone = run.output.find("event: VerifyDone");
    const auto firstJobDone = run.output.find("event: JobDone");
    ASSERT_NE(firstVerifyDone, std::string::npos) << run.output;
    EXPECT_LT(firstVerifyDone, firstJobDone) << run.output;
    EXPECT_NE(run.output.find("event: VerifyDone 0", firstJobDone), std::string::npos) << run.output;
    ExpectDiscHoldsSource(image + "2");
}

namespace {

// The first sector of the last track the software recorder's state file
// beside the backing file lists ("track <n> <session> <start> ...").
long LastTrackStart(const std::string& backingFile)
{
    std::ifstream state(backingFile + ".state");
    long start = -1;
    for (std::string word; state >> word;) {
        if (word != "track")
            continue;
        long number = 0, session = 0;
        state >> number >> session >> start;
    }
    return start;
}

} // namespace

// The second session imports the first: the disc's last session lists the
// files of both.
TEST_F(DataDiscEndToEnd, SecondSessionContinuesTheDVDPlusR)
{
    REQUIRE_TOOLS("xorriso");
    TempDir more;
    more.Write("second-session.txt", "added later\n");
    const std::string drives = m_work.Write("drives.txt", "[E:]\nproduct = DVD WRITER\nwrites = DVD+R\n"
                                                          "medium = DVD+R\nbacking = dvd.img\ncapacity = 400000\n");
    const CommandResult run = Burn(drives, "E:", "--append " + ShellQuote(more.Path().string()));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("continue disc: 0"), std::string::npos) << run.output;

    const std::string backing = m_work.File("dvd.img");
    const long start = LastTrackStart(backing);
    ASSERT_GT(start, 0) << "the disc holds one session only";
    const std::string files = Shell("xorriso -indev " + ShellQuote(backing) + " -load sbsector " +
                                    std::to_string(start) + " -find / -type f");
    EXPECT_NE(files.find("bottom.txt"), std::string::npos) << files;
    EXPECT_NE(files.find("second-session.txt"), std::string::npos) << files;
}

// The same disc from Python through ctypes, the records laid out from the
// header's assertions.
TEST_F(DataDiscEndToEnd, PythonHostBurnsAFolderToTheImageDevice)
{
#if defined(KESTROM_NO_PYTHON_HOST) || !defined(KESTROM_CTYPES_BURN_HOST)
    GTEST_SKIP() << "no Python host in this build";
#else
    REQUIRE_TOOLS("python3", "isoinfo", "xorriso");
    const std::string image = m_work.File("python.iso");
    const CommandResult run = RunCommand(
#ifdef KESTROM_SANITIZER_RUNTIME
        "LD_PRELOAD=" + ShellQuote(KESTROM_SANITIZER_RUNTIME) + " ASAN_OPTIONS=detect_leaks=0 " +
#endif
        "python3 " + ShellQuote(KESTROM_CTYPES_BURN_HOST) + " " + ShellQuote(KESTROM_LIBRARY) + " " +
        ShellQuote(KESTROM_HEADER) + " " + ShellQuote(m_source.Path().string()) + " " + ShellQuote(image) + " 2>&1");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ExpectDiscHoldsSource(image);
#endif
}
