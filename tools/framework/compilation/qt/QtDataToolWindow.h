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

class QtDataToolWindow : public QtMainView<IDataToolView> {
public:
    void SetDriveItems(const std::vector<std::string>& items, int selected) override;
    void SetSpeedItems(const std::vector<std::string>& items, int selected) override;
    int SelectedSpeed() const override;
    void ShowProcessPanel(bool shown) override;
    void SetDiscItems(const std::vector<std::string>& items) override;
    IRunPanelView& RunPanelView() override;

protected:
    // belowEditor adds the tool's widgets under the editor on its page.
    // The tool's window attaches itself to its presenter when built.
    QtDataToolWindow(TDataToolMainForm& presenter,
                     const std::function<void(QWidget& page, QVBoxLayout& layout)>& belowEditor = {});

    QtCompilationEditor& Editor() { return *m_editor; }

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildToolbar();

    TDataToolMainForm& m_presenter;
    QtCompilationEditor* m_editor;
    QStackedWidget* m_pages;
    QToolBar* m_toolbar;
    QComboBox* m_drive;
    QComboBox* m_speed;
    QtRunPanel* m_panel;
    bool m_shown = false;
};

} // namespace Quorvex
