// The options dialog of the data tools: burn, boot, ISO 9660, UDF, date and
// label options in six pages, copied into the main window's fields on OK
// and written to section "Korvane" of korvane.ini. It never talks to the
// engine; the burn flow turns the fields into engine options.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/framework/QuorvexTypes.h"
#include "tools/framework/SettingsFile.h"
#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/NamedTexts.h"
#include "tools/framework/forms/SettingsBinding.h"

namespace Quorvex {

// Velmora, the media disc tool, has a dialog of its own (MediaOptionsForm)
// on the same window: burn, video DVD and label pages.
enum class DataTool : std::uint8_t { Brasko, Tollinda, Quentil, Velmora };

// The image maker burns nothing: its dialog has no burn page.
bool HasBurnPage(DataTool tool);

// The main window's option fields.
struct DataToolOptions {
    bool lowSpeed = false, finalize = false, eject = true, verify = false, burnProof = true, opc = true;
    int buffer = 128;
    // Not stored: copies of the data tool, discs of the spanning tool.
    int copies = 1;
    std::string bootImage;
    bool autoBoot = true;
    int emulation = 2, bootPlatform = 0;
    std::string sectors = "1", segment = "1984", bootMessage = "Korvane Boot Loader";
    bool autoISO = true;
    int isoFileSystem = 1, fileLength = 2;
    bool depth = true, ext = true;
    bool autoUDF = true;
    int udfVersion = 3, udfPartition = 0;
    int dates = 0;
    TDateTime created = 0, modified = 0, accessed = 0;
    std::string discTitle = "%time%_%dd%%mm%%yyyy%";
    std::string abstr, app = "Korvane", bibl, copyr, dataPrep, publisher, volumeSet, systemId;
    bool multiLabel = false;
    bool logFile = false;
    // Read, never shown or written by the dialog.
    bool compareBytes = false, joliet = false;
};

// One option: its control, its key, its field and its two defaults (when
// the key is missing, and what the Default button puts in). Kinds: check
// box, combo index, number in an edit box, text.
struct OptionEntry {
    enum Kind { Check, Combo, Number, Text };
    const char* control;
    const char* key;
    Kind kind;
    bool DataToolOptions::*flag = nullptr;
    int DataToolOptions::*number = nullptr;
    std::string DataToolOptions::*text = nullptr;
    const char* missing = "";
    const char* defaultButton = "";
    int maxLength = 0;
};

// The Labels page: the disc-name template's labels and the eight volume
// identifiers' labels.
inline constexpr NamedText kLabelsPageTexts[] = {
    {"tab_Labels", {"Settings", "Labels", "Labels"}},
    {"lbl_DiscName", {"Captions2", "DiscName1", "Disc name:"}},
    {"lbl_Time", {"v15.5", "Time", "Time"}},
    {"lbl_Day", {"v15.5", "Day", "Day"}},
    {"lbl_Month", {"v15.5", "Month", "Month"}},
    {"lbl_Year", {"v15.5", "Year", "Year"}},
    {"lbl_DiscNumber", {"v15.5", "DiscNumber", "Disc number"}},
    {"Label1", {"v3.1.2", "Abstract", "Abstract file:"}},
    {"Label2", {"Settings", "Application", "Application:"}},
    {"Label3", {"v3.1.2", "Bibliography", "Bibliography file:"}},
    {"Label4", {"v3.1.2", "Copyright", "Copyright file:"}},
    {"Label5", {"Settings", "Preparer", "Data preparer:"}},
    {"Label6", {"Settings", "Publisher", "Publisher:"}},
    {"Label7", {"v3.1.2", "Set", "Set:"}},
    {"Label8", {"v3.1.2", "System", "System:"}},
};

// The disc-name token labels and the token each inserts.
const std::map<std::string, std::string>& DiscLabelTokens();

// The options of one tool, in the order OK writes them.
std::vector<OptionEntry> OptionTable(DataTool tool);
// The key of the disc-name template of a tool.
const char* LabelKey(DataTool tool);

// The main window's reader: every key of the table, the missing column
// where a key is absent; "now" for missing custom dates. The data tool's
// boot image defaults to "Dos622.img" in the program folder.
DataToolOptions ReadDataToolOptions(const TSettingsFile& settings, DataTool tool, const std::string& programFolder);

// The number in an edit box; false, after the invalid-number error box,
// when the box holds no whole number.
bool ReadOptionNumber(const FormServices& services, const IOptionFields& fields, const std::string& control,
                      int& value);

class IOptionsView : public IOptionFields {
public:
    virtual void SetCaption(const std::string& text) = 0;
    // Texts of controls, pages and combo items by control name.
    virtual void SetTexts(const std::map<std::string, std::string>& texts) = 0;
    virtual void SetItems(const std::string& combo, const std::vector<std::string>& items) = 0;
    virtual void SetPageVisible(const std::string& page, bool visible) = 0;
    virtual void SetEnabled(const std::string& control, bool enabled) = 0;
    // A date picker holds the date part, a time picker the time part.
    virtual void SetDateTime(const std::string& control, TDateTime value) = 0;
    virtual TDateTime DateTime(const std::string& control) const = 0;
    // Replaces the disc-name box's selection by the text, caret behind it.
    virtual void InsertAtCaret(const std::string& control, const std::string& text) = 0;
    virtual void Close() = 0;
};

// What an options window calls on its presenter.
class IOptionsPresenter {
public:
    virtual ~IOptionsPresenter() = default;
    virtual void Attach(IOptionsView& view) = 0;
    virtual void Shown() = 0;
    virtual void ChoiceChanged() {}
    virtual void TokenClicked(const std::string& tokenLabel) = 0;
    virtual void BrowseClicked() {}
    virtual void DefaultClicked() = 0;
    virtual void OkClicked() = 0;
    virtual void CancelClicked() = 0;
};

class Tfrm_Options : public IOptionsPresenter {
public:
    // fileSystem: the main window's box (0 UDF, 1 ISO, 2 ISO+UDF);
    // prepareDiscLabel expands the template after OK.
    Tfrm_Options(FormServices& services, DataTool tool, DataToolOptions& options, int fileSystem,
                 std::string compilationType, std::function<void()> prepareDiscLabel);

    void Attach(IOptionsView& view) override;
    void Shown() override;
    // Any check box or radio button of the enabling rules.
    void ChoiceChanged() override;
    void TokenClicked(const std::string& tokenLabel) override;
    void BrowseClicked() override;
    void DefaultClicked() override;
    void OkClicked() override;
    void CancelClicked() override;

private:
    bool ReadNumber(const std::string& control, int& value);
    bool SaveOptions();

    FormServices& m_services;
    DataTool m_tool;
    DataToolOptions& m_options;
    int m_fileSystem;
    std::string m_compilationType;
    std::function<void()> m_prepareDiscLabel;
    IOptionsView* m_view = nullptr;
};

} // namespace Quorvex
