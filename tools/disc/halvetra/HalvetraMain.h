// Halvetra's main window as a presenter: the content box with the disc and
// its sessions, the sessions overview, one opened session's folder tree and
// folder list (sizes, sorting, totals, selection, navigation), extraction,
// verifying and properties of the selected entries, and its settings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/forms/BrowserPaneView.h"
#include "tools/framework/forms/BrowserWindowSettings.h"
#include "tools/framework/forms/EntryPropertiesForm.h"
#include "tools/framework/forms/ExtractForm.h"
#include "tools/framework/forms/SessionFolders.h"
#include "tools/framework/forms/ToolMainForm.h"
#include "tools/framework/forms/VerifyForm.h"

namespace Quorvex {

// Object names of Halvetra's commands and menus.
namespace HalvetraActions {
inline constexpr const char* kEditMenu = "Edit1";
inline constexpr const char* kPopupMenu = "mnu_Popup";
inline constexpr const char* kLoadSession = "Loadsession2";
inline constexpr const char* kExtract = "Extract1";
inline constexpr const char* kExtractAll = "Extractall1";
inline constexpr const char* kVerify = "Verify1";
inline constexpr const char* kSelectAll = "SelectAll1";
inline constexpr const char* kProperties = "Properties2";
inline constexpr const char* kPopupLoadSession = "Loadsession1";
inline constexpr const char* kPopupSelectAll = "SelectAll2";
inline constexpr const char* kPopupExtract = "ExtractSelected2";
inline constexpr const char* kPopupExtractAll = "Extractall2";
inline constexpr const char* kPopupProperties = "Properties1";
} // namespace HalvetraActions

class IHalvetraView : public IToolMainView, public IBrowserPaneView {
public:
    virtual void SetContentItems(const std::vector<std::string>& items, int selected) = 0;
    // The tree and its splitter; hidden in the overview.
    virtual void SetTreeVisible(bool visible) = 0;
    virtual void SetTree(const std::vector<FolderNode>& roots) = 0;
};

using IHalvetraDialogs = IBrowserDialogs;

// " Session n (size)": a session's item in the content box.
std::string SessionItemText(int session, std::int64_t bytes, const std::string& sessionWord, const TotalsWords& words);

class THalvetraMain : public TToolMainForm {
public:
    THalvetraMain(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, IHalvetraDialogs& dialogs,
                  std::string programFolder);
    ~THalvetraMain() override;

    void AttachView(IHalvetraView& view);
    void SetFileTypes(FileTypeNamer namer) { m_typeName = std::move(namer); }
    void SetNumberFormat(NumberFormat format) { m_words.format = std::move(format); }
    void SetClock(std::function<TDateTime()> now) { m_now = std::move(now); }

    // Window life.
    void Created();
    void Shown();
    void StartUp();
    void Closing();
    std::string Caption() const;

    // The disc and its sessions.
    void DriveChanged(int index) override;
    void ReadDiscContent();
    void ContentClicked(int item);
    void LoadSessionClicked();

    // The list and the tree.
    void FillList(const std::string& dir);
    void TreeChanged(const std::vector<std::string>& path);
    void ColumnClicked(int column);
    void SelectionChanged(int index, bool selected);
    void ListActivated();
    void BackspacePressed();
    void ListEntered();
    void PopupOpening();
    void FileMenuOpening();
    void SelectAllClicked();
    void PropertiesClicked();

    // Commands.
    void ExtractSelectedClicked();
    void ExtractAllClicked();
    void VerifyClicked();

    const SessionEntryList& List() const { return m_browser.list; }
    const std::vector<FolderNode>& Tree() const { return m_browser.tree; }
    const std::vector<std::string>& ContentItems() const { return m_contentItems; }
    int ContentIndex() const { return m_content; }
    const std::string& CurrentPath() const { return m_browser.currentPath; }
    const std::string& ExtractFolder() const { return m_mainDir; }

private:
    void BuildActionTable();
    void ReadSettings();
    void ClearContent();
    void FillContentBox();
    void ShowContent();
    bool ShowOverview();
    void OpenSession(int session);
    void SessionOpened(const std::vector<FolderNode>& tree, const std::string& error);
    void EnableSelectionCommands(bool enabled);
    void EnableExtractAll(bool enabled);
    void ShowEntries();
    void ShowTotals();
    void RunExtraction(bool all);
    void SetEnabled(const char* name, bool enabled);
    bool Enabled(const char* name) const;
    bool InSession() const { return m_content > 0; }
    TotalsWords Words() const;

    IHalvetraDialogs& m_dialogs;
    IHalvetraView* m_view = nullptr;
    FileTypeNamer m_typeName;
    std::function<TDateTime()> m_now;
    std::unique_ptr<ITimer> m_startTimer;
    std::unique_ptr<IWorker> m_loader;

    std::vector<std::string> m_contentItems;
    int m_content = 0;
    int m_firstSession = 0, m_lastSession = 0;
    // Reloads of the disc after a failed session query, so a disc that
    // keeps failing cannot reload without end.
    int m_reloads = 0;
    SessionBrowser m_browser;
    TotalsWords m_words;
    std::string m_mainDir;
    bool m_keepAwake = true;
};

} // namespace Quorvex
