// Quentil run from its command line over the real engine: images of an
// awkward tree in each file system, read back by programs nobody here
// wrote, and the runs that must fail without leaving an image behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Missing parent folders are made first, so callers can name a deep path at once. The stream is a
// temporary that closes at the end of its statement, so the bytes are in the file before the next
// step.
void Write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A repeatable pattern instead of random data. 251 is prime, so 131 steps through all of 0 to 250
// before repeating: seed 1 starts 1, 132, 12. The 251-byte period does not divide a 2048-byte
// sector, so swapped or shifted sectors show up in a comparison.
std::string Bytes(std::size_t count, unsigned seed)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed) % 251);
    return bytes;
}

// Each test gets its own fixture object, and with it a fresh source tree, settings folder and log.
// The usual order is Settings, Make, then a reader on the image. Settings may be left out when the
// defaults will do.
class QuentilProgram : public testing::Test {
protected:
    void SetUp() override
    {
        // Folders every user reaches: one test runs the program as another user.
        RunCommand("chmod 755 " + ShellQuote(m_dir.Path().string()));
        const fs::path src = m_dir.Path() / "src";
        fs::path deep = src;
        // Ends up at deep1/deep2/.../deep12. Plain ISO 9660 stops at eight folder levels, so this
        // path tells whether an image keeps deeper nesting.
        for (int level = 1; level <= 12; ++level)
            deep /= "deep" + std::to_string(level);
        Write(deep / "bottom.txt", "twelve folders down\n");
        // Long, but within the shortest name limit of the long-name file systems.
        Write(src / (std::string(50, 'n') + ".long.dat"), Bytes(3000, 1));
        // The literal is split because a \x escape takes every hex digit after it, and the "e"
        // that follows 9F would be read as a third one. The name mixes two-byte and three-byte
        // UTF-8 letters. Its 4097 bytes are two 2048-byte sectors and one byte more.
        Write(src / "Gr\xC3\xBC\xC3\x9F"
                    "e-\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.txt",
              Bytes(4097, 2));
        Write(src / "Ordner \xC3\xA4" / "\xC3\xBC.txt", "u\n");
        // A file with no data and a folder with no entries: both exist only as directory records,
        // so copying file contents alone would lose them.
        Write(src / "empty", "");
        fs::create_directories(src / "empty folder");
        // 3145733 bytes: 1536 full sectors of 2048 bytes and 5 bytes in a last partial one.
        Write(src / "data" / "big.bin", Bytes(3 * 1024 * 1024 + 5, 3));
        // Runs after the tree is complete, because the files and folders must exist to be changed.
        // The capital X gives the search right to folders without marking plain files as
        // executable.
        RunCommand("chmod -R a+rX " + ShellQuote(m_dir.Path().string()));
    }

    // Replaces the whole file, so nothing from an earlier call carries over: an empty section
    // leaves every option at its default. Has to run before Make, which points the program at this
    // same config folder.
    void Settings(const std::string& korvaneSection)
    {
        Write(m_dir.Path() / "config" / "Korvane" / "Korvane" / "korvane.ini", "[Korvane]\n" + korvaneSection);
    }

    // Runs the program on the tree's contents; its exit code and output.
    CommandResult Make(const std::string& type, const std::string& image, const std::string& asUser = {})
    {
        return RunCommand(asUser + "env XDG_CONFIG_HOME=" + ShellQuote(m_dir.File("config")) +
                          " QT_QPA_PLATFORM=offscreen KORVANE_NO_SHUTDOWN=1 timeout 120 " +
                          ShellQuote(QUENTIL_PROGRAM) + " " + type + " " + ShellQuote(m_dir.File("src") + "/*") + " " +
                          ShellQuote(image) + " -X 2>&1");
    }

    // The log lies beside korvane.ini under the config folder given to Make, so it is of use only
    // after a run.
    std::string Log() { return TempDir::Read(m_dir.File("config/Korvane/Korvane/log.txt")); }

    // The extraction equals the source tree, names and bytes.
    void ExpectSameTree(const std::string& extracted)
    {
        // diff ends with 0 only when both sides hold the same names and contents. An entry missing
        // on either side, an empty folder too, is reported as "Only in" and gives 1. Times and
        // permissions are not compared.
        const CommandResult diff =
            RunCommand("diff -r " + ShellQuote(m_dir.File("src")) + " " + ShellQuote(extracted) + " 2>&1");
        EXPECT_EQ(diff.exitCode, 0) << diff.output;
    }

    // The target must follow -o without a blank; the shell joins the quoted path to it. A failed
    // ASSERT here leaves only this helper, so the tree is not compared, while the calling test
    // goes on with its next line.
    void ExtractWith7z(const std::string& image, const std::string& into)
    {
        const CommandResult run = RunCommand("7z x -y -o" + ShellQuote(into) + " " + ShellQuote(image) + " 2>&1");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ExpectSameTree(into);
    }

    TempDir m_dir{"/tmp"};
};

} // namespace

// A UDF 2.50 image (metadata partition) read back by the image browser's
// command line and by 7z.
TEST_F(QuentilProgram, Udf250ImageExtractsWholeThroughTheImageBrowser)
{
    REQUIRE_TOOLS("udfinfo", "7z");
    // AutoUDF=0 makes the chosen version count, and 4 stands for revision 2.50, as udfinfo
    // confirms below. The table in the next test has the other end: 0 gives 1.02.
    Settings("AutoUDF=0\nUDFVersion=4\n");
    const std::string image = m_dir.File("udf250.iso");
    const CommandResult made = Make("UDF", image);
    ASSERT_EQ(made.exitCode, 0) << made.output << Log();
    const CommandResult udf = RunCommand("udfinfo " + ShellQuote(image) + " 2>&1");
    EXPECT_NE(udf.output.find("udfrev=2.50"), std::string::npos) << udf.output;
    const std::string out = m_dir.File("browsed");
    // The browser is a second program, run with the same config folder and given the image, the
    // target folder and -X.
    const CommandResult browsed = RunCommand("env XDG_CONFIG_HOME=" + ShellQuote(m_dir.File("config")) +
                                             " QT_QPA_PLATFORM=offscreen timeout 120 " + ShellQuote(ORLINDA_PROGRAM) +
                                             " " + ShellQuote(image) + " " + ShellQuote(out) + " -X 2>&1");
    ASSERT_EQ(browsed.exitCode, 0) << browsed.output;
    ExpectSameTree(out);
    // Extracts into a folder of its own, so files left by the browser cannot stand in for files 7z
    // failed to read.
    ExtractWith7z(image, m_dir.File("by7z"));
}

TEST_F(QuentilProgram, ImagesOfEachFileSystemHoldTheTreeAsOtherReadersSeeIt)
{
    REQUIRE_TOOLS("isoinfo", "isovfy", "xorriso", "udfinfo", "7z");
    // The name does more than label a case: it forms the file names and picks the checks further
    // down. A name no branch knows falls through to the UDF checks. The logged text is one
    // complete line of the program's log.
    struct Case {
        const char* name;
        const char* type;
        const char* settings;
        const char* logged;
    };
    // Empty settings test the automatic choice: Level 2 for ISO and 2.01 for UDF. The log line for
    // Rock Ridge is just "ISO Level 3", so that extension has to be proved from the image itself.
    const Case cases[] = {
        {"level1", "ISO", "AutoISO=0\nISOFileSystem=0\nFileLength=0\n", "ISO Level 1"},
        {"auto", "ISO", "", "ISO Level 2"},
        {"joliet", "ISO", "AutoISO=0\nISOFileSystem=1\nFileLength=2\n", "ISO Level 3 + Joliet"},
        {"rockridge", "ISO", "AutoISO=0\nISOFileSystem=2\nFileLength=2\n", "ISO Level 3"},
        {"udf", "UDF", "", "UDF 2.01"},
        {"udf102", "UDF", "AutoUDF=0\nUDFVersion=0\n", "UDF 1.02"},
        {"isoudf", "ISOUDF", "AutoISO=0\nISOFileSystem=1\nFileLength=2\n", "ISO Level 3 + Joliet + UDF 2.01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings(c.settings);
        const std::string image = m_dir.File(std::string(c.name) + ".iso");
        const CommandResult run = Make(c.type, image);
        ASSERT_EQ(run.exitCode, 0) << run.output << Log();
        // The line breaks on both sides demand a whole line. Without them "ISO Level 3" would also
        // be found in "ISO Level 3 + Joliet", and the wrong file system would pass.
        EXPECT_NE(Log().find(std::string("\n") + c.logged + "\n"), std::string::npos) << Log();
        const std::string out = m_dir.File(std::string("out-") + c.name);
        const std::string name = c.name;
        const std::string volume = RunCommand("isoinfo -d -i " + ShellQuote(image) + " 2>&1").output;
        if (name == "level1" || name == "auto") {
            // Short upper-case names: every file is there with its bytes.
            const CommandResult vfy = RunCommand("isovfy " + ShellQuote(image) + " 2>&1");
            EXPECT_NE(vfy.output.find("No errors found"), std::string::npos) << vfy.output;
            EXPECT_NE(volume.find("NO Joliet present"), std::string::npos) << volume;
            EXPECT_NE(volume.find("NO Rock Ridge present"), std::string::npos) << volume;
            const std::string listing = RunCommand("isoinfo -f -i " + ShellQuote(image)).output;
            EXPECT_NE(listing.find("/DEEP1/DEEP2/DEEP3/DEEP4/DEEP5/DEEP6/DEEP7/DEEP8/DEEP9/DEEP10/DEEP11/DEEP12/"
                                   "BOTTOM.TXT"),
                      std::string::npos)
                << listing;
            // The version suffix is there only when the options ask for it.
            const std::string big = name == "level1" ? "/DATA/BIG.BIN;1" : "/DATA/BIG.BIN";
            // The pipe's exit code is that of cmp, its last command. If isoinfo finds no such path
            // it writes no data, and cmp fails on the early end of input. The path must match the
            // stored name exactly, hence the two spellings of big.
            const CommandResult same = RunCommand("isoinfo -i " + ShellQuote(image) + " -x " + ShellQuote(big) +
                                                  " | cmp - " + ShellQuote(m_dir.File("src/data/big.bin")) + " 2>&1");
            EXPECT_EQ(same.exitCode, 0) << same.output;
        } else if (name == "joliet") {
            EXPECT_NE(volume.find("Joliet with UCS level"), std::string::npos) << volume;
            ExtractWith7z(image, out);
        } else if (name == "rockridge") {
            EXPECT_NE(volume.find("Rock Ridge signatures"), std::string::npos) << volume;
            // xorriso writes nothing to the disk file system until -osirrox is on, so that option
            // comes before -extract.
            const CommandResult extract = RunCommand("xorriso -osirrox on -indev " + ShellQuote(image) +
                                                     " -extract / " + ShellQuote(out) + " 2>&1");
            ASSERT_EQ(extract.exitCode, 0) << extract.output;
            ExpectSameTree(out);
        } else {
            // Reached by udf, udf102 and isoudf. The isoudf settings choose only the ISO side, so
            // its UDF side is expected at the same 2.01 as the automatic case.
            const CommandResult udf = RunCommand("udfinfo " + ShellQuote(image) + " 2>&1");
            ASSERT_EQ(udf.exitCode, 0) << udf.output;
            const char* revision = name == "udf102" ? "udfrev=1.02" : "udfrev=2.01";
            EXPECT_NE(udf.output.find(revision), std::string::npos) << udf.output;
            ExtractWith7z(image, out);
            if (name == "isoudf") {
                // The ISO side of the bridge holds the tree under Joliet names.
                const CommandResult joliet = RunCommand("isoinfo -J -f -i " + ShellQuote(image) + " 2>&1");
                EXPECT_NE(joliet.output.find("/deep1/deep2/deep3/deep4/deep5/deep6/deep7/deep8/deep9/deep10/deep11/"
                                             "deep12/bottom.txt"),
                          std::string::npos)
                    << joliet.output;
                // The name is 50 + 9 = 59 characters, under Joliet's usual limit of 64, so it must
                // appear uncut.
                EXPECT_NE(joliet.output.find("/" + std::string(50, 'n') + ".long.dat"), std::string::npos)
                    << joliet.output;
            }
        }
        fs::remove_all(out);
        fs::remove(image);
    }
}

// A target folder the user may not write to: the engine's write error in
// the log, a failed exit and no image.
TEST_F(QuentilProgram, UnwritableTargetFolderFailsTheRunAndLeavesNoImage)
{
    // Only root can switch to another user with setpriv. Root itself is no use for the run, since
    // the folder's mode bits do not stop it from writing.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to run the program as another user";
    const fs::path closed = m_dir.Path() / "closed";
    // Made while it can still be changed, then set to 0555: readable and searchable, but closed to
    // new files for ordinary users.
    fs::create_directories(closed);
    ::chmod(closed.c_str(), 0555);
    // The other user has to create settings and log below this folder. The mode is set by chmod
    // because the umask would cut it down at creation. Without this there would be no log to
    // check.
    fs::create_directories(m_dir.Path() / "config");
    ::chmod(m_dir.File("config").c_str(), 0777);
    const std::string image = (closed / "image.iso").string();
    // Groups and inheritable capabilities are dropped along with the user, so no right left over
    // from root opens the folder. The blank at the end parts this prefix from env.
    const CommandResult run = Make("ISO", image, "setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all ");
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(image));
    // The failure names the image it could not write.
    EXPECT_NE(Log().find("Build process failed " + image + ": "), std::string::npos) << Log();
}

// Started without a boot image, a bootable image is not made.
TEST_F(QuentilProgram, BootImageThatIsMissingMakesNoImage)
{
    // Names a file that is not created anywhere in the test, so the path is well formed but leads
    // to nothing.
    Settings("BootImage=" + m_dir.File("missing.img") + "\n");
    const std::string image = m_dir.File("boot.iso");
    const CommandResult run = Make("BOOT", image);
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(image));
    // The run stops in the prepare stage, before the build stage whose message the unwritable
    // folder test looks for.
    EXPECT_NE(Log().find("Prepare process failed"), std::string::npos) << Log();
}
