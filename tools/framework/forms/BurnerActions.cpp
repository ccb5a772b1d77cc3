/*
 * Builds the action rows for a burner's main window, each joining a menu entry, shortcut, icon,
 * toolbar button and handler. The burn row is the main command row with fixed texts, while the
 * disc information row is not built here but changed inside the table that already holds it.
 */
#include "tools/framework/forms/BurnerActions.h"

namespace Quorvex::BurnerActions {

using namespace SharedActions;

ToolAction MainCommandRow(std::string name, TextKey text, std::string icon, std::function<void()> handler,
                          std::string button, TextKey hint)
{
    // The row is filled by position, so these values must keep the order of ToolAction's fields.
    return {std::move(name),    kFileMenu,         text, "Ctrl+B", std::move(icon), ActionPlace::ToolbarWithText,
            std::move(handler), std::move(button), hint};
}

ToolAction BurnRow(std::string name, std::function<void()> handler)
{
    return MainCommandRow(std::move(name), {"v2.3.0", "Burn", "Burn"}, "media-optical-burn", std::move(handler),
                          "btn_Burn", {"Menus", "Burn", "Burn (Ctrl+B)"});
}

ToolAction OptionsRow(std::function<void()> handler, std::string button)
{
    return {"Options1",
            kFileMenu,
            {"v2.3.3", "Options", "Options"},
            "F10",
            "preferences-system",
            ActionPlace::Toolbar,
            std::move(handler),
            std::move(button),
            {"v2.3.3", "Options", "Options", " (F10)"}};
}

ToolAction EraseRow(std::function<void()> handler, const char* menuText)
{
    // menuText changes the menu entry's default text only; the hint keeps "Erase disc" under the
    // same translation key.
    return {kErase,
            kRecorderMenu,
            {"v3.0", "Erase", menuText},
            "Ctrl+Del",
            "edit-clear",
            ActionPlace::Toolbar,
            std::move(handler),
            "btn_Erase",
            {"v3.0", "Erase", "Erase disc", " (Ctrl+Del)"}};
}

ToolAction* DiscInfoOnToolbar(ActionTable& table, const char* hint)
{
    // The row must be in the table before this call; otherwise nothing changes and the caller gets
    // null.
    ToolAction* info = table.Row(kDiscInfo);
    if (info) {
        info->place = ActionPlace::Toolbar;
        info->button = "btn_Info";
        info->hint = {"v2.3.0", "Lorvico", hint, " (F5)"};
    }
    return info;
}

} // namespace Quorvex::BurnerActions
