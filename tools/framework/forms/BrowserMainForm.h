// What the browsers' main windows (a folder tree beside the list of one
// folder) do alike, as a presenter each browser's own derives from: the
// window keys, the list and the tree (sizes, sorting, totals, selection,
// navigation), select all, properties, extracting and verifying. The tool
// adds where its content comes from and the commands of its own.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tools/framework/forms/BrowserPaneView.h"
#include "tools/framework/forms/SessionFolders.h"
#include "tools/framework/forms/ToolMainForm.h"

namespace Quorvex {

class TSettingsFile;

// Object names both browsers give the same command.
namespace BrowserActions {
inline constexpr const char* kEditMenu = "Edit1";
inline constexpr const char* kPopupMenu = "mnu_Popup";
inline constexpr const char* kExtractAll = "Extractall1";
inline constexpr const char* kVerify = "Verify1";
inline constexpr const char* kSelectAll = "SelectAll1";
inline constexpr const char* kPopupSelectAll = "SelectAll2";
inline constexpr const char* kPopupExtract = "ExtractSelected2";
inline constexpr const char* kPopupExtractAll = "Extractall2";
inline constexpr const char* kPopupVerify = "Verify2";
} // namespace BrowserActions

// The object names that differ between the browsers.
struct BrowserCommandNames {
    const char* extract;
    const char* properties;
    const char* popupProperties;
};

// The tool's window keys in its own section.
struct BrowserWindowKeys {
    BrowserWindowSettings (*read)(const TSettingsFile& settings);
    void (*write)(TSettingsFile& settings, const BrowserWindowState& state);
};

class TBrowserMainForm : public TToolMainForm {
public:
    TBrowserMainForm(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, IBrowserDialogs& dialogs,
                     std::string programFolder, BrowserCommandNames names, BrowserWindowKeys keys);
    ~TBrowserMainForm() override;

    void SetFileTypes(FileTypeNamer namer) { m_typeName = std::move(namer); }
    void SetNumberFormat(NumberFormat format) { m_words.format = std::move(format); }
    void SetClock(std::function<TDateTime()> now) { m_now = std::move(now); }

    // Window life.
    void Shown();
    virtual void StartUp() = 0;
    void Closing();
    virtual std::string Caption() const = 0;

    // The list and the tree.
    void FillList(const std::string& dir);
    void TreeChanged(const std::vector<std::string>& path);
    void ColumnClicked(int column);
    void SelectionChanged(int index, bool selected);
    virtual void ListActivated();
    void BackspacePressed();
    void SelectAllClicked();
    void PropertiesClicked();

    // Commands.
    void ExtractSelectedClicked();
    void ExtractAllClicked();
    void VerifyClicked();

    const SessionEntryList& List() const { return m_browser.list; }
    const std::vector<FolderNode>& Tree() const { return m_browser.tree; }
    const std::string& CurrentPath() const { return m_browser.currentPath; }
    const std::string& ExtractFolder() const { return m_mainDir; }
    bool KeepAwake() const { return m_keepAwake; }

protected:
    void AttachBrowserView(IToolMainView& main, IBrowserPaneView& pane);
    // Creation: settings and theme, the window keys, the engine's cache, the
    // task-bar entry hidden and those commands off.
    void CreatedWith(std::initializer_list<const char*> offAtStart);

    // The rows both browsers have: Extract and Extract all in the File menu,
    // the Edit menu, Verify on the toolbar (in menu, or in none), and the
    // list's menu's rows after the tool's own.
    void AddExtractRows();
    void AddEditMenu();
    void AddVerifyRow(const char* menu);
    void AddPopupRows(bool verify);

    // The folders shown in the tree and listed (not a disc's sessions or an
    // image's tracks).
    virtual bool ShowsFolders() const = 0;
    // The list holds entries of the medium that can be extracted and shown
    // (not the sessions of a disc).
    virtual bool ListHoldsEntries() const { return true; }
    virtual void EnableSelectionCommands(bool enabled) = 0;
    virtual bool CanExtractAll() const = 0;
    // After an extraction from the window; completed: not stopped and
    // without notes.
    virtual void Extracted(bool /*completed*/) {}

    void ShowEntries();
    void ShowTotals();
    // Forgets the tree, the list and its totals.
    void ClearBrowser();
    // Selects the root in the tree and lists it.
    void ShowRoot();
    // Asks for the folder to extract into; a cancelled choice keeps the one
    // chosen last. True when that folder exists.
    bool ChooseExtractFolder();
    // The extract form over the list's entries, keeping the system awake;
    // false when it stopped or completed with notes. watched: someone reads
    // the dialog's notes (not a command line).
    bool RunExtraction(const std::string& folder, bool all, bool watched = true);
    void SetEnabled(const char* name, bool enabled);
    bool Enabled(const char* name) const;
    TotalsWords Words() const;
    TDateTime Now() const { return m_now(); }
    const FileTypeNamer& TypeNamer() const { return m_typeName; }
    IBrowserPaneView* Pane() const { return m_pane; }

    BrowserCommandNames m_names;
    std::unique_ptr<IWorker> m_loader;
    SessionBrowser m_browser;
    TotalsWords m_words;
    std::string m_mainDir;

private:
    BrowserWindowKeys m_keys;
    IBrowserDialogs& m_dialogs;
    IBrowserPaneView* m_pane = nullptr;
    FileTypeNamer m_typeName;
    std::function<TDateTime()> m_now;
    std::unique_ptr<ITimer> m_startTimer;
    bool m_keepAwake = true;
};

} // namespace Quorvex
