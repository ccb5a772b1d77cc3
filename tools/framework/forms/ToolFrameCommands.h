// The commands every main window has alike that need no engine: the theme
// file, help, the return to the launcher. The skeleton's presenter and the
// windows that drive recorders themselves both use them.
#pragma once

#include <functional>
#include <string>

#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/ToolSettings.h"

namespace Quorvex {

// Starts another program of the suite; false when it could not be started.
using ProgramStarter = std::function<bool(const std::string& path)>;

// The style sheet of a theme name; empty when the name is empty, would
// reach outside the themes folder or names no file.
std::string ThemeFileOf(const ToolPlaces& places, const std::string& name);

// Opens the help file; a warning when it is missing or cannot be opened.
void OpenToolHelp(FormServices& services, const ToolPlaces& places);

// Starts the launcher; a warning when it cannot be started. The caller
// closes its window either way.
void StartLauncher(FormServices& services, const ToolPlaces& places, const ProgramStarter& start);

} // namespace Quorvex
