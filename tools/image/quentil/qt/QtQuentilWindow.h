// Quentil's main window: menus, the toolbar, the compilation editor, and
// the progress panel of a build.
#pragma once

#include "tools/image/quentil/QuentilMain.h"
#include "tools/framework/qt/forms/QtMainView.h"

class QStackedWidget;
class QToolBar;

namespace Quorvex {

class QtCompilationEditor;
class QtRunPanel;

namespace Quentil {

class QtQuentilWindow : public QtMainView<IQuentilView> {
public:
    explicit QtQuentilWindow(Tfrm_Main& presenter);

    // The build writes to an image file, so there is no recorder or speed to choose: both lists
    // are dropped, and -1 stands for no selection.
    void SetDriveItems(const std::vector<std::string>&, int) override {}
    void SetSpeedItems(const std::vector<std::string>&, int) override {}
    int SelectedSpeed() const override { return -1; }
    void ShowProcessPanel(bool shown) override;
    void SetBootTool(bool boot) override;
    void SetDiscItems(const std::vector<std::string>& items) override;
    IRunPanelView& RunPanelView() override;

protected:
    void FirstShown() override { m_presenter.Shown(); }
    bool CloseAllowed() override { return m_presenter.CloseQuery(); }
    void WindowClosing() override;

private:
    // Held by reference, so the presenter must outlive the window.
    Tfrm_Main& m_presenter;
    // These four have no initialisers; the constructor body sets them before Attach, and the
    // overrides use them without a null check.
    QtCompilationEditor* m_editor;
    QStackedWidget* m_pages;
    QToolBar* m_toolbar;
    QtRunPanel* m_panel;
};

} // namespace Quentil
} // namespace Quorvex
