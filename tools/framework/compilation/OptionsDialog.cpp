/*
 * Keeps a data tool's options in step between the settings file, DataToolOptions and the options
 * window. OptionTable is the common ground: a row ties a control to a settings key and a field,
 * and reading, showing, resetting, accepting and saving loop over the same rows and switch on
 * their kind. Attach has to run first, as it stores the view the handlers use; Shown then fills in
 * the values, and OkClicked takes them back and saves them. The dates and the number of copies
 * have no rows and are handled beside the table.
 */
#include "tools/framework/compilation/OptionsDialog.h"

#include <sys/stat.h>

#include <charconv>
#include <cmath>

#include "tools/framework/compilation/DateText.h"
#include "tools/framework/QuorvexHelpers.h"
#include "tools/framework/forms/BurnSwitches.h"

namespace Quorvex {

namespace {

using O = DataToolOptions;
using E = OptionEntry;

constexpr const char* kSection = "Korvane";
// The default disc title, written with tokens from DiscLabelTokens. It is stored and shown as a
// template; nothing here expands it.
constexpr const char* kLabelTemplate = "%time%_%dd%%mm%%yyyy%";

// A check has two separate defaults: `missing` applies when the settings file lacks the key,
// `byDefault` when the Default button is pressed. chk_Ext uses this: on without a stored value,
// off after the button.
E Check(const char* control, const char* key, bool O::*field, const char* missing, const char* byDefault)
{
    return {control, key, E::Check, field, nullptr, nullptr, missing, byDefault};
}
E Combo(const char* control, const char* key, int O::*field, const char* missing)
{
    return {control, key, E::Combo, nullptr, field, nullptr, missing, missing};
}
// Like the other row makers, it sets one member pointer and leaves the other two null, so a row's
// field may only be reached through the pointer that belongs to its kind.
E Text(const char* control, const char* key, std::string O::*field, const char* missing, int maxLength = 0)
{
    return {control, key, E::Text, nullptr, nullptr, field, missing, missing, maxLength};
}

// The custom dates: date picker, time picker, key, field.
struct DateEntry {
    const char* datePicker;
    const char* timePicker;
    const char* key;
    TDateTime O::*field;
};
// Two pickers share one field: Shown gives both the full value, and OkClicked takes the day from
// the first and the time of day from the second.
constexpr DateEntry kDates[] = {{"dt_Created", "dt_Created2", "Created", &O::created},
                                {"dt_Modified", "dt_Modified2", "Modified", &O::modified},
                                {"dt_Accessed", "dt_Accessed2", "Accessed", &O::accessed}};
// A radio's position is the stored value of `dates`: 0 original, 1 compilation, 2 custom. Shown
// and DefaultClicked go by position and OkClicked by name, so a new order here needs a change
// there as well.
constexpr const char* kDateRadios[] = {"chk_Original", "chk_Compilation", "chk_Custom"};

// The engine's cache size; on the burn page, where a tool has one.
E CacheEntry()
{
    return {"Edit1", "Cache", E::Number, nullptr, &O::buffer, nullptr, "128", "128", 4};
}

} // namespace

// Maps the clickable labels of the window to the text each one inserts. The map is built on the
// first call and lives until the program ends, so the reference stays valid.
const std::map<std::string, std::string>& DiscLabelTokens()
{
    static const std::map<std::string, std::string> tokens = {{"lbl_Time", "%time%"},
                                                              {"lbl_Day", "%dd%"},
                                                              {"lbl_Month", "%mm%"},
                                                              {"lbl_Year", "%yyyy%"},
                                                              {"lbl_DiscNumber", "%disc%"}};
    return tokens;
}

// The one test behind the burn rows in OptionTable, the visibility of the burn page and the
// separate reading of the cache size. Quentil is the tool without the page.
bool HasBurnPage(DataTool tool)
{
    return tool != DataTool::Quentil;
}

// All tools write to the same section, so each title needs its own key or the tools would
// overwrite one another's. Quentil leaves the switch and gets the key at the end.
const char* LabelKey(DataTool tool)
{
    switch (tool) {
    case DataTool::Brasko: return "BraskoLabel";
    case DataTool::Tollinda: return "TollindaLabel";
    case DataTool::Velmora: return "DVDDiscLabel";
    case DataTool::Quentil: break;
    }
    return "ISODiscLabel";
}

// Built afresh for each call, since the rows depend on the tool: the leading check, the burn rows
// and the key of the disc title differ. A row added here is read, shown, reset, accepted and saved
// without touching those loops, except for kind Number, which OkClicked reads by hand. The view
// must have a control of the row's name.
std::vector<OptionEntry> OptionTable(DataTool tool)
{
    std::vector<OptionEntry> table;
    if (tool == DataTool::Brasko)
        table.push_back(Check("chk_Multilabel", "MultiLabel", &O::multiLabel, "0", "0"));
    else if (tool == DataTool::Tollinda)
        table.push_back(Check("chk_Log", "LogFile", &O::logFile, "0", "0"));
    if (HasBurnPage(tool)) {
        const std::vector<OptionEntry> burn = {
            Check("chk_Finalize", "Finalize", &O::finalize, "0", "0"),
            Check("chk_Verify", "Verify", &O::verify, "0", "0"),
            Check("chk_OPC", "OPC", &O::opc, "1", "1"),
            Check("chk_BurnProof", "BurnProof", &O::burnProof, "1", "1"),
            Check("chk_Eject", "Eject", &O::eject, "1", "1"),
        };
        table.insert(table.end(), burn.begin(), burn.end());
    }
    const std::vector<OptionEntry> rest = {
        {"txt_BootImage", "BootImage", E::Text, nullptr, nullptr, &O::bootImage, "", ""},
        Check("chk_AutoBoot", "AutoBoot", &O::autoBoot, "1", "1"),
        Combo("cb_Emulation", "Emulation", &O::emulation, "2"),
        Combo("cb_Platform", "Bootplatform", &O::bootPlatform, "0"),
        Text("txt_Sector", "Sectors", &O::sectors, "1"),
        Text("txt_Segment", "Segment", &O::segment, "1984"),
        Text("txt_BootMessage", "Bootmessage", &O::bootMessage, "Korvane Boot Loader"),
        Check("chk_AutoISO", "AutoISO", &O::autoISO, "1", "1"),
        Combo("cb_FileSystem", "ISOFileSystem", &O::isoFileSystem, "1"),
        Combo("cb_Length", "FileLength", &O::fileLength, "2"),
        Check("chk_Depth", "Depth", &O::depth, "1", "1"),
        Check("chk_Ext", "Ext", &O::ext, "1", "0"),
        Check("chk_AutoUDF", "AutoUDF", &O::autoUDF, "1", "1"),
        Combo("cb_UDFVersion", "UDFVersion", &O::udfVersion, "3"),
        Combo("cb_UDFPartition", "UDFPartition", &O::udfPartition, "0"),
        Text("txt_Abstr", "Abstr", &O::abstr, "", 35),
        Text("txt_App", "App", &O::app, "Korvane", 128),
        Text("txt_Bibl", "Bibl", &O::bibl, "", 36),
        Text("txt_Copyr", "Copyr", &O::copyr, "", 36),
        Text("txt_DataPrep", "DataPrep", &O::dataPrep, "", 128),
        Text("txt_Publisher", "Publisher", &O::publisher, "", 128),
        Text("txt_VolumeSet", "VolumeSet", &O::volumeSet, "", 128),
        Text("txt_SystemID", "SystemID", &O::systemId, "", 31),
        Text("txt_DiscName", LabelKey(tool), &O::discTitle, kLabelTemplate, 64),
    };
    table.insert(table.end(), rest.begin(), rest.end());
    if (HasBurnPage(tool)) {
        table.push_back(CacheEntry());
        table.push_back(Check("chk_Lowest", "LowSpeed", &O::lowSpeed, "0", "0"));
    }
    return table;
}

// Starts from a default DataToolOptions and overwrites the fields that have a row, then reads the
// values kept outside the table. Nothing here calls Load, so the caller passes settings that are
// already loaded.
DataToolOptions ReadDataToolOptions(const TSettingsFile& settings, DataTool tool, const std::string& programFolder)
{
    DataToolOptions options;
    for (const OptionEntry& entry : OptionTable(tool)) {
        // A copy, because the default for the boot image depends on the program folder and cannot
        // stand in the table. The folder is joined without a separator and so must end in one:
        // "/opt/tool/" gives "/opt/tool/Dos622.img". Tollinda keeps the empty default of the row.
        std::string missing = entry.missing;
        // Comparing member pointers finds the row by its field; rows of other kinds have a null
        // `text` and do not match.
        if (entry.text == &O::bootImage && tool != DataTool::Tollinda)
            missing = programFolder + "Dos622.img";
        switch (entry.kind) {
        case E::Check: options.*entry.flag = settings.ReadBool(kSection, entry.key, missing == "1"); break;
        case E::Combo:
        // The default is converted even when the key is present, so a row whose `missing` is no
        // number would throw on every read.
        case E::Number: options.*entry.number = settings.ReadInteger(kSection, entry.key, std::stoi(missing)); break;
        case E::Text: options.*entry.text = settings.ReadString(kSection, entry.key, missing); break;
        }
    }
    if (!HasBurnPage(tool)) {
        // Read for the engine's cache, never shown.
        const OptionEntry cache = CacheEntry();
        options.*cache.number = settings.ReadInteger(kSection, cache.key, std::stoi(cache.missing));
    }
    options.dates = settings.ReadInteger(kSection, "Dates", 0);
    // Taken once, so dates without a stored value all get the same moment.
    const TDateTime now = Now();
    for (const DateEntry& date : kDates) {
        TDateTime value = now;
        // Set again on failure, so nothing a failed parse may have left in `value` reaches the
        // options.
        if (!TextToDateTime(settings.ReadString(kSection, date.key, ""), value))
            value = now;
        options.*date.field = value;
    }
    // These two have no row, so the window neither shows nor saves them; they come from the
    // settings file alone.
    options.compareBytes = settings.ReadBool(kSection, "CompareBytes", false);
    options.joliet = settings.ReadBool(kSection, "Joliet", false);
    return options;
}

Tfrm_Options::Tfrm_Options(FormServices& services, DataTool tool, DataToolOptions& options, int fileSystem,
                           std::string compilationType, std::function<void()> prepareDiscLabel)
    : m_services(services), m_tool(tool), m_options(options), m_fileSystem(fileSystem),
      m_compilationType(std::move(compilationType)), m_prepareDiscLabel(std::move(prepareDiscLabel))
{
}

// Does the setup that does not depend on option values: caption, texts, list items and visible
// pages. The view is kept as a pointer and used by the handlers without a null check, so it must
// outlive their use.
void Tfrm_Options::Attach(IOptionsView& view)
{
    m_view = &view;
    const FormServices& s = m_services;
    view.SetCaption(s.Translate("v2.3.3", "Options", "Options"));
    std::map<std::string, std::string> texts = {
        {"tab_Dates", s.Translate("Settings", "Dates", "Dates")},
        {"tab_Boot", s.Translate("Settings", "Boot", "Boot")},
        {"tab_ISO", "ISO 9660"},
        {"tab_UDF", "UDF"},
        {"chk_Finalize", s.Translate("Settings", "Finalize", "Finalize disc (No further writing possible)")},
        {"lbl_BootImage", s.Translate("Settings", "BootImage", "Boot image file:")},
        {"lbl_Emulation", s.Translate("Settings", "Emulation", "Emulation type:")},
        {"lbl_Segment", s.Translate("Settings", "Segment", "Load segment:")},
        {"lbl_Sector", s.Translate("Settings", "Sectors", "Sectors:")},
        {"lbl_BootMessage", s.Translate("v6.0", "BootMsg", "Boot message:")},
        {"lbl_Platform", s.Translate("v6.0", "Platform", "Platform:")},
        {"chk_AutoISO", s.Translate("v3.1.3", "Auto", "Use automatic settings")},
        {"chk_AutoUDF", s.Translate("v3.1.3", "Auto", "Use automatic settings")},
        {"chk_AutoBoot", s.Translate("v3.1.3", "Auto", "Use automatic settings")},
        {"lbl_FileSystem", s.Translate("Settings", "FileSystem", "File system") + ":"},
        {"lbl_Length", s.Translate("v3.1.3", "Length", "File name length:")},
        {"chk_Depth", s.Translate("v3.1.3", "AllowDirs", "Allow path depth of more than 8 directories")},
        {"chk_Ext", s.Translate("v3.1.3", "Add", "Add \";1\" ISO file version extension")},
        {"lbl_UDFPartition", s.Translate("v3.1.3", "Partition", "UDF partition type:")},
        {"lbl_UDFVersion", s.Translate("v3.1.3", "FSVersion", "File system version:")},
        {"lbl_Created", s.Translate("v5.2", "Created", "Created:")},
        {"lbl_Modified", s.Translate("v5.2", "Modified", "Modified:")},
        {"lbl_Accessed", s.Translate("v5.2", "Accessed", "Accessed:")},
        {"chk_Original", s.Translate("v5.2", "Original", "Use original file dates")},
        {"chk_Compilation", s.Translate("v5.2", "Compilation", "Use compilation date as file dates")},
        {"chk_Custom", s.Translate("v5.2", "Custom", "Use custom file dates:")},
    };
    // merge keeps an entry that is already in `texts`, so for a control named in both places the
    // text above wins. The assignments through [] below do the opposite and replace what is there.
    texts.merge(TranslatedTexts(s, {kBurnPageTexts, kLabelsPageTexts, kOptionsButtonTexts}));
    if (m_tool == DataTool::Brasko) {
        texts["lbl_Copies"] = s.Translate("v3.1.2", "Copies", "Number of copies:");
        texts["chk_Multilabel"] = s.Translate("v11.0", "MultiLabel", "Use original disc name for new sessions");
    } else {
        texts["chk_Log"] = s.Translate("v17.7", "SaveList", "Save file list for each disc");
        texts["lbl_Temp"] = SettingsFolder();
    }
    view.SetTexts(texts);
    // The position of an item is what gets saved and later handed to the engine, so moving or
    // inserting items changes the meaning of stored settings. Index 3 of cb_UDFVersion, the
    // default of its row, must stay 2.01.
    view.SetItems("cb_Platform", {"80x86", "PowerPC", "Mac"});
    view.SetItems("cb_FileSystem", {"ISO 9660", "ISO 9660 + Joliet"});
    view.SetItems("cb_Length", {"ISO Level 1 (11 chars)", "ISO Level 2 (31 chars)", "ISO Level 3 (128 chars)"});
    view.SetItems("cb_UDFVersion", {"1.02", "1.50", "2.00", "2.01", "2.50", "2.60"});
    view.SetItems("cb_UDFPartition",
                  {s.Translate("v6.4", "Physical", "Physical"), s.Translate("v6.4", "Virtual", "Virtual"),
                   s.Translate("v6.4", "Sparable", "Sparable")});
    view.SetItems("cb_Emulation", {s.Translate("Settings", "NoEmulation", "No emulation"),
                                   s.Translate("Settings", "Floppy1", "Floppy emulation 1.20MB"),
                                   s.Translate("Settings", "Floppy2", "Floppy emulation 1.44MB"),
                                   s.Translate("Settings", "Floppy3", "Floppy emulation 2.88MB"),
                                   s.Translate("Settings", "HDDEmulation", "Hard drive emulation")});
    // Pages by the file system, then by the compilation type.
    view.SetPageVisible("tab_UDF", m_fileSystem != 1);
    // Index 0 hides the ISO page and index 1 the UDF page; any other index leaves both visible.
    view.SetPageVisible("tab_ISO", m_fileSystem != 0);
    // Comes after the choice by file system because it overrides it: a boot compilation shows the
    // ISO page and hides the UDF page whatever the index.
    if (m_compilationType == "BOOT") {
        view.SetPageVisible("tab_Boot", true);
        view.SetPageVisible("tab_UDF", false);
        view.SetPageVisible("tab_ISO", true);
    } else {
        view.SetPageVisible("tab_Boot", false);
    }
    view.SetPageVisible("tab_Labels", true);
    view.SetPageVisible("tab_Burn", HasBurnPage(m_tool));
}

// Copies the options into the controls, the reverse of OkClicked. It needs the view from Attach.
void Tfrm_Options::Shown()
{
    for (const OptionEntry& entry : OptionTable(m_tool)) {
        switch (entry.kind) {
        case E::Check: m_view->SetChecked(entry.control, m_options.*entry.flag); break;
        case E::Combo: m_view->SetIndex(entry.control, m_options.*entry.number); break;
        case E::Number: m_view->SetText(entry.control, std::to_string(m_options.*entry.number)); break;
        case E::Text: m_view->SetText(entry.control, m_options.*entry.text); break;
        }
    }
    if (m_tool == DataTool::Brasko)
        m_view->SetText("txt_Copies", std::to_string(m_options.copies));
    for (const DateEntry& date : kDates) {
        m_view->SetDateTime(date.datePicker, m_options.*date.field);
        m_view->SetDateTime(date.timePicker, m_options.*date.field);
    }
    // A stored value other than 0 or 1 counts as custom, so 7 or -1 checks the third radio and
    // exactly one is checked.
    const int dates = m_options.dates == 0 || m_options.dates == 1 ? m_options.dates : 2;
    for (int i = 0; i < 3; ++i)
        m_view->SetChecked(kDateRadios[i], i == dates);
    // Last, because it reads the checks that were just set.
    ChoiceChanged();
}

// Works out which controls are enabled from the checks in the view alone, so it can run again
// after any change. It changes no values: a disabled field keeps its text, and OkClicked still
// reads and saves it.
void Tfrm_Options::ChoiceChanged()
{
    const bool autoBoot = m_view->Checked("chk_AutoBoot");
    for (const char* control : {"lbl_Emulation", "cb_Emulation", "lbl_Platform", "cb_Platform", "lbl_Sector",
                                "txt_Sector", "lbl_Segment", "txt_Segment", "lbl_BootMessage", "txt_BootMessage"})
        m_view->SetEnabled(control, !autoBoot);
    const bool autoISO = m_view->Checked("chk_AutoISO");
    for (const char* control : {"lbl_FileSystem", "cb_FileSystem", "lbl_Length", "cb_Length", "chk_Depth", "chk_Ext"})
        m_view->SetEnabled(control, !autoISO);
    const bool autoUDF = m_view->Checked("chk_AutoUDF");
    for (const char* control : {"lbl_UDFPartition", "cb_UDFPartition", "lbl_UDFVersion", "cb_UDFVersion"})
        m_view->SetEnabled(control, !autoUDF);
    const bool custom = m_view->Checked("chk_Custom");
    for (const DateEntry& date : kDates) {
        m_view->SetEnabled(date.datePicker, custom);
        m_view->SetEnabled(date.timePicker, custom);
    }
}

void Tfrm_Options::TokenClicked(const std::string& tokenLabel)
{
    // A label without a token is ignored.
    const auto found = DiscLabelTokens().find(tokenLabel);
    if (found != DiscLabelTokens().end())
        m_view->InsertAtCaret("txt_DiscName", found->second);
}

void Tfrm_Options::BrowseClicked()
{
    const std::string chosen =
        m_services.FileDialogs().OpenFile({{}, {{"Boot Image File", {"*.ima", "*.img", "*.bin"}}}, {}, {}});
    // A cancelled dialog gives an empty path here; that, or a path stat cannot find, leaves the
    // field as it was. Only the field changes, and the options follow on OK.
    struct stat info {};
    if (!chosen.empty() && stat(chosen.c_str(), &info) == 0)
        m_view->SetText("txt_BootImage", chosen);
}

// Resets the controls and leaves m_options and the settings file alone until OK. It uses
// `defaultButton`, not `missing`, so the boot image field becomes empty and does not get the path
// ReadDataToolOptions would fill in. The date pickers keep their values and are only disabled, as
// the first radio is checked.
void Tfrm_Options::DefaultClicked()
{
    for (const OptionEntry& entry : OptionTable(m_tool)) {
        switch (entry.kind) {
        case E::Check: m_view->SetChecked(entry.control, std::string(entry.defaultButton) == "1"); break;
        case E::Combo: m_view->SetIndex(entry.control, std::stoi(entry.defaultButton)); break;
        case E::Number:
        case E::Text: m_view->SetText(entry.control, entry.defaultButton); break;
        }
    }
    if (m_tool == DataTool::Brasko)
        m_view->SetText("txt_Copies", "1");
    for (int i = 0; i < 3; ++i)
        m_view->SetChecked(kDateRadios[i], i == 0);
    ChoiceChanged();
}

// Accepts text only if all of it is one int. from_chars stops at the first character it cannot
// use, so "12a" fails the test of `end`; " 12" and "+12" fail at the start, and 99999999999 is out
// of range. "-5" passes, so a lower limit is up to the caller. `value` is written on success only;
// on failure the user sees a message.
bool ReadOptionNumber(const FormServices& services, const IOptionFields& fields, const std::string& control, int& value)
{
    const std::string text = fields.Text(control);
    int parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        services.messages.Show("'" + text + "' is not a valid integer value", MessageKind::Error, MessageButtons::Ok);
        return false;
    }
    value = parsed;
    return true;
}

bool Tfrm_Options::ReadNumber(const std::string& control, int& value)
{
    return ReadOptionNumber(m_services, *m_view, control, value);
}

// Takes the controls over into the options, then saves. A bad number or a failed save returns
// before Close, so the window stays open and the user can correct the entry and press OK again.
void Tfrm_Options::OkClicked()
{
    if (HasBurnPage(m_tool)) {
        m_options.lowSpeed = m_view->Checked("chk_Lowest");
        // Read ahead of the table loop, so a bad cache size stops before the dates, title and
        // table fields are taken over.
        if (!ReadNumber("Edit1", m_options.buffer))
            return;
    }
    m_options.dates = m_view->Checked("chk_Original") ? 0 : (m_view->Checked("chk_Compilation") ? 1 : 2);
    if (m_options.dates == 2)
        for (const DateEntry& date : kDates) {
            // A TDateTime counts days, with the time of day as the fraction. A date picker at
            // 45000.75 and a time picker at 12345.25 give 45000 + 0.25 = 45000.25, so the day held
            // by the time picker has no effect.
            const double day = std::floor(m_view->DateTime(date.datePicker));
            const TDateTime time = m_view->DateTime(date.timePicker);
            m_options.*date.field = day + (time - std::floor(time));
        }
    // Stored before the callback runs, so code there that looks at the options finds the title
    // just entered. The callback may be empty, hence the test.
    m_options.discTitle = m_view->Text("txt_DiscName");
    if (m_prepareDiscLabel)
        m_prepareDiscLabel();
    for (const OptionEntry& entry : OptionTable(m_tool)) {
        switch (entry.kind) {
        case E::Check: m_options.*entry.flag = m_view->Checked(entry.control); break;
        case E::Combo: m_options.*entry.number = m_view->Index(entry.control); break;
        case E::Number: break; // the cache size, read above
        case E::Text: m_options.*entry.text = m_view->Text(entry.control); break;
        }
    }
    // The number of copies has no row: it is read here for Brasko alone, and SaveOptions does not
    // write it.
    if (m_tool == DataTool::Brasko && !ReadNumber("txt_Copies", m_options.copies))
        return;
    if (!SaveOptions())
        return;
    m_view->Close();
}

// Loads the file into a fresh object before writing, so that keys this window does not handle are
// still there when Save writes it back. Returns false after telling the user that the file could
// not be written.
bool Tfrm_Options::SaveOptions()
{
    TSettingsFile settings(m_services.settingsPath);
    settings.Load();
    settings.WriteInteger(kSection, "Dates", m_options.dates);
    // Written for the custom choice only; with another choice, the custom dates saved earlier stay
    // in the file.
    if (m_options.dates == 2)
        for (const DateEntry& date : kDates)
            settings.WriteString(kSection, date.key, DateTimeText(m_options.*date.field));
    // Covers the cache size too, which OkClicked's loop skips, but only for tools with a burn
    // page: Quentil reads that key and leaves it unwritten.
    for (const OptionEntry& entry : OptionTable(m_tool)) {
        switch (entry.kind) {
        case E::Check: settings.WriteBool(kSection, entry.key, m_options.*entry.flag); break;
        case E::Combo:
        case E::Number: settings.WriteInteger(kSection, entry.key, m_options.*entry.number); break;
        case E::Text: settings.WriteString(kSection, entry.key, m_options.*entry.text); break;
        }
    }
    if (settings.Save())
        return true;
    m_services.messages.Show("Cannot write the settings file \"" + settings.Path() + "\".", MessageKind::Error,
                             MessageButtons::Ok);
    return false;
}

// Closing is enough to drop the edits, because the handlers other than OkClicked change only the
// view.
void Tfrm_Options::CancelClicked()
{
    m_view->Close();
}

} // namespace Quorvex
