/*
 * Fills an action table with the compilation editor's commands, once for the menu bar and once for
 * a pop-up menu. Each entry ties an action name to its menu, caption, key, icon and a lambda that
 * forwards to one of the editor's click handlers, so a command does the same from either menu. The
 * lambdas hold the editor by reference, so it must live as long as the table can run them.
 */
#include "tools/framework/compilation/EditorActions.h"

#include "tools/framework/compilation/CompilationEditor.h"
#include "tools/framework/compilation/DataToolTexts.h"

namespace Quorvex {

namespace {

// Captions are looked up under the action's own name, so AddFiles1 and AddFiles2 are separate
// lookups though both run AddClicked.
TextKey Text(const char* target)
{
    return DataToolText(target);
}

} // namespace

void AddEditMenu(ActionTable& table, CompilationEditor& editor)
{
    table.AddMenu({"Edit1", Text("Edit1")});
    table.Add({"AddFiles2", "Edit1", Text("AddFiles2"), "Ctrl+D", "list-add", ActionPlace::MenuOnly,
               [&editor] { editor.AddClicked(); }});
    table.Add({"Paste1", "Edit1", Text("Paste1"), "Ctrl+V", "edit-paste", ActionPlace::MenuOnly,
               [&editor] { editor.PasteClicked(); }});
    table.Add({"SelectAll1", "Edit1", Text("SelectAll1"), "Ctrl+A", "edit-select-all", ActionPlace::MenuOnly,
               [&editor] { editor.SelectAllClicked(); }});
    table.Add({"NewFolder1", "Edit1", Text("NewFolder1"), "Ins", "folder-new", ActionPlace::MenuOnly,
               [&editor] { editor.NewFolderClicked(); }});
    table.Add({"Rename1", "Edit1", Text("Rename1"), "F2", "edit-rename", ActionPlace::MenuOnly,
               [&editor] { editor.RenameClicked(); }});
    table.Add({"Properties1", "Edit1", Text("Properties1"), "F4", "document-properties", ActionPlace::MenuOnly,
               [&editor] { editor.PropertiesClicked(); }});
    table.Add({"Remove1", "Edit1", Text("Remove1"), "Del", "edit-delete", ActionPlace::MenuOnly,
               [&editor] { editor.RemoveClicked(); }});
}

// The caller chooses the menu's name, and the actions refer to it by that name. The action names
// differ from those of the Edit menu only in their digit, so both sets can stand in one table; a
// second call on the same table would repeat the names, even with another popupMenu.
void AddEditorPopupMenu(ActionTable& table, CompilationEditor& editor, const char* popupMenu)
{
    table.AddMenu({popupMenu, {}, true});
    table.Add({"AddFiles1", popupMenu, Text("AddFiles1"), "", "list-add", ActionPlace::MenuOnly,
               [&editor] { editor.AddClicked(); }});
    table.Add({"Paste2", popupMenu, Text("Paste2"), "", "edit-paste", ActionPlace::MenuOnly,
               [&editor] { editor.PasteClicked(); }});
    table.Add({"SelectAll2", popupMenu, Text("SelectAll2"), "", "edit-select-all", ActionPlace::MenuOnly,
               [&editor] { editor.SelectAllClicked(); }});
    table.Add({"NewFolder2", popupMenu, Text("NewFolder2"), "", "folder-new", ActionPlace::MenuOnly,
               [&editor] { editor.NewFolderClicked(); }});
    table.Add({"Rename2", popupMenu, Text("Rename2"), "", "edit-rename", ActionPlace::MenuOnly,
               [&editor] { editor.RenameClicked(); }});
    table.Add({"Remove2", popupMenu, Text("Remove2"), "", "edit-delete", ActionPlace::MenuOnly,
               [&editor] { editor.RemoveClicked(); }});
    table.Add({"Properties2", popupMenu, Text("Properties2"), "", "document-properties", ActionPlace::MenuOnly,
               [&editor] { editor.PropertiesClicked(); }});
}

} // namespace Quorvex
