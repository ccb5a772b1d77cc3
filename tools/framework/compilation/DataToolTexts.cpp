/*
 * Ties the window's controls, menu items and text fields to their language-file entries through
 * one static table. ApplyTranslation walks the whole table and returns finished strings by target,
 * while DataToolText looks up a single row and returns it untranslated. Both depend on the target
 * strings being spelled exactly as the callers use them.
 */
#include "tools/framework/compilation/DataToolTexts.h"

namespace Quorvex {

// The table is built on the first call and lives until the program ends, so the returned reference
// can be kept. Rows hold plain pointers, here to string literals; a row built from a temporary
// string would dangle.
const std::vector<WindowText>& DataToolWindowTexts()
{
    // Targets must be unique, since a repeated one would give its first row to DataToolText but
    // its last to ApplyTranslation. Section and key may repeat: Remove1, Remove2 and
    // btn_Remove.Hint share one translation and differ only in target and suffix. A row without a
    // fifth value gets the empty suffix from the struct's default.
    static const std::vector<WindowText> texts = {
        // Labels and buttons
        {"lbl_Verify", "v6.0", "Nimbrel", "Verify disc"},
        {"lbl_Shutdown", "v8.9", "Shutdown", "Shutdown when done"},
        {"btn_Burn", "v2.3.0", "Burn", "Burn"},
        {"btn_Burn.Hint", "Menus", "Burn", "Burn (Ctrl+B)"},
        {"btn_Cancel", "Buttons", "Cancel", "Cancel"},
        {"lbl_Note", "v3.0", "ClickFiles", "Click here to add files"},
        {"lbl_DiscProgress", "Captions", "DiscProgress", "Disc progress:"},
        {"lbl_TimeElapsed", "Strings", "Elapsed", "Time elapsed:"},
        {"lbl_TimeRemaining", "v3.0", "Remaining", "Time remaining:"},
        {"lbl_Buffer", "v3.0", "Buffer", "Buffer", ":"},
        {"btn_Advance", "v2.2", "Advance", "Advance"},
        // Toolbar hints
        {"btn_options.Hint", "v2.3.3", "Options", "Options", " (F10)"},
        {"btn_Paste.Hint", "Menus", "Paste", "Paste", " (Ctrl+V)"},
        {"btn_Erase.Hint", "v3.0", "Erase", "Erase disc", " (Ctrl+Del)"},
        {"btn_Info.Hint", "v2.3.0", "Lorvico", "Disc information", " (F5)"},
        {"btn_NewFolder.Hint", "v3.0", "MakeFolder", "Make folder", " (Ins)"},
        {"btn_Remove.Hint", "Buttons", "Remove", "Remove", " (Del)"},
        {"btn_Properties.Hint", "v2.1.2", "Properties2", "Properties", " (F4)"},
        {"btn_Add.Hint", "v3.0", "AddFiles", "Add files", " (Ctrl+D)"},
        // Main menu (the shared commands' texts are the skeleton's)
        {"Compilation1", "Menus", "Compilation", "Compilation"},
        {"New1", "Menus", "NewCompilation", "New compilation"},
        {"Open1", "v2.2", "Load", "Load file list..."},
        {"Save1", "v2.2", "Save", "Save file list..."},
        {"Burn1", "v2.3.0", "Burn", "Burn"},
        {"Options1", "v2.3.3", "Options", "Options"},
        {"Edit1", "v3.0", "Edit", "Edit"},
        {"AddFiles2", "v3.0", "AddFiles", "Add files"},
        {"Paste1", "Menus", "Paste", "Paste"},
        {"SelectAll1", "Menus", "SelectAll", "Select all"},
        {"NewFolder1", "Captions", "NewFolder", "New folder"},
        {"Rename1", "Captions", "Rename", "Rename"},
        {"Remove1", "Buttons", "Remove", "Remove"},
        {"Properties1", "v2.1.2", "Properties2", "Properties"},
        {"Ustavel1", "v3.0", "Erase", "Erase disc"},
        // Pop-up menu of the file list
        {"AddFiles1", "v3.0", "AddFiles", "Add files", "..."},
        {"Paste2", "Menus", "Paste", "Paste"},
        {"SelectAll2", "Menus", "SelectAll", "Select all"},
        {"NewFolder2", "Captions", "NewFolder", "New folder"},
        {"Rename2", "Captions", "Rename", "Rename"},
        {"Remove2", "Buttons", "Remove", "Remove"},
        {"Properties2", "v2.1.2", "Properties2", "Properties"},
        // Columns of the file list
        {"lw_Files.Column0", "Captions2", "DataColumn1", "Name"},
        {"lw_Files.Column1", "Captions2", "DataColumn2", "Size"},
        {"lw_Files.Column2", "Captions2", "DataColumn3", "Type"},
        {"lw_Files.Column3", "Captions2", "DataColumn4", "Modified"},
        // Text fields of later messages
        {"str_Disc", "Menus", "Disc", "Disc"},
        {"str_Checked", "Strings2", "Checked", "files checked"},
        {"str_Verify", "Strings2", "VerifyFile", "Verifying file:"},
        {"str_Files", "Strings", "Files", "Files:"},
        {"str_Folders", "Strings", "Folders", "Folders:"},
        {"str_Files1", "v8.0", "files", "files"},
        {"str_Bytes", "Strings2", "Bytes", "bytes"},
        {"str_KB", "Strings2", "KB", "KB"},
        {"str_MB", "Strings2", "MB", "MB"},
        {"str_GB", "Strings2", "GB", "GB"},
        {"str_Closing", "Messages", "ClosingTrack", "Closing track"},
        {"str_Written", "Strings", "Written", "MB written"},
        {"str_BurnStart", "Strings", "BurnStart", "Burn process started"},
        {"str_TestStart", "Strings", "TestStart", "Simulate process started"},
        {"str_OF", "Strings", "Of", "of"},
        {"str_Selected", "Strings", "Selected", "Selected:"},
        {"str_KBS", "Strings", "KBS", "KB/s"},
        {"str_Processing", "Strings", "Processing", "Processing"},
        {"str_TotalTime", "Strings", "TotalTime", "Total time:"},
        {"str_Cancelling", "Strings", "Cancelling", "Cancelling"},
    };
    return texts;
}

// A linear search that compares characters, not pointers, and is case-sensitive:
// "btn_options.Hint" is found, "btn_Options.Hint" is not. Only the target column is searched, so
// "Properties2" finds the pop-up menu's row although other rows use that word as their key.
TextKey DataToolText(std::string_view target)
{
    for (const WindowText& text : DataToolWindowTexts())
        if (target == text.target)
            return {text.section, text.key, text.defaultText, text.suffix};
    // An unknown target raises no error; the caller receives a value-initialised key and has to
    // allow for it.
    return {};
}

// The result is a fresh map built from the service's present translations, so a change of language
// needs another call.
std::map<std::string, std::string> ApplyTranslation(const FormServices& services)
{
    std::map<std::string, std::string> applied;
    // The suffix is added after translating, which keeps shortcuts out of the language file: the
    // default "Options" with " (F10)" gives "Options (F10)". It must not be null, as it is
    // appended as a C string.
    for (const WindowText& text : DataToolWindowTexts())
        applied[text.target] = services.Translate(text.section, text.key, text.defaultText) + text.suffix;
    // This text has no row in the table, so DataToolText cannot find it; it exists only in this
    // map.
    applied["str_Max"] = "max.";
    return applied;
}

} // namespace Quorvex
