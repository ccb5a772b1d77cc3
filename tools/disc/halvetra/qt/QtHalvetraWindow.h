// Halvetra's main window: the toolbar, the drive and content boxes, the
// folder tree beside the list, the status line, and the modal dialogs it
// opens.
#pragma once

#include "tools/disc/halvetra/HalvetraMain.h"
#include "tools/framework/qt/forms/QtBrowserPanes.h"
#include "tools/framework/qt/forms/QtImageDialogs.h"
#include "tools/framework/qt/forms/QtMainView.h"

class QComboBox;
class QToolBar;

namespace Quorvex {

using QtHalvetraDialogs = QtBrowserDialogs<IHalvetraDialogs>;

class QtHalvetraWindow : public QtRecorderView<QtBrowserPaneView<IHalvetraView>> {
public:
    explicit QtHalvetraWindow(Halvetra::Tfrm_Main& presenter);

    void SetContentItems(const std::vector<std::string>& items, int selected) override;
    void SetTreeVisible(bool visible) override;
    void SetTree(const std::vector<FolderNode>& roots) override;

protected:
    void FirstShown() override;
    void WindowClosing() override { m_presenter.Closing(); }

private:
    Halvetra::Tfrm_Main& m_presenter;
    QToolBar* m_toolbar;
    QComboBox* m_content;
};

} // namespace Quorvex
