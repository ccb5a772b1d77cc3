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
#include "tests/tools/forms/FormFakes.h"
#include "tools/data/compilation/AddingDialog.h"
#include "tools/data/compilation/PrepareDialog.h"
#include "tools/data/sessions/SessionDialogs.h"
#include "tools/framework/EventDispatcher.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"

using namespace Quorvex;
namespace fs = std::filesystem;

namespace {

class NullAddingView : public IAddingView {
public:
    void SetCaption(const std::string&) override {}
    void SetTexts(const std::vector<std::string>&, const std::string&) override {}
    void SetName(const std::string&) override {}
    void SetPath(const std::string&) override {}
    void SetFileCount(const std::string&) override {}
    void SetWarningCount(const std::string&) override {}
    ReplaceAnswer AskReplace(const std::string&) override { return raNo; }
    void ProcessEvents() override {}
    void Close() override {}
};

class NullPrepareView : public IPrepareView {
public:
    void SetCancelText(const std::string&) override {}
    void SetStatus(const std::string&) override {}
    void SetCancelEnabled(bool) override {}
    void Close() override {}
};

void Write(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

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

    std::ofstream(dir.File("drives.txt")) << "[E:]\nvendor = ACME\nproduct = DVD WRITER\nwrites = DVD+R\n"
                                             "medium = DVD+R\nstate = blank\nbacking = disc.img\n";
    setenv("KORVANE_DRIVES", dir.File("drives.txt").c_str(), 1);

    FormFakes::Services fakes;
    auto dispatcher = std::make_shared<OwnerThreadDispatcher>();
    TQuorvexSDK sdk(dispatcher);
    sdk.SetDLLName(KESTROM_LIBRARY);
    sdk.SetActive(true);
    ASSERT_TRUE(sdk.Active()) << sdk.LastError();
    ASSERT_TRUE(sdk.GetDevices()) << sdk.LastError();
    sdk.SetBurnDevice(1);
    TMainFormContract main(sdk, fakes.services);

    // The first session: the folder's contents at the root, left open.
    CompilationState first;
    NullAddingView addingView;
    Tfrm_Adding adding(main, first,
                       {(tree / "top.txt").string(), (tree / "docs").string(),
                        (tree / "\xC3\xA9t\xC3\xA9.txt").string(), (tree / "empty").string()});
    adding.Attach(addingView);
    adding.Shown();
    fakes.timers.Fire(10);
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
    settings.totalFiles = first.Totals().files;
    NullPrepareView prepareView;
    Tfrm_Prepare prepare(main, first.Root(), settings);
    prepare.AddData = true;
    prepare.Attach(prepareView);
    prepare.Shown();
    for (int ticks = 0; ticks < 10 && fakes.timers.Fire(100) > 0; ++ticks) {
    }
    ASSERT_EQ(prepare.PrepareErrors(), 0);
    bool done = false;
    std::string failure;
    sdk.Events().OnBurnDone.Set([&](TQuorvexSDK&, const SdkString& error) {
        failure = Utf16ToUtf8(error);
        done = true;
    });
    ASSERT_TRUE(sdk.Burn()) << sdk.LastError();
    dispatcher->PumpUntil([&] { return done; });
    ASSERT_EQ(failure, "");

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
    fakes.timers.Fire(10);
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
