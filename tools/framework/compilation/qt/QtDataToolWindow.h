// What the data tools' main windows have alike: the menus and the toolbar
// with the drive and speed boxes, the compilation editor and the progress
// panel of a run on two pages, the saved size, and closing.
#pragma once

#include <functional>

#include "tools/framework/compilation/DataToolMain.h"
#include "tools/framework/qt/forms/QtMainView.h"

class QComboBox;
class QStackedWidget;
class QToolBar;
class QVBoxLayout;

namespace Quorvex {

class QtCompilationEditor;
class QtRunPanel;

class QtDataToolWindow : public QtRecorderView<IDataToolView> {
public:
    void ShowProcessPanel(bool shown) override;
    void SetDiscItems(const std::vector<std::string>& items) override;
    IRunPanelView& RunPanelView() override;

protected:
    // belowEditor adds the tool's widgets under the editor on its page.
    // The tool's window attaches itself to its presenter when built.
    QtDataToolWindow(TDataToolMainForm& presenter,
                     const std::function<void(QWidget& page, QVBoxLayout& layout)>& belowEditor = {});

    QtCompilationEditor& Editor() { return *m_editor; }

    void FirstShown() override { m_presenter.Shown(); }
    bool CloseAllowed() override { return m_presenter.CloseQuery(); }
    void WindowClosing() override;

private:
    void BuildToolbar();

    TDataToolMainForm& m_presenter;
    QtCompilationEditor* m_editor;
    QStackedWidget* m_pages;
    QToolBar* m_toolbar;
    QtRunPanel* m_panel;
};

} // namespace Quorvex
