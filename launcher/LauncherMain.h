// The launcher's main window: twenty tool entries in four categories, shown
// in one of three views; starts a tool program with its word, keeps the
// launcher's keys of the shared settings file, and holds the commands for
// the settings dialog, the log, help, themes, icon sets and the update
// check.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/LauncherEntries.h"
#include "launcher/ShellExtension.h"
#include "launcher/UpdateCheck.h"
#include "tools/framework/forms/FormRunner.h"
#include "tools/framework/forms/ToolActions.h"
#include "tools/framework/forms/ToolSettings.h"

namespace Launcher {

enum class LauncherView : int { Buttons = 0, Categories = 1, Icons = 2 };

// The icon sets by their "Icons" value.
enum class IconSet : int { Default = 0, Classic = 1, Alternative = 2 };

// Where an entry's caption or hint is shown: the BDMV and multi-drive
// entries word theirs differently per view.
enum class EntryPlace { Menu, Categories, Icons, Buttons };

// Object names of an entry's button in the Icons, Buttons and Categories
// views; the texts reach them by these names.
std::string IconsButton(const ToolEntry& entry);
std::string PlainButton(const ToolEntry& entry);
std::string CategoryButton(const ToolEntry& entry);

std::string EntryCaption(const ToolEntry& entry, EntryPlace place, const Quorvex::FormServices& services);
std::string EntryDescription(const ToolEntry& entry, EntryPlace place, const Quorvex::FormServices& services);

// A theme: "Windows" (the desktop's own look) or a style sheet file.
struct ThemeEntry {
    std::string caption;
    std::string file; // empty for "Windows"
};

class ILauncherView {
public:
    virtual ~ILauncherView() = default;
    // Shows one of the three panels (the status strip only with Icons) and
    // checks its menu entry.
    virtual void ShowView(LauncherView view) = 0;
    // Shows the page of a category and presses its button; -1: none.
    virtual void ShowCategory(int index) = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetSize(int width, int height) = 0;
    virtual void SetCheckForUpdates(bool checked) = 0;
    virtual bool CheckForUpdates() const = 0;
    virtual void RevealCheckForUpdates() = 0;
    virtual void SetIconSet(IconSet set) = 0;
    // The theme menu's entries, built once; then which is checked.
    virtual void SetThemes(const std::vector<ThemeEntry>& themes) = 0;
    virtual void CheckTheme(int index) = 0;
    // Loads a style sheet file (empty: the desktop's look); false when it
    // cannot be read.
    virtual bool ApplyStyleSheet(const std::string& file) = 0;
    virtual void SetTexts(const std::map<std::string, std::string>& texts) = 0;
    virtual void ShowUpdateDialog(const std::string& newVersion) = 0;
    virtual void ShowSettingsDialog() = 0;
    virtual void Close() = 0;
};

// Starts a program with its arguments, without a shell and without waiting.
using ProgramStarter = std::function<bool(const std::string& path, const std::vector<std::string>& arguments)>;

// The desktop's terminal program found in a search path ("PATH"), with the
// words that come before the program it is to run: {"/usr/bin/xterm", "-e"};
// empty when there is none.
std::vector<std::string> TerminalCommand(const std::string& searchPath);

struct LauncherSwitches {
    bool askSave = false;     // Confirm
    bool closeWindow = false; // AutoClose
    bool preventSleep = true; // Sleep
    bool optimalSpeed = false;
    bool saveLog = true;
};

class Tfrm_Main {
public:
    Tfrm_Main(Quorvex::FormServices& services, Quorvex::IFormRunner& forms, Quorvex::ToolPlaces places,
              ProgramStarter starter, std::shared_ptr<IHttpFetch> fetch = nullptr,
              std::string updateAddress = Quorvex::kProductUpdateFile);

    // Creation: the theme menu, the designed size, the texts, the settings.
    void Attach(ILauncherView& view, int designedWidth, int designedHeight);
    void FirstShown();
    // Closing writes the settings.
    void Closing();

    const Quorvex::ActionTable& Actions() const { return m_actions; }
    // Entry i's command, as its button and menu entry run it.
    void StartEntry(int index);

    void SelectView(LauncherView view);
    void SelectCategory(int index);
    // Up and Down in the Categories view.
    void ArrowUp();
    void ArrowDown();
    void ApplyTheme(int index);
    void SelectIconSet(IconSet set);
    void RestoreDefaults();
    void OpenLog();
    void OpenHelp();

    LauncherSwitches& Switches() { return m_switches; }
    void SaveSettings();

private:
    void BuildActions();
    void FindThemes();
    void LoadSettings();
    void StartTool(const ToolEntry& entry);

    Quorvex::FormServices& m_services;
    Quorvex::IFormRunner& m_forms;
    Quorvex::ToolPlaces m_places;
    ProgramStarter m_start;
    ILauncherView* m_view = nullptr;
    Quorvex::ActionTable m_actions;
    LauncherSwitches m_switches;
    std::vector<ThemeEntry> m_themes;
    std::string m_themeName; // "Theme": empty for the desktop's look
    IconSet m_iconSet = IconSet::Default;
    std::optional<LauncherView> m_shownView; // none: the designed layout
    int m_category = -1;
    // A "Category" value that hid every page is kept as read.
    std::optional<int> m_hiddenCategory;
    int m_designedWidth = 0, m_designedHeight = 0;
    UpdateCheck m_update;
};

struct SettingsDialogTexts {
    std::string caption, askSave, closeWindow, preventSleep, optimalSpeed, saveLog, shell, ok, cancel;
};

// The dialog's six check boxes.
struct SettingsDialogState {
    LauncherSwitches switches;
    bool shell = false;
};

class ISettingsDialogView {
public:
    virtual ~ISettingsDialogView() = default;
    virtual void SetTexts(const SettingsDialogTexts& texts) = 0;
    virtual void SetState(const SettingsDialogState& state) = 0;
    virtual SettingsDialogState State() const = 0;
    virtual void Close() = 0;
};

class Tfrm_Settings {
public:
    Tfrm_Settings(Quorvex::FormServices& services, LauncherSwitches& switches, ShellExtension& shell);

    void Attach(ISettingsDialogView& view);
    void OkClicked();
    void CancelClicked();

private:
    Quorvex::FormServices& m_services;
    LauncherSwitches& m_switches;
    ShellExtension& m_shell;
    ISettingsDialogView* m_view = nullptr;
    bool m_shellWasRegistered = false;
};

} // namespace Launcher
