// The action-table rows the burning and copying tools' windows share: Burn,
// Options and Erase on the toolbar, and Disc Information moved there.
#pragma once

#include <functional>
#include <string>

#include "tools/framework/forms/ToolActions.h"

namespace Quorvex::BurnerActions {

// A tool's main command (burn, copy, extract): in the File menu on Ctrl+B
// and on the toolbar with its text.
ToolAction MainCommandRow(std::string name, TextKey text, std::string icon, std::function<void()> handler,
                          std::string button, TextKey hint);
// "Burn" as the main command.
ToolAction BurnRow(std::string name, std::function<void()> handler);
// "Options" (F10) in the File menu and on the toolbar.
ToolAction OptionsRow(std::function<void()> handler, std::string button = "btn_Options");
// "Erase disc" (Ctrl+Del) in the Recorder menu and on the toolbar; the
// menu's text as the tool writes it.
ToolAction EraseRow(std::function<void()> handler, const char* menuText = "Erase disc");
// The shared Disc Information row on the toolbar as well; the row, null
// when the table has none yet.
ToolAction* DiscInfoOnToolbar(ActionTable& table, const char* hint = "Disc information");

} // namespace Quorvex::BurnerActions
