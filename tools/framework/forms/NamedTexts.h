// A window's or dialog's own texts as a table: each row names the object
// it goes to and where the language file keeps it.
#pragma once

#include <initializer_list>
#include <map>
#include <span>
#include <string>

#include "tools/framework/forms/ToolActions.h"

namespace Quorvex {

struct NamedText {
    const char* target;
    TextKey text;
};

// The buttons at the foot of every options dialog.
inline constexpr NamedText kOptionsButtonTexts[] = {
    {"btn_OK", {"Buttons", "OK", "OK"}},
    {"btn_Cancel", {"Buttons", "Cancel", "Cancel"}},
    {"btn_Default", {"v2.3.3", "Default", "Default"}},
};

// The translated texts of one or more tables by target, each with its
// suffix.
std::map<std::string, std::string> TranslatedTexts(const FormServices& services,
                                                   std::initializer_list<std::span<const NamedText>> tables);

} // namespace Quorvex
