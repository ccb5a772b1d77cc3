// The prepare walk against the real engine: a compilation of an awkward
// tree (deep folders, long, clashing and non-ASCII names) is prepared at
// ISO level 2 and burned; the names outside readers find on the disc are
// the ones the compilation's view gives under the level's rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tests/tools/compilation/RealEngineBurnKit.h"

using namespace Quorvex;
namespace fs = std::filesystem;

using namespace RealEngineBurnKit;

namespace {

// Every path below a folder with its size (-1 for folders), relative.
std::map<std::string, std::int64_t> Listing(const fs::path& root)
{
    // A map sorts by path, so two listings compare equal whatever order the file system returns
    // its entries in.
    std::map<std::string, std::int64_t> listing;
    // The iterator visits folders as well as files but not the root itself, so an empty folder
    // would show up with -1 while the extraction folder does not appear.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        listing[fs::relative(entry.path(), root).string()] =
            entry.is_directory() ? -1 : static_cast<std::int64_t>(entry.file_size());
    return listing;
}

} // namespace

TEST(RealEnginePrepare, AwkwardTreeBurnsUnderTheNamesOfItsIsoLevel)
{
    REQUIRE_TOOLS("xorriso", "isoinfo");
    TempDir dir;
    const fs::path tree = dir.Path() / "awkward";
    Write(tree / "a b.txt", "one");
    // The space and the hyphen both become an underscore at this level, so the two names clash on
    // A_B.TXT and one of them turns into A_B2.TXT. Both files hold three bytes, so the expected
    // listing does not depend on which one gets the digit.
    Write(tree / "a-b.txt", "two");
    // On the disc bottom.txt lies below ten folders, AWKWARD and DEEP included, which is more than
    // the eight directory levels of plain ISO 9660. The listing expects all of them to be kept.
    Write(tree / "deep" / "1" / "2" / "3" / "4" / "5" / "6" / "7" / "8" / "bottom.txt", "deep");
    Write(tree / "\xC3\xA9t\xC3\xA9 \xD0\x96.txt", "non-ascii");
    Write(tree / "a rather long file name for level two one.dat", "long one");
    Write(tree / "a rather long file name for level two two.dat", "long two");
    Write(tree / "my-dir" / "inner file.txt", "inner");
    Write(tree / "my dir" / "inner file.txt", "other");

    BlankDvdBurner burner(dir.Path());
    // The burner's constructor can record only non-fatal failures, so the test has to stop here
    // when the engine or its recorder did not come up.
    ASSERT_FALSE(HasFailure());
    TQuorvexSDK& sdk = burner.sdk;
    TMainFormContract& main = burner.main;
    FormFakes::Timers& timers = burner.fakes.timers;

    CompilationState compilation;
    ASSERT_TRUE(AddPaths(main, timers, compilation, {(tree / ".").lexically_normal().string()}).empty());
    // The folder itself becomes the one child of the root; its eight entries hang below it. That
    // is why each expected path starts with AWKWARD.
    ASSERT_EQ(compilation.Root().ChildCount(), 1);

    sdk.SetProjectType(ptData);
    sdk.ClearAll();
    sdk.Options().SetVolumeLabel(u"AWKWARD");
    // The switches are read, changed and put back as a whole set, so options not named here keep
    // their values.
    TBurningOptionSwitches switches = sdk.Options().Switches();
    switches.Include(osJolietFileSystem);
    switches.Include(osRockRidgeFileSystem);
    switches.Exclude(osEjectAfterBurn);
    sdk.Options().SetSwitches(switches);
    sdk.ISOInfo().SetLevel(ilLevel2);
    sdk.ISOInfo().SetFlag(TISOInfo::AllowManyDirectories, true);

    PrepareSettings settings;
    // The limit covers base name and extension together. "a rather long file name for level two
    // one.dat" is cut to 27 characters plus ".DAT", which makes 31. The second long name is cut to
    // the same text, so its last character gives way to a 2: NAME_FOR.DAT and NAME_FO2.DAT.
    settings.maxChars = 31;
    settings.fileSystem = cfsISO;
    ASSERT_TRUE(PrepareAndBurn(main, timers, *burner.dispatcher, compilation, settings));
    sdk.SetActive(false);

    const std::string image = dir.File("disc.img");
    const fs::path extracted = dir.Path() / "extracted";
    // xorriso copies files out of an image only with osirrox switched on. Its error output is
    // joined to the rest so that a failed extraction explains itself in the assertion.
    const CommandResult extract = RunCommand("xorriso -osirrox on -indev " + ShellQuote(image) + " -extract / " +
                                             ShellQuote(extracted.string()) + " 2>&1");
    ASSERT_EQ(extract.exitCode, 0) << extract.output;
    const std::map<std::string, std::int64_t> expected = {
        {"AWKWARD", -1},
        {"AWKWARD/A_B.TXT", 3},
        {"AWKWARD/A_B2.TXT", 3},
        {"AWKWARD/DEEP", -1},
        {"AWKWARD/DEEP/1", -1},
        {"AWKWARD/DEEP/1/2", -1},
        {"AWKWARD/DEEP/1/2/3", -1},
        {"AWKWARD/DEEP/1/2/3/4", -1},
        {"AWKWARD/DEEP/1/2/3/4/5", -1},
        {"AWKWARD/DEEP/1/2/3/4/5/6", -1},
        {"AWKWARD/DEEP/1/2/3/4/5/6/7", -1},
        {"AWKWARD/DEEP/1/2/3/4/5/6/7/8", -1},
        {"AWKWARD/DEEP/1/2/3/4/5/6/7/8/BOTTOM.TXT", 4},
        {"AWKWARD/\xC3\x89T\xC3\x89_\xD0\x96.TXT", 9},
        {"AWKWARD/A_RATHER_LONG_FILE_NAME_FOR.DAT", 8},
        {"AWKWARD/A_RATHER_LONG_FILE_NAME_FO2.DAT", 8},
        {"AWKWARD/MY_DIR", -1},
        {"AWKWARD/MY_DIR/INNER_FILE.TXT", 5},
        {"AWKWARD/MY_DIR2", -1},
        {"AWKWARD/MY_DIR2/INNER_FILE.TXT", 5},
    };
    // Comparing whole maps also catches an entry too many, not just a missing or shortened one.
    EXPECT_EQ(Listing(extracted), expected);

    // Joliet names are the same names; isoinfo prints them in Latin-1, a
    // character outside it as "_".
    const CommandResult joliet = RunCommand("isoinfo -J -f -i " + ShellQuote(image));
    // Each output line is taken as a path, and its leading slash is cut off to match the relative
    // paths of the expected map.
    std::set<std::string> jolietPaths;
    std::istringstream lines(joliet.output);
    for (std::string line; std::getline(lines, line);)
        jolietPaths.insert(line.substr(1));
    std::set<std::string> expectedPaths;
    for (const auto& [path, size] : expected)
        expectedPaths.insert(path);
    // In Latin-1 the capital E with acute is the single byte C9. The two underscores that follow
    // the second one stand for the replaced space and for the Cyrillic letter, which Latin-1
    // lacks.
    expectedPaths.erase("AWKWARD/\xC3\x89T\xC3\x89_\xD0\x96.TXT");
    expectedPaths.insert("AWKWARD/\xC9T\xC9__.TXT");
    EXPECT_EQ(jolietPaths, expectedPaths);
    const CommandResult listed = RunCommand("isoinfo -l -J -R -i " + ShellQuote(image) + " 2>&1");
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_NE(listed.output.find("A_B2.TXT"), std::string::npos) << listed.output;
}
