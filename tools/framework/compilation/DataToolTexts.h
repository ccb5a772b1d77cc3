// The texts of the data tools' main windows: which control or text field
// gets which translated text, as one table.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/ToolActions.h"

namespace Quorvex {

// One text: where it goes (a control's caption or hint, a menu item, a
// list column or a text field), where the language file keeps it, its
// English default and an untranslated suffix (shortcut hints).
struct WindowText {
    const char* target;
    const char* section;
    const char* key;
    const char* defaultText;
    const char* suffix = "";
};

// Every entry, in the order they are applied.
const std::vector<WindowText>& DataToolWindowTexts();

// The language-file entry of one target; empty when the table has none.
TextKey DataToolText(std::string_view target);

// The translated texts by target ("btn_Remove.Hint", "lw_Files.Column0",
// "str_MB", ...), each with its suffix; str_Max is the fixed "max.".
std::map<std::string, std::string> ApplyTranslation(const FormServices& services);

} // namespace Quorvex
