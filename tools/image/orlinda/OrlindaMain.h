// Orlinda's main window as a presenter: opening and closing images, the
// folder tree and the list of one folder (sizes, sorting, totals,
// selection, navigation), the extract, verify, checksum and properties
// commands, its settings, the start-up and the command line.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/forms/BrowserPaneView.h"
#include "tools/framework/forms/BrowserWindowSettings.h"
#include "tools/framework/forms/EntryPropertiesForm.h"
#include "tools/framework/forms/ExtractForm.h"
#include "tools/framework/forms/FolderTree.h"
#include "tools/framework/forms/SessionEntryList.h"
#include "tools/framework/forms/ToolMainForm.h"
#include "tools/image/orlinda/ChecksumForm.h"
#include "tools/image/orlinda/ImageLoad.h"
#include "tools/framework/forms/VerifyForm.h"

namespace Quorvex {

// Object names of Orlinda's commands and menus.
namespace OrlindaActions {
inline constexpr const char* kEditMenu = "Edit1";
inline constexpr const char* kPopupMenu = "mnu_Popup";
inline constexpr const char* kOpen = "Open1";
inline constexpr const char* kClose = "Close1";
inline constexpr const char* kChecksum = "Checksum1";
inline constexpr const char* kExtract = "ExtractSelected1";
inline constexpr const char* kExtractAll = "Extractall1";
inline constexpr const char* kVerify = "Verify1";
inline constexpr const char* kSelectAll = "SelectAll1";
inline constexpr const char* kProperties = "Properties1";
inline constexpr const char* kPopupSelectAll = "SelectAll2";
inline constexpr const char* kPopupExtract = "ExtractSelected2";
inline constexpr const char* kPopupExtractAll = "Extractall2";
inline constexpr const char* kPopupVerify = "Verify2";
inline constexpr const char* kPopupProperties = "Properties2";
} // namespace OrlindaActions

using OrlindaWindowSettings = BrowserWindowSettings;
using OrlindaWindowState = BrowserWindowState;

class IOrlindaView : public IToolMainView, public IBrowserPaneView {
public:
    // The tree with its one root; an audio image's root shows the disc icon.
    virtual void SetTree(const std::vector<FolderNode>& roots, bool audio) = 0;
};

class IOrlindaDialogs : public IBrowserDialogs {
public:
    virtual void RunChecksum(Tfrm_Checksum& form) = 0;
};

class Tfrm_OrlindaMain : public TToolMainForm {
public:
    Tfrm_OrlindaMain(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, IOrlindaDialogs& dialogs,
                     std::vector<std::string> arguments, std::string programFolder);
    ~Tfrm_OrlindaMain() override;

    void AttachView(IOrlindaView& view);
    void SetFileTypes(FileTypeNamer namer) { m_typeName = std::move(namer); }
    void SetNumberFormat(NumberFormat format) { m_words.format = std::move(format); }
    void SetClock(std::function<TDateTime()> now) { m_now = std::move(now); }

    // Window life.
    void Created();
    void Shown();
    void StartUp();
    void Closing();
    std::string Caption() const;

    // Images.
    void OpenClicked();
    void OpenImage(const std::string& path, std::function<void()> loaded = nullptr);
    void CloseImage();
    void FilesDropped(const std::vector<std::string>& paths);

    // The list and the tree.
    void FillList(const std::string& dir);
    std::int64_t GetFolderSize(const std::string& dir);
    void TreeChanged(const std::vector<std::string>& path);
    void ColumnClicked(int column);
    void SelectionChanged(int index, bool selected);
    void ListActivated();
    void BackspacePressed();
    void TreeEntered();
    void ListEntered();
    void PopupOpening();
    void FileMenuOpening();
    void SelectAllClicked();
    void PropertiesClicked();

    // Commands.
    void ExtractSelectedClicked();
    void ExtractAllClicked();
    void ExtractToFolder(const std::string& folder);
    void VerifyClicked();
    void ChecksumClicked();

    const SessionEntryList& List() const { return m_browser.list; }
    const std::vector<FolderNode>& Tree() const { return m_browser.tree; }
    const std::string& CurrentPath() const { return m_browser.currentPath; }
    bool IsAudio() const { return m_isAudio; }
    const std::string& ExtractFolder() const { return m_mainDir; }
    bool KeepAwake() const { return m_keepAwake; }

private:
    void BuildActionTable();
    void ReadSettings();
    void Load(const std::string& path, int attempt, std::function<void()> loaded);
    bool Reactivate();
    void ShowLoaded(const std::string& path, const ImageLoadResult& result);
    void EnableButtons(bool enabled);
    void ShowEntries();
    void ShowTotals();
    void Extract(const std::string& folder, bool all);
    // watched: someone reads the dialog's notes (not a command line).
    void RunExtraction(const std::string& folder, bool all, bool watched = true);
    void ProcessCommandLine();
    void ChooseExtractFolder();
    void SetEnabled(const char* name, bool enabled);
    bool Enabled(const char* name) const;
    TotalsWords Words() const;

    IOrlindaDialogs& m_dialogs;
    IOrlindaView* m_view = nullptr;
    std::vector<std::string> m_arguments;
    FileTypeNamer m_typeName;
    std::function<TDateTime()> m_now;
    std::unique_ptr<ITimer> m_startTimer;
    std::unique_ptr<IWorker> m_loader;

    SessionBrowser m_browser;
    TotalsWords m_words;
    std::string m_mainDir;
    std::string m_lastChosenImage;
    bool m_isAudio = false;
    bool m_keepAwake = true;
};

// The "Orlinda" keys: sizes only where present.
OrlindaWindowSettings ReadOrlindaWindowSettings(const TSettingsFile& settings);
void WriteOrlindaWindowState(TSettingsFile& settings, const OrlindaWindowState& state);

} // namespace Quorvex
