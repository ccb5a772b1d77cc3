// Brasko's main window: menus, the toolbar with the drive and speed boxes,
// the compilation editor, and the progress panel of a burn run.
#pragma once

#include <QMainWindow>

#include "tools/data/brasko/BraskoMain.h"

class QComboBox;
class QStackedWidget;
class QToolBar;

namespace Quorvex {

class QtCompilationEditor;
class QtRunPanel;

// The compilation dialogs as modal windows over the main window.
class QtBraskoDialogs : public IBraskoDialogs {
public:
    explicit QtBraskoDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }
    void Run(Tfrm_Adding& form) override;
    void Run(Tfrm_Prepare& form) override;
    void Run(Tfrm_Options& form) override;

private:
    QWidget* m_parent;
};

class QtBraskoWindow : public QMainWindow, public IBraskoView {
public:
    explicit QtBraskoWindow(Tfrm_Main& presenter);

    void SetCaption(const std::string& text) override;
    void SetDriveItems(const std::vector<std::string>& items, int selected) override;
    void SetSpeedItems(const std::vector<std::string>& items, int selected) override;
    int SelectedSpeed() const override;
    void ShowProcessPanel(bool shown) override;
    void SetBootTool(bool boot) override;
    void SetDiscItems(const std::vector<std::string>& items) override;
    IRunPanelView& RunPanelView() override;
    void ApplyTheme(const std::string& styleSheetFile) override;
    void Close() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildToolbar();

    Tfrm_Main& m_presenter;
    QtCompilationEditor* m_editor;
    QStackedWidget* m_pages;
    QToolBar* m_toolbar;
    QComboBox* m_drive;
    QComboBox* m_speed;
    QtRunPanel* m_panel;
    bool m_shown = false;
    bool m_filling = false;
};

} // namespace Quorvex
