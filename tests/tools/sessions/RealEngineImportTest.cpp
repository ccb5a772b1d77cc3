// The session import against the real engine: a first session burned onto
// an emulated DVD+R is continued, and the tree loaded into the compilation
// is the tree xorriso finds on the disc, every entry marked as imported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tests/tools/compilation/RealEngineBurnKit.h"
#include "tools/data/sessions/SessionDialogs.h"

using namespace Quorvex;
using namespace RealEngineBurnKit;
namespace fs = std::filesystem;

namespace {

// "/path" of every entry below the node, folders with a trailing '/', and
// whether every one is marked as imported.
void Paths(const CompilationElement& node, const std::string& path, std::set<std::string>& out, bool& allImported)
{
    for (int i = 0; i < node.ChildCount(); ++i) {
        const CompilationElement& child = node.Child(i);
        const std::string childPath = path + "/" + child.Attribute("name");
        allImported = allImported && child.Attribute("parameter") == "m";
        out.insert(childPath + (child.IsFolder() ? "/" : ""));
        Paths(child, childPath, out, allImported);
    }
}

// What xorriso finds of one type on the image, in the same form.
std::set<std::string> XorrisoFind(const std::string& image, const char* type)
{
    const CommandResult found =
        RunCommand("xorriso -indev " + ShellQuote(image) + " -find / -type " + type + " 2>/dev/null");
    EXPECT_EQ(found.exitCode, 0) << found.output;
    std::set<std::string> paths;
    std::istringstream lines(found.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 3 || line.front() != '\'' || line == "'/'")
            continue;
        paths.insert(line.substr(1, line.size() - 2) + (type[0] == 'd' ? "/" : ""));
    }
    return paths;
}

} // namespace

TEST(RealEngineImport, ContinuedSessionLoadsTheTreeXorrisoFinds)
{
    REQUIRE_TOOLS("xorriso");
    TempDir dir;
    const fs::path tree = dir.Path() / "first";
    Write(tree / "top.txt", "top");
    Write(tree / "docs" / "a.txt", "alpha");
    Write(tree / "docs" / "deep" / "b.bin", std::string(5000, 'b'));
    Write(tree / "\xC3\xA9t\xC3\xA9.txt", "summer");
    fs::create_directories(tree / "empty");

    BlankDvdBurner burner(dir.Path());
    ASSERT_FALSE(HasFailure());
    TQuorvexSDK& sdk = burner.sdk;
    TMainFormContract& main = burner.main;
    FormFakes::Timers& timers = burner.fakes.timers;

    // The first session: the folder's contents at the root, left open.
    CompilationState first;
    ASSERT_TRUE(AddPaths(main, timers, first,
                         {(tree / "top.txt").string(), (tree / "docs").string(),
                          (tree / "\xC3\xA9t\xC3\xA9.txt").string(), (tree / "empty").string()})
                    .empty());
    sdk.SetProjectType(ptData);
    sdk.ClearAll();
    sdk.Options().SetVolumeLabel(u"FIRST");
    TBurningOptionSwitches switches = sdk.Options().Switches();
    switches.Include(osJolietFileSystem);
    switches.Include(osRockRidgeFileSystem);
    switches.Exclude(osFinalize);
    switches.Exclude(osEjectAfterBurn);
    sdk.Options().SetSwitches(switches);
    PrepareSettings settings;
    settings.fileSystem = cfsISO;
    ASSERT_TRUE(PrepareAndBurn(main, timers, *burner.dispatcher, first, settings));

    // The disc check, then the import of its last session.
    ASSERT_TRUE(sdk.GetMediumInformation(-1)) << sdk.LastError();
    ASSERT_EQ(sdk.MediumInformation().LastSession, 1);
    CompilationState continued;
    SessionImportFields fields;
    FormFakes::WaitPanel panel;
    Tfrm_Import import(main, continued, fields);
    import.SessionNumber = sdk.MediumInformation().LastSession;
    import.Attach(panel);
    import.Shown();
    timers.Fire(10);
    ASSERT_TRUE(fields.successImport) << sdk.LastError();
    EXPECT_EQ(fields.fileSystem, cfsISO);
    EXPECT_EQ(fields.multiLabel, "FIRST");
    EXPECT_EQ(import.SkippedEntries(), 0);

    std::set<std::string> loaded;
    bool allImported = true;
    Paths(continued.Root(), "", loaded, allImported);
    EXPECT_TRUE(allImported);
    const std::string image = dir.File("disc.img");
    std::set<std::string> onDisc = XorrisoFind(image, "f");
    onDisc.merge(XorrisoFind(image, "d"));
    EXPECT_EQ(loaded, onDisc);
    EXPECT_EQ(continued.Totals().files, 4);
    EXPECT_EQ(continued.Totals().folders, 3);
    sdk.SetActive(false);
}
