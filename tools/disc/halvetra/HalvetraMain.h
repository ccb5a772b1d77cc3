// Halvetra's main window as a presenter: the content box with the disc and
// its sessions, the sessions overview, and one opened session browsed as
// the browsers do.
#pragma once

#include <string>
#include <vector>

#include "tools/framework/forms/BrowserMainForm.h"

namespace Quorvex {

// Object names of Halvetra's commands and menus.
namespace HalvetraActions {
using namespace BrowserActions;
inline constexpr const char* kLoadSession = "Loadsession2";
inline constexpr const char* kExtract = "Extract1";
inline constexpr const char* kProperties = "Properties2";
inline constexpr const char* kPopupLoadSession = "Loadsession1";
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

namespace Halvetra {

class Tfrm_Main : public TBrowserMainForm {
public:
    Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, IHalvetraDialogs& dialogs,
              std::string programFolder);

    void AttachView(IHalvetraView& view);

    // Window life.
    void Created();
    void StartUp() override;
    std::string Caption() const override;

    // The disc and its sessions.
    void DriveChanged(int index) override;
    void ReadDiscContent();
    void ContentClicked(int item);
    void LoadSessionClicked();

    // The list.
    void ListActivated() override;
    void ListEntered();
    void PopupOpening();
    void FileMenuOpening();

    const std::vector<std::string>& ContentItems() const { return m_contentItems; }
    int ContentIndex() const { return m_content; }

private:
    void BuildActionTable();
    bool ShowsFolders() const override { return InSession(); }
    bool ListHoldsEntries() const override { return InSession(); }
    bool CanExtractAll() const override { return true; }
    void EnableSelectionCommands(bool enabled) override;
    void ClearContent();
    void FillContentBox();
    bool ShowOverview();
    void OpenSession(int session);
    void SessionOpened(const std::vector<FolderNode>& tree, const std::string& error);
    void EnableExtractAll(bool enabled);
    bool InSession() const { return m_content > 0; }

    IHalvetraView* m_view = nullptr;
    std::vector<std::string> m_contentItems;
    int m_content = 0;
    int m_firstSession = 0, m_lastSession = 0;
    // Reloads of the disc after a failed session query, so a disc that
    // keeps failing cannot reload without end.
    int m_reloads = 0;
};

} // namespace Halvetra

} // namespace Quorvex
