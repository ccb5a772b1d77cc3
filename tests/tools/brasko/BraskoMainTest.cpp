// Brasko's main presenter without a window: over the fake engine with the
// shared forms' fakes and views that keep what they were shown.
#include <filesystem>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormTestKit.h"
#include "tools/data/brasko/BraskoMain.h"

using namespace Quorvex;

namespace {

// Drives the main presenter with no window, by way of views that store what they are shown,
// dialogs that return at once and a runner that notes which forms it was asked to run. Each test
// calls Start with command-line words, which builds the presenter, attaches the editor view and
// then the main view, and reports the window as shown. After that the tests trigger actions by
// name or fire a timer, and read the outcome from the views and the shared fakes. The settings
// path points into a temporary folder.
class BraskoEditorView : public IEditorView {
public:
    void SetColumnCaptions(const std::vector<std::string>&) override {}
    void SetRows(const std::vector<EditorRow>& value) override { rows = value.size(); }
    std::vector<int> Selection() const override { return {}; }
    void Select(const std::vector<int>&, int) override {}
    void SetPathItems(const std::vector<std::string>&, int) override {}
    void SetDiscName(const std::string& text) override { discName = text; }
    void SetSortArrow(int, bool) override {}
    void SetSummary(const std::string&) override {}
    void SetRemoveEnabled(bool) override {}
    void SetPropertiesEnabled(bool) override {}
    void ShowNote(bool) override {}
    void SetSizeDisplay(int, std::uint32_t, const std::string&, const std::string&, const std::string&) override {}
    std::string TypeName(const std::string&, bool) const override { return "File"; }
    std::size_t rows = 0;
    std::string discName;
};

// Adds what this tool's view has beyond the shared fake; captions, drives and speeds are kept in
// the base class.
class MainView : public FormFakes::MainView<IBraskoView> {
public:
    void ShowProcessPanel(bool shown) override { process = shown; }
    void SetBootTool(bool value) override { boot = value; }
    void SetDiscItems(const std::vector<std::string>& items) override { discs = items; }
    IRunPanelView& RunPanelView() override { return panel; }

    std::vector<std::string> discs;
    bool process = false, boot = false;
    FormFakes::RunPanelView panel;
};

// Each Run returns without touching its form, as if the dialog had been closed straight away.
class NoDialogs : public IBraskoDialogs {
public:
    void Run(Tfrm_Adding&) override { ++adding; }
    void Run(Tfrm_Prepare&) override {}
    void Run(Tfrm_Options&) override {}
    int adding = 0;
};

// Answers without asking: session 0 is chosen, and an import yields an empty result.
class NoSessions : public ISessionImporter {
public:
    int ChooseSession(TMainFormContract&) override { return 0; }
    SessionImport Import(TMainFormContract&, CompilationState&, int, int, bool) override { return {}; }
};

class BraskoMainTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        // Has to follow the base SetUp and precede Start, because the presenter is given these
        // services when it is built.
        m_fakes.system.appData = m_dir.File("config");
        m_fakes.services.settingsPath = m_dir.File("config/Korvane/Korvane/korvane.ini");
    }

    void TearDown() override
    {
        // The presenter works on *m_sdk and the fakes, so it goes before the base class clears up.
        m_brasko.reset();
        FormTest::TearDown();
    }

    Brasko::Tfrm_Main& Start(const std::vector<std::string>& words)
    {
        m_sdk->SetBurningDevicesOnly(true);
        // On a second Start in one test the new presenter is built before the old one is
        // destroyed, and both are given the same views, so only what is shown after this point
        // belongs to the new one.
        m_brasko = std::make_unique<Brasko::Tfrm_Main>(*m_sdk, m_fakes.services, m_runner, m_dialogs, m_sessions,
                                                       ParseDataToolArguments(words), m_dir.Path().string());
        m_brasko->Editor().Attach(m_editor);
        m_brasko->Attach(m_view);
        m_brasko->Shown();
        return *m_brasko;
    }

    TempDir m_dir;
    FormFakes::Runner m_runner{m_fakes.timers};
    NoDialogs m_dialogs;
    NoSessions m_sessions;
    BraskoEditorView m_editor;
    MainView m_view;
    // Declared last and therefore destroyed first, while the views, dialogs and runner it refers
    // to still exist.
    std::unique_ptr<Brasko::Tfrm_Main> m_brasko;
};

TEST_F(BraskoMainTest, TheTypeMakesADataOrABootDiscTool)
{
    struct Case {
        const char* type;
        const char* caption;
        bool boot;
    };
    // "iso" gets the same caption as "DATA"; only BOOT changes the caption, the boot switch and
    // the disc size chosen at the start.
    for (const Case& c : {Case{"DATA", "Data Disc - Korvane", false}, Case{"iso", "Data Disc - Korvane", false},
                          Case{"BOOT", "Boot Disc - Korvane", true}}) {
        Start({c.type});
        EXPECT_EQ(m_view.caption, c.caption) << c.type;
        EXPECT_EQ(m_view.boot, c.boot) << c.type;
        EXPECT_EQ(m_brasko->Editor().DiscIndex(), c.boot ? 0 : 1) << "a boot disc starts on the CD size";
        // Fatal, because entries 0 and 6 are read next.
        ASSERT_EQ(m_view.discs.size(), 7u);
        EXPECT_EQ(m_view.discs[0], "CD 700MB");
        EXPECT_EQ(m_view.discs[6], "Blu-ray XL 128GB");
    }
}

TEST_F(BraskoMainTest, ADriveWithoutDiscListsTheSpeedsOfTheChosenDiscSize)
{
    SetDevices("E: ALPHA WRITER", "E:");
    // The failing call stands for a drive without a disc, so the speeds must come from the chosen
    // size. Start({}) makes a data disc tool, which begins at index 1 of the disc list.
    SetResult("GetMediumInformation", 1);
    Start({});
    m_fakes.timers.Fire(10);
    EXPECT_EQ(m_view.drives, std::vector<std::string>{"E: ALPHA WRITER"});
    EXPECT_EQ(m_view.speeds, (std::vector<std::string>{"16x", "12x", "8x", "6x", "4x", "2x"}));
    // 1385 KB/s is a single x on DVD; the first entry, 16x, would be 22160.
    EXPECT_EQ(m_brasko->Speed(), 1385);
}

TEST_F(BraskoMainTest, EditCommandsOfTheTableReachTheEditor)
{
    Start({});
    // Two actions lead to the same command, so the runner must have noted the form twice.
    for (const char* name : {"AddFiles2", "AddFiles1"})
        EXPECT_TRUE(m_brasko->Actions().Trigger(name)) << name;
    EXPECT_EQ(std::count(m_runner.ran.begin(), m_runner.ran.end(), "Add"), 2);
    for (const char* name : {"NewFolder1", "NewFolder2"})
        EXPECT_TRUE(m_brasko->Actions().Trigger(name)) << name;
    EXPECT_EQ(std::count(m_runner.ran.begin(), m_runner.ran.end(), "Input"), 2);
    // Goes through the whole table, so an action added without a handler fails here by name.
    for (const ToolAction& action : m_brasko->Actions().Actions())
        EXPECT_TRUE(action.handler) << action.name << " has no handler";
}

TEST_F(BraskoMainTest, OpenAndSaveGoThroughTheFileDialogsWithTheCompilationType)
{
    Start({});
    const std::string saved = m_dir.File("saved.vxcl");
    // Holds one answer only: Save uses it up, and the Open that follows gets none, which counts as
    // a cancelled dialog.
    m_fakes.files.answers = {saved};
    ASSERT_TRUE(m_brasko->Actions().Trigger("Save1"));
    EXPECT_TRUE(std::filesystem::exists(saved));
    // Cancelled: nothing is opened, and nothing changes.
    ASSERT_TRUE(m_brasko->Actions().Trigger("Open1"));
    ASSERT_EQ(m_fakes.files.asked.size(), 2U);
    EXPECT_EQ(m_fakes.files.asked[0].first, "save");
    EXPECT_EQ(m_fakes.files.asked[1].first, "open");
    for (const auto& [kind, request] : m_fakes.files.asked) {
        // Checked before filters[0] is read; the same single filter is expected for saving and for
        // opening.
        ASSERT_EQ(request.filters.size(), 1U) << kind;
        EXPECT_EQ(request.filters[0].name, "Korvane File List") << kind;
        EXPECT_EQ(request.filters[0].patterns, std::vector<std::string>{"*.vxcl"}) << kind;
    }
}

} // namespace
