// Orlinda's main window: the toolbar, the folder tree beside the list of
// one folder, the status line, and the modal dialogs it opens.
#pragma once

#include "tools/framework/qt/forms/QtBrowserPanes.h"
#include "tools/framework/qt/forms/QtImageDialogs.h"
#include "tools/image/orlinda/OrlindaMain.h"
#include "tools/framework/qt/forms/QtMainView.h"

class QToolBar;

namespace Quorvex {

class QtOrlindaDialogs : public QtBrowserDialogs<IOrlindaDialogs> {
public:
    using QtBrowserDialogs::QtBrowserDialogs;
    void RunChecksum(Tfrm_Checksum& form) override;
};

class QtOrlindaWindow : public QtMainView<QtBrowserPaneView<IOrlindaView>> {
public:
    explicit QtOrlindaWindow(Orlinda::Tfrm_Main& presenter);

    void SetDriveItems(const std::vector<std::string>&, int) override {}
    void SetSpeedItems(const std::vector<std::string>&, int) override {}
    int SelectedSpeed() const override { return 0; }

    void SetTree(const std::vector<FolderNode>& roots, bool audio) override;

protected:
    void FirstShown() override;
    void WindowClosing() override { m_presenter.Closing(); }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ApplyTranslation();
    // Accepts a drag of files and opens the first on its drop; false for
    // any other event.
    bool TakeDrop(QEvent* event);

    Orlinda::Tfrm_Main& m_presenter;
    QToolBar* m_toolbar;
};

} // namespace Quorvex
