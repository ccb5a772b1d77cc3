/*
 * Tests the launcher's presenter and its settings dialog through fake views, which record what
 * they are told and hand it back for checking. A test writes settings and program files below a
 * temporary folder, then calls Open(), which builds the presenter and attaches it to the view.
 * After that it triggers actions and compares four traces: the view's fields, the list of started
 * programs, the messages shown and the settings file read back from disk. Files that a test wants
 * found at the start must be written before Open(). The terminal search and the settings dialog
 * are tested without the presenter.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/LauncherMain.h"
#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/SettingsFile.h"

namespace LauncherMainTests {

using namespace Launcher;

namespace {

// Keeps the last value of each setting, but whole lists for views, style sheets and update
// dialogs, so a test can also tell how often those were set. The start values lie outside what the
// presenter is expected to send: category begins at -2 because -1 is a real call, the one for a
// category the launcher doesn't know.
class FakeLauncherView : public ILauncherView {
public:
    void ShowView(LauncherView view) override { views.push_back(view); }
    void ShowCategory(int index) override { category = index; }
    int Width() const override { return width; }
    int Height() const override { return height; }
    void SetSize(int w, int h) override
    {
        width = w;
        height = h;
    }
    void SetCheckForUpdates(bool checked) override { checkForUpdates = checked; }
    bool CheckForUpdates() const override { return checkForUpdates; }
    void RevealCheckForUpdates() override { updatesShown = true; }
    void SetIconSet(IconSet set) override { iconSet = set; }
    void SetThemes(const std::vector<ThemeEntry>& entries) override { themes = entries; }
    void CheckTheme(int index) override { checkedTheme = index; }
    // Reports success for every file, so a style sheet that doesn't show up in the list was never
    // handed over.
    bool ApplyStyleSheet(const std::string& file) override
    {
        styleSheets.push_back(file);
        return true;
    }
    void SetTexts(const std::map<std::string, std::string>& all) override { texts = all; }
    void ShowUpdateDialog(const std::string& version) override { updateDialogs.push_back(version); }
    void ShowSettingsDialog() override {}
    void Close() override { closed = true; }

    std::vector<LauncherView> views;
    int category = -2;
    int width = 0, height = 0;
    bool checkForUpdates = false, updatesShown = false, closed = false;
    IconSet iconSet = IconSet::Default;
    std::vector<ThemeEntry> themes;
    int checkedTheme = -1;
    std::vector<std::string> styleSheets;
    std::map<std::string, std::string> texts;
    std::vector<std::string> updateDialogs;
};

// The defaulted comparison lets a test check a whole list of starts at once, path and arguments
// together.
struct Started {
    std::string path;
    std::vector<std::string> arguments;
    bool operator==(const Started&) const = default;
};

// The order of the members matters. m_places is built from m_dir, and forms from the timers in
// fakes. m_main stands last and so is destroyed first, while the view, the runner and the services
// it was given still exist.
class LauncherTest : public testing::Test {
protected:
    LauncherTest()
    {
        std::filesystem::create_directories(m_places.programFolder + "/themes");
        fakes.system.appData = m_places.appData;
    }

    // The presenter attached to a fresh view, with the settings file as
    // given (empty: none).
    Tfrm_Main& Open(const std::string& settings = {})
    {
        // Without settings no file is written at all, so the presenter starts from its defaults.
        // With settings, the stream is a temporary that closes at the end of its statement, which
        // puts the text on disk before the presenter is built.
        if (!settings.empty()) {
            std::filesystem::create_directories(m_places.SettingsFolder());
            std::ofstream(m_places.SettingsFile()) << settings;
        }
        m_main = std::make_unique<Tfrm_Main>(fakes.services, forms, m_places,
                                             [this](const std::string& path, const std::vector<std::string>& args) {
                                                 // Notes the start and reports success; no process is
                                                 // run.
                                                 started.push_back({path, args});
                                                 return true;
                                             });
        // 700 and 520 are the designed size, which the view should keep when the settings give no
        // usable layout.
        m_main->Attach(view, 700, 520);
        return *m_main;
    }

    void MakeProgram(const std::string& name) const { std::ofstream(m_places.programFolder + "/" + name) << "#!"; }

    std::string Setting(const std::string& key) const
    {
        Quorvex::TSettingsFile file(m_places.SettingsFile());
        file.Load();
        return file.ReadString("Korvane", key, "<none>");
    }

    TempDir m_dir;
    Quorvex::ToolPlaces m_places{m_dir.File("programs"), m_dir.File("config")};
    FormFakes::Services fakes;
    FormFakes::Runner forms{fakes.timers};
    FakeLauncherView view;
    std::vector<Started> started;
    std::unique_ptr<Tfrm_Main> m_main;
};

// An executable file of that name in the folder.
void MakeExecutable(const std::string& folder, const std::string& name)
{
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + name) << "#!/bin/sh\n";
    // A file made by a stream has no execute permission, and the terminal search is about programs
    // that can be run.
    std::filesystem::permissions(folder + "/" + name, std::filesystem::perms::owner_all);
}

// PATH set for one test.
class SearchPath {
public:
    explicit SearchPath(const std::string& value)
    {
        // getenv gives null for an unset variable, which a std::string can't take. The value is
        // copied before setenv, since the returned pointer may not outlive that call.
        if (const char* old = std::getenv("PATH"))
            m_old = old;
        setenv("PATH", value.c_str(), 1);
    }
    // Runs at the end of the scope, also when an ASSERT leaves the test early, so later tests get
    // the old search path back.
    ~SearchPath() { setenv("PATH", m_old.c_str(), 1); }

private:
    std::string m_old;
};

// Walks the whole tool table in order. Entry 6, for example, must start programs/Velmora with the
// single argument "MP3", while entry 4, Tarnix, must start bin/xterm with "-e" and the program's
// path.
TEST_F(LauncherTest, EveryEntryStartsItsProgramWithItsWord)
{
    for (const ToolEntry& entry : kToolEntries)
        MakeProgram(entry.program);
    // A search path holding one known terminal makes the result independent of what the machine
    // has installed.
    const std::string terminals = m_dir.File("bin");
    MakeExecutable(terminals, "xterm");
    const SearchPath search(terminals);
    Tfrm_Main& main = Open();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Brasko", "ISO"}, {"Brasko", "BOOT"}, {"Tollinda", ""},    {"Pellova", ""},      {"Tarnix", ""},
        {"Selvaro", ""},   {"Velmora", "MP3"}, {"Velmora", "DVD"},  {"Velmora", "AVCHD"}, {"Ruskelt", ""},
        {"Draviko", ""},   {"Quentil", "ISO"}, {"Quentil", "BOOT"}, {"Orlinda", ""},      {"Zephrane", ""},
        {"Ustavel", ""},   {"Lorvico", ""},    {"Nimbrel", ""},     {"Fennicor", ""},     {"Halvetra", ""},
    };
    // The loop indexes both lists with the same number, so a difference in length has to end the
    // test here.
    ASSERT_EQ(expected.size(), kToolEntries.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Emptied on each pass, so that the comparison below also catches a second start by the
        // same entry.
        started.clear();
        ASSERT_TRUE(main.Actions().Trigger(kToolEntries[i].name)) << kToolEntries[i].name;
        std::vector<std::string> words;
        // An entry without a word must start with no arguments at all, which is not the same as
        // one empty argument.
        if (!expected[i].second.empty())
            words.push_back(expected[i].second);
        const std::string program = m_places.programFolder + "/" + expected[i].first;
        // The console program runs in a terminal.
        const Started start =
            expected[i].first == "Tarnix" ? Started{terminals + "/xterm", {"-e", program}} : Started{program, words};
        EXPECT_EQ(started, std::vector<Started>{start}) << kToolEntries[i].name;
    }
    EXPECT_TRUE(fakes.messages.shown.empty());
    // No settings were given, so this is the default: the launcher stays open after a start.
    EXPECT_FALSE(view.closed);
    // The settings are written before each start, for the tool to read.
    EXPECT_EQ(Setting("UI19"), "2");
}

// The program file exists, so the message can't be the one about a program that wasn't found. The
// search path names a folder that was never created, followed by an empty element, and neither may
// yield a terminal.
TEST_F(LauncherTest, TheConsoleProgramWithoutATerminalIsNamedAndNothingStarts)
{
    MakeProgram("Tarnix");
    const SearchPath search(m_dir.File("empty") + ":");
    Open();
    ASSERT_TRUE(m_main->Actions().Trigger("Tarnix1"));
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(fakes.messages.shown, std::vector<std::string>{"No terminal program was found to run Tarnix in."});
}

// The kind of terminal counts before the order of the folders: with "a:b" the x-terminal-emulator
// in b beats the gnome-terminal in a. The last word of the command is what the terminal wants
// before the program, "-e" or "--". A search path of empty elements and an absent folder gives an
// empty command.
TEST(LauncherTerminal, TheSystemsChoiceComesFirstAndEachTerminalGetsItsOwnWord)
{
    TempDir dir;
    MakeExecutable(dir.File("a"), "xterm");
    MakeExecutable(dir.File("a"), "gnome-terminal");
    MakeExecutable(dir.File("b"), "x-terminal-emulator");
    MakeExecutable(dir.File("b"), "xdg-terminal-exec");
    std::ofstream(dir.File("a/konsole")) << "not executable";
    const struct {
        std::string path;
        std::vector<std::string> command;
    } cases[] = {
        {dir.File("a") + ":" + dir.File("b"), {dir.File("b/x-terminal-emulator"), "-e"}},
        {dir.File("a"), {dir.File("a/gnome-terminal"), "--"}},
        {":" + dir.File("nothing") + "::", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalCommand(c.path), c.command) << c.path;
    // With the first choice gone, xdg-terminal-exec is next in this folder. Its command has no
    // extra word, because the program follows it directly.
    std::filesystem::remove(dir.File("b/x-terminal-emulator"));
    EXPECT_EQ(TerminalCommand(dir.File("b")), std::vector<std::string>{dir.File("b/xdg-terminal-exec")});
}

// No program file is made here, so entry 0, Brasko, is looked for in vain. The user gets one
// message and the start callback isn't reached.
TEST_F(LauncherTest, AMissingProgramIsNamedAndNothingStarts)
{
    Open();
    m_main->StartEntry(0);
    EXPECT_TRUE(started.empty());
    ASSERT_EQ(fakes.messages.shown.size(), 1u);
    EXPECT_EQ(fakes.messages.shown[0], "The application file could not be found:  Brasko.\r"
                                       "The program must be reinstalled in order to access the file.");
}

TEST_F(LauncherTest, AutoCloseClosesAfterTheStart)
{
    MakeProgram("Orlinda");
    Open("[Korvane]\nAutoClose=1\n");
    // Index 13 is Orlinda, counted from 0 in the order of the tool table.
    m_main->StartEntry(13);
    EXPECT_EQ(started.size(), 1u);
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(Setting("AutoClose"), "1");
}

// Category 7 isn't one the view can show, so the view is told -1. The number itself must survive:
// Closing() writes 7 back instead of replacing it with the -1 on display.
TEST_F(LauncherTest, SettingsChooseTheViewAndKeepAnUnknownCategory)
{
    Open("[Korvane]\nUI19=1\nCategory=7\nWidth=640\nHeight=500\n");
    EXPECT_EQ(view.views, std::vector<LauncherView>{LauncherView::Categories});
    EXPECT_EQ(view.category, -1);
    EXPECT_EQ(view.width, 640);
    m_main->Closing();
    EXPECT_EQ(Setting("Category"), "7");
    EXPECT_EQ(Setting("UI19"), "1");
}

// View number 5 doesn't exist, so ShowView is never called and the size stays the one passed to
// Attach().
TEST_F(LauncherTest, AnUnknownViewKeepsTheDesignedLayout)
{
    Open("[Korvane]\nUI19=5\n");
    EXPECT_TRUE(view.views.empty());
    EXPECT_EQ(view.width, 700);
    EXPECT_EQ(view.height, 520);
}

// The categories run from 0 to 3 and the arrows stop at both ends without wrapping: 2 goes to 3
// and stays, then four steps up give 2, 1, 0, 0. In the icons view an arrow leaves the category
// alone.
TEST_F(LauncherTest, ArrowsMoveBetweenCategoriesOnlyInTheCategoriesView)
{
    Open("[Korvane]\nUI19=1\nCategory=2\n");
    m_main->ArrowDown();
    EXPECT_EQ(view.category, 3);
    m_main->ArrowDown();
    EXPECT_EQ(view.category, 3);
    m_main->ArrowUp();
    m_main->ArrowUp();
    m_main->ArrowUp();
    m_main->ArrowUp();
    EXPECT_EQ(view.category, 0);
    m_main->SelectView(LauncherView::Icons);
    m_main->ArrowDown();
    EXPECT_EQ(view.category, 0);
}

TEST_F(LauncherTest, ThemesComeFromTheThemesFolderAndAreStoredWithoutBlanks)
{
    std::ofstream(m_places.ThemesFolder() + "/My Theme.qss") << "QWidget {}";
    std::ofstream(m_places.ThemesFolder() + "/Dark.qss") << "QWidget {}";
    Open("[Korvane]\nTheme=dark\nIcons=1\n");
    // Two files and the built-in entry "Windows", which holds index 0. "Dark" comes before "My
    // Theme" although it was written second, and the stored name "dark" finds it regardless of
    // case.
    ASSERT_EQ(view.themes.size(), 3u);
    EXPECT_EQ(view.themes[0].caption, "Windows");
    EXPECT_EQ(view.themes[1].caption, "Dark");
    EXPECT_EQ(view.checkedTheme, 1);
    EXPECT_EQ(view.iconSet, IconSet::Classic);

    m_main->ApplyTheme(2);
    m_main->SaveSettings();
    EXPECT_EQ(Setting("Theme"), "MyTheme");
    EXPECT_EQ(Setting("Icons"), "1");

    // A file deleted since the start moves the check mark only.
    std::filesystem::remove(m_places.ThemesFolder() + "/Dark.qss");
    // Earlier calls may have applied style sheets already, so the check compares against the count
    // at this point and not against zero.
    const auto applied = view.styleSheets.size();
    m_main->ApplyTheme(1);
    EXPECT_EQ(view.checkedTheme, 1);
    EXPECT_EQ(view.styleSheets.size(), applied);
    m_main->SaveSettings();
    EXPECT_EQ(Setting("Theme"), "MyTheme");
}

// Every setting here is set away from its default, and a second section belongs to another
// program. Restoring removes the file with both sections and also resets the running launcher:
// switches, update box and view.
TEST_F(LauncherTest, RestoreDefaultsDeletesTheWholeFile)
{
    Open("[Korvane]\nAutoClose=1\nUI19=0\nAutoUpdate=0\n[Brasko]\nKey=1\n");
    m_main->RestoreDefaults();
    EXPECT_FALSE(std::filesystem::exists(m_places.SettingsFile()));
    EXPECT_FALSE(m_main->Switches().closeWindow);
    EXPECT_TRUE(view.checkForUpdates);
    EXPECT_EQ(view.views.back(), LauncherView::Icons);
    m_main->Closing();
    EXPECT_EQ(Setting("AutoClose"), "0");
}

TEST_F(LauncherTest, MissingLogAndHelpAreSaid)
{
    Open();
    m_main->OpenLog();
    m_main->OpenHelp();
    ASSERT_EQ(fakes.messages.shown.size(), 2u);
    EXPECT_EQ(fakes.messages.shown[0], "Log file could not be found.");
    EXPECT_TRUE(fakes.system.opened.empty());
    // The log is looked for at each call, so the same presenter finds it as soon as it exists.
    std::ofstream(m_places.LogFile()) << "log";
    m_main->OpenLog();
    EXPECT_EQ(fakes.system.opened, std::vector<std::string>{m_places.LogFile()});
}

// SetState and State share one field. A test plays the user by changing that field between
// Attach() and the click, and the dialog reads the change back when OK is pressed.
class SettingsView : public ISettingsDialogView {
public:
    void SetTexts(const SettingsDialogTexts& all) override { texts = all; }
    void SetState(const SettingsDialogState& shown) override { state = shown; }
    SettingsDialogState State() const override { return state; }
    void Close() override { closed = true; }
    SettingsDialogTexts texts;
    SettingsDialogState state;
    bool closed = false;
};

// Three dialogs in turn work on the same switches and the same shell extension, so each begins
// with what the one before it left. The first cancels and must change nothing, the second confirms
// both boxes, and the third unticks the menu entry again. The extension's folders lie in the
// temporary folder, so the user's own menus aren't touched.
TEST(LauncherSettingsDialog, OkCopiesTheSwitchesAndRegistersOnlyOnAChange)
{
    TempDir dir;
    FormFakes::Services fakes;
    ShellExtension shell(dir.File("data"), dir.File("programs/Brasko"));
    LauncherSwitches switches;

    {
        Tfrm_Settings form(fakes.services, switches, shell);
        SettingsView view;
        form.Attach(view);
        EXPECT_EQ(view.texts.shell, "Add Korvane to context menu");
        EXPECT_FALSE(view.state.shell);
        view.state.switches.closeWindow = true;
        view.state.shell = true;
        form.CancelClicked();
        EXPECT_FALSE(switches.closeWindow);
        EXPECT_FALSE(shell.Registered());
    }
    {
        Tfrm_Settings form(fakes.services, switches, shell);
        SettingsView view;
        form.Attach(view);
        view.state.switches.closeWindow = true;
        view.state.shell = true;
        form.OkClicked();
        EXPECT_TRUE(switches.closeWindow);
        EXPECT_TRUE(shell.Registered());
        EXPECT_TRUE(view.closed);
    }
    {
        Tfrm_Settings form(fakes.services, switches, shell);
        SettingsView view;
        form.Attach(view);
        // The box is filled from the extension's actual state, which the second dialog changed.
        EXPECT_TRUE(view.state.shell);
        view.state.shell = false;
        form.OkClicked();
        EXPECT_FALSE(shell.Registered());
    }
}

} // namespace

} // namespace LauncherMainTests
