// A main window's commands as one table: each row names the command's
// object, the menu it sits in, its text in the language file, its shortcut,
// its icon and its handler. The Qt window builds its menus, toolbar,
// pop-up menu and shortcuts from the rows; the translation and the tests
// reach every command by the same name.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/framework/forms/FormServices.h"

namespace Quorvex {

// A text of the language file: section, key, English default and an
// untranslated suffix (a shortcut hint, "...").
struct TextKey {
    const char* section = "";
    const char* key = "";
    const char* defaultText = "";
    const char* suffix = "";

    std::string Translated(const FormServices& services) const;
};

// The "Icons" key: how the rows' icons are drawn. Standard: the desktop
// theme's icon of the row's name, else Qt's standard icon of that meaning;
// classic: Qt's standard icons alone; alternative: the theme's symbolic
// (single-colour) icons, with the same fallbacks. Any other value is the
// standard set.
enum class IconSet : unsigned char { Standard = 0, Classic = 1, Alternative = 2 };

IconSet IconSetOf(int iconsKey);

// Where a command shows besides its menu.
enum class ActionPlace : unsigned char {
    MenuOnly,
    Toolbar,         // a toolbar button with its icon and a hint
    ToolbarWithText, // the same with its text beside the icon
};

struct ToolMenu {
    std::string name; // object name, e.g. "Compilation1"
    TextKey text;
    // A pop-up menu of a control, not a menu of the menu bar.
    bool popup = false;
    // Object name of the menu it opens from; empty: the menu bar.
    std::string parent = {};
};

struct ToolAction {
    std::string name; // object name, e.g. "Burn1"
    std::string menu; // object name of its menu
    TextKey text;
    // Portable key text ("Ctrl+B", "Alt+Backspace", "Ins", "F5"); empty: none.
    std::string shortcut;
    // Freedesktop icon name; the window falls back to a standard icon.
    std::string icon;
    ActionPlace place = ActionPlace::MenuOnly;
    // Empty: the key does nothing.
    std::function<void()> handler;
    // The toolbar button's object name and its hint (tool tip).
    std::string button = {};
    TextKey hint = {};
};

class ActionTable {
public:
    void AddMenu(ToolMenu menu) { m_menus.push_back(std::move(menu)); }
    void Add(ToolAction action) { m_actions.push_back(std::move(action)); }
    // Gives a row of the table its handler; false when there is no such row.
    bool Bind(const std::string& name, std::function<void()> handler);

    const std::vector<ToolMenu>& Menus() const { return m_menus; }
    const std::vector<ToolAction>& Actions() const { return m_actions; }
    const ToolAction* Find(const std::string& name) const;
    ToolAction* Row(const std::string& name);
    // Runs a command's handler; false when it has none.
    bool Trigger(const std::string& name) const;

    // Every menu's, command's and toolbar button's translated text by object
    // name; a button's hint under its name and ".Hint".
    std::map<std::string, std::string> Texts(const FormServices& services) const;

private:
    std::vector<ToolMenu> m_menus;
    std::vector<ToolAction> m_actions;
};

// Menu and command names every tool main window shares.
namespace SharedActions {
inline constexpr const char* kFileMenu = "Compilation1";
inline constexpr const char* kRecorderMenu = "Recorder1";
inline constexpr const char* kHelpMenu = "Help1";
inline constexpr const char* kReturn = "ReturntoWelcomeScreen1";
inline constexpr const char* kExit = "Exit1";
inline constexpr const char* kDiscInfo = "Lorvico1";
inline constexpr const char* kEject = "EjectDisc1";
inline constexpr const char* kRefresh = "Refresh1";
inline constexpr const char* kErase = "Ustavel1";
inline constexpr const char* kHelp = "Help2";
inline constexpr const char* kAbout = "About1";
} // namespace SharedActions

} // namespace Quorvex
