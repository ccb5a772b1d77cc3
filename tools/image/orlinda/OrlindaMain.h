// Orlinda's main window as a presenter: opening and closing images, one
// image browsed as the browsers do, the checksum command, the start-up and
// the command line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/framework/forms/BrowserMainForm.h"
#include "tools/image/orlinda/ChecksumForm.h"
#include "tools/image/orlinda/ImageLoad.h"

namespace Quorvex {

// Object names of Orlinda's commands and menus.
namespace OrlindaActions {
using namespace BrowserActions;
inline constexpr const char* kOpen = "Open1";
inline constexpr const char* kClose = "Close1";
inline constexpr const char* kChecksum = "Checksum1";
inline constexpr const char* kExtract = "ExtractSelected1";
inline constexpr const char* kProperties = "Properties1";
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

namespace Orlinda {

class Tfrm_Main : public TBrowserMainForm {
public:
    Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, IOrlindaDialogs& dialogs,
              std::vector<std::string> arguments, std::string programFolder);

    void AttachView(IOrlindaView& view);

    // Window life.
    void Created();
    void StartUp() override;
    std::string Caption() const override;

    // Images.
    void OpenClicked();
    void OpenImage(const std::string& path, std::function<void()> loaded = nullptr);
    void CloseImage();
    void FilesDropped(const std::vector<std::string>& paths);

    // The list and the tree.
    std::int64_t GetFolderSize(const std::string& dir);
    void TreeEntered();
    void ListEntered();
    void PopupOpening();
    void FileMenuOpening();

    // Commands.
    void ExtractToFolder(const std::string& folder);
    void ChecksumClicked();

    bool IsAudio() const { return m_isAudio; }

private:
    void BuildActionTable();
    bool ShowsFolders() const override { return !m_isAudio; }
    bool CanExtractAll() const override { return !m_browser.list.Entries().empty(); }
    void EnableSelectionCommands(bool enabled) override;
    void Extracted(bool completed) override;
    void Load(const std::string& path, int attempt, std::function<void()> loaded);
    bool Reactivate();
    void ShowLoaded(const std::string& path, const ImageLoadResult& result);
    void ProcessCommandLine();

    IOrlindaDialogs& m_dialogs;
    IOrlindaView* m_view = nullptr;
    std::vector<std::string> m_arguments;
    std::string m_lastChosenImage;
    bool m_isAudio = false;
};

} // namespace Orlinda

// The "Orlinda" keys: sizes only where present.
OrlindaWindowSettings ReadOrlindaWindowSettings(const TSettingsFile& settings);
void WriteOrlindaWindowState(TSettingsFile& settings, const OrlindaWindowState& state);

} // namespace Quorvex
