// The main-window skeleton every tool stands on: its shared commands and
// their keys, the write-speed list, help, the return to the launcher and
// the theme, over the fake engine with a view that keeps what it was shown.
#include <sys/stat.h>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormTestKit.h"
#include "tools/framework/forms/ToolMainForm.h"

using namespace Quorvex;

namespace {

using MainView = FormFakes::MainView<>;

// The smallest tool: only the shared menus.
class SmallTool : public TToolMainForm {
public:
    using TToolMainForm::TToolMainForm;
    // The File menu is created first because AddFileMenuEnd puts its commands, such as Exit1, into
    // it. The other two calls bring their own menus.
    void BuildMenus()
    {
        Actions().AddMenu({SharedActions::kFileMenu, {"Menus", "File", "File"}});
        AddFileMenuEnd();
        AddRecorderMenu();
        AddHelpMenu();
    }
};

// Gives every test a tool of its own. One temporary folder serves both as the program folder, with
// the help file, launcher and themes, and as the place of the settings.
class ToolMainFormTest : public FormTest {
protected:
    // The paths are set before the tool is built on these services, and the menus are there before
    // the view is attached.
    void SetUp() override
    {
        FormTest::SetUp();
        m_fakes.system.appData = m_dir.File("config");
        m_fakes.services.settingsPath = m_dir.File("config/Korvane/Korvane/korvane.ini");
        m_tool = std::make_unique<SmallTool>(*m_sdk, m_fakes.services, m_runner, m_dir.Path().string());
        m_tool->BuildMenus();
        m_tool->AttachMainView(m_view);
    }

    void TearDown() override
    {
        // The tool refers to the sdk, which belongs to the base fixture, so it has to go before
        // the base cleans up.
        m_tool.reset();
        FormTest::TearDown();
    }

    // Writes a small script and gives its owner the right to run it, so that it can pass for an
    // installed program.
    void Executable(const std::string& name)
    {
        m_dir.Write(name, "#!/bin/sh\n");
        chmod(m_dir.File(name).c_str(), 0700);
    }

    TempDir m_dir;
    // This initializer uses m_fakes, which is ready because the base fixture is constructed before
    // these members.
    FormFakes::Runner m_runner{m_fakes.timers};
    MainView m_view;
    std::unique_ptr<SmallTool> m_tool;
};

TEST_F(ToolMainFormTest, SharedCommandsCarryTheirKeysAndRunTheirHandlers)
{
    struct Row {
        const char* name;
        const char* menu;
        const char* shortcut;
    };
    for (const Row& row :
         {Row{"ReturntoWelcomeScreen1", "Compilation1", "Alt+Backspace"}, Row{"Exit1", "Compilation1", ""},
          Row{"Lorvico1", "Recorder1", "F5"}, Row{"EjectDisc1", "Recorder1", "Ctrl+E"},
          Row{"Refresh1", "Recorder1", ""}, Row{"Help2", "Help1", "F1"}, Row{"About1", "Help1", ""}}) {
        const ToolAction* action = m_tool->Actions().Find(row.name);
        // An assertion and not an expectation, because the pointer is used in the lines that
        // follow.
        ASSERT_NE(action, nullptr) << row.name;
        EXPECT_EQ(action->menu, row.menu) << row.name;
        EXPECT_EQ(action->shortcut, row.shortcut) << row.name;
        EXPECT_TRUE(action->handler) << row.name;
    }
    EXPECT_TRUE(m_tool->Actions().Trigger("About1"));
    EXPECT_EQ(m_runner.ran, std::vector<std::string>{"About"});
    // An unknown name is answered with false and runs nothing.
    EXPECT_FALSE(m_tool->Actions().Trigger("NoSuchCommand"));
    EXPECT_TRUE(m_tool->Actions().Trigger("Exit1"));
    EXPECT_EQ(m_view.closed, 1);
}

TEST_F(ToolMainFormTest, LanguageFileGivesEveryMenuAndCommandItsText)
{
    m_dir.Write("deutsch.lng", "[Language]\nCodepage=0\n[Menus]\nExit=Beenden\nRecorder=Brenner\nHelp=Hilfe\n");
    m_fakes.texts.GetTranslation(m_dir.Path().string());
    // The texts are looked up at this call, so a language loaded after the menus were built still
    // applies. Menus and commands share the one map.
    const auto texts = m_tool->Actions().Texts(m_fakes.services);
    EXPECT_EQ(texts.at("Exit1"), "Beenden");
    EXPECT_EQ(texts.at("Recorder1"), "Brenner");
    EXPECT_EQ(texts.at("Help2"), "Hilfe");
    EXPECT_EQ(texts.at("About1"), "About") << "a key the file lacks keeps its English text";
}

TEST_F(ToolMainFormTest, WriteSpeedListWithoutDiscIsTheFixedCdList)
{
    ListDrives("E: ALPHA WRITER");
    // The medium cannot be read, which the tool treats as having no disc.
    SetResult("GetMediumInformation", 1);
    m_tool->DriveChanged(0);
    EXPECT_TRUE(m_tool->NoDisc());
    EXPECT_EQ(m_view.speeds, (std::vector<std::string>{"52x", "32x", "24x", "16x", "8x", "4x"}));
    EXPECT_EQ(m_view.speed, 0);
    // Speed is the KB/s of a single step of the list, the factor that turns an entry such as 16x
    // into a rate.
    EXPECT_EQ(m_tool->Speed(), 150);
    m_view.speed = 0;
    m_tool->WriteSpeedChosen();
    EXPECT_EQ(Last(Calls(), "SetBurnSpeed"), "SetBurnSpeed(-1,-1)") << "the first entry is the maximum";
    // Entry 3 is "16x". Unlike the first entry, it is passed on as a real rate.
    m_view.speed = 3;
    m_tool->WriteSpeedChosen();
    EXPECT_EQ(Last(Calls(), "SetBurnSpeed"), "SetBurnSpeed(-1,2400)") << "16 x 150 KB/s";
}

TEST_F(ToolMainFormTest, HelpOpensTheHelpFileOrWarnsThatItIsMissing)
{
    // The help file does not exist yet, so nothing may be opened and the user gets one message.
    m_tool->HelpClicked();
    EXPECT_TRUE(m_fakes.system.opened.empty());
    ASSERT_EQ(m_fakes.messages.shown.size(), 1u);
    EXPECT_EQ(m_fakes.messages.shown[0], "The compiled help (.chm) file could not be found.\r"
                                         "The program must be reinstalled in order to access the help.");
    m_dir.Write("korvane.chm", "help");
    m_tool->HelpClicked();
    EXPECT_EQ(m_fakes.system.opened, std::vector<std::string>{m_dir.File("korvane.chm")});
    // Still the one message from the first click, so the second one opened the file without a
    // warning.
    EXPECT_EQ(m_fakes.messages.shown.size(), 1u);
}

TEST_F(ToolMainFormTest, ReturnStartsTheLauncherOrWarnsAndClosesEitherWay)
{
    std::vector<std::string> started;
    // Replaces the real program start with one that records the path and reports success, so no
    // process is started by the test.
    m_tool->SetProgramStarter([&](const std::string& path) {
        started.push_back(path);
        return true;
    });
    m_tool->ReturnToLauncherClicked();
    // With no launcher in the folder, the starter is not even called. The window closes all the
    // same.
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(m_fakes.messages.shown, std::vector<std::string>{"Unable to launch the Welcome Screen."});
    EXPECT_EQ(m_view.closed, 1);
    Executable("Korvane");
    m_tool->ReturnToLauncherClicked();
    EXPECT_EQ(started, std::vector<std::string>{m_dir.File("Korvane")});
    EXPECT_EQ(m_fakes.messages.shown.size(), 1u);
    // The count covers both clicks, one close for each.
    EXPECT_EQ(m_view.closed, 2);
}

TEST_F(ToolMainFormTest, SettingsFolderIsMadeAndOnlyAThemeOfTheThemesFolderIsApplied)
{
    // There is no settings file yet, so this shows the defaults: sleep is on and no theme is
    // applied.
    m_tool->LoadSettings();
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.Path() / "config" / "Korvane" / "Korvane"));
    EXPECT_TRUE(m_tool->Common().sleep);
    EXPECT_TRUE(m_view.themes.empty());
    std::filesystem::create_directories(m_dir.Path() / "themes");
    m_dir.Write("themes/Dark.qss", "QWidget { color: white; }");
    m_dir.Write("outside.qss", "QWidget { color: red; }");
    // "Missing" has no file, but "../outside" leads to one that exists, so it must be refused for
    // leaving the themes folder. Only "Dark" may reach the view.
    for (const char* theme : {"Missing", "../outside", "Dark"}) {
        TSettingsFile settings(m_fakes.services.settingsPath);
        settings.WriteString("Korvane", "Theme", theme);
        ASSERT_TRUE(settings.Save());
        m_tool->LoadSettings();
    }
    // Three loads leave one entry, so a refused name does not send even an empty theme to the
    // view.
    EXPECT_EQ(m_view.themes, std::vector<std::string>{m_dir.File("themes/Dark.qss")});
}

TEST_F(ToolMainFormTest, TheIconsKeyChoosesTheIconSet)
{
    // 0 to 2 choose a set. Numbers outside that range, such as 3 and -1, and text that is no
    // number fall back to the standard set.
    const std::pair<const char*, IconSet> cases[] = {
        {"0", IconSet::Standard}, {"1", IconSet::Classic},   {"2", IconSet::Alternative},
        {"3", IconSet::Standard}, {"-1", IconSet::Standard}, {"x", IconSet::Standard},
    };
    for (const auto& [value, set] : cases) {
        TSettingsFile settings(m_fakes.services.settingsPath);
        settings.Load();
        settings.WriteString("Korvane", "Icons", value);
        ASSERT_TRUE(settings.Save());
        // Cleared so that the comparison shows exactly one choice for each load.
        m_view.icons.clear();
        m_tool->LoadSettings();
        EXPECT_EQ(m_view.icons, std::vector<IconSet>{set}) << value;
    }
}

} // namespace
