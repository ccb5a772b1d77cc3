// The compilation editor's commands in a data tool's action table: the
// Edit menu (with the keys) and the file list's pop-up menu.
#pragma once

#include "tools/framework/forms/ToolActions.h"

namespace Quorvex {

class CompilationEditor;

void AddEditMenu(ActionTable& table, CompilationEditor& editor);
// The pop-up menu repeats the Edit commands; the keys stay with the menu bar.
void AddEditorPopupMenu(ActionTable& table, CompilationEditor& editor, const char* popupMenu);

} // namespace Quorvex
