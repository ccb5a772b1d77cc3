// Velmora's main window: menus, the toolbar with the drive and speed boxes,
// the compilation editor with the kind's disc sizes, and the progress panel
// of a burn run.
#pragma once

#include <memory>

#include "tools/multimedia/velmora/VelmoraMain.h"
#include "tools/framework/qt/forms/QtMainView.h"

class QComboBox;
class QStackedWidget;
class QToolBar;

namespace Quorvex {
class QtCompilationEditor;
class QtRunPanel;
} // namespace Quorvex

namespace Velmora {

// The adding, prepare and options dialogs as modal windows.
class QtMediaDialogs : public IMediaDialogs {
public:
    void SetParent(QWidget* parent) { m_parent = parent; }
    void Run(Quorvex::Tfrm_Adding& form) override;
    void Run(Quorvex::Tfrm_Prepare& form) override;
    void Run(MediaOptionsForm& form) override;

private:
    QWidget* m_parent = nullptr;
};

class QtVelmoraWindow : public Quorvex::QtMainView<IVelmoraView> {
public:
    explicit QtVelmoraWindow(Tfrm_Main& presenter);

    void SetDriveItems(const std::vector<std::string>& items, int selected) override;
    void SetSpeedItems(const std::vector<std::string>& items, int selected) override;
    int SelectedSpeed() const override;
    void ShowProcessPanel(bool shown) override;
    void SetDiscItems(const std::vector<std::string>& items) override;
    Quorvex::IRunPanelView& RunPanelView() override;
    // Names of the text tables no object of the window carries.
    const std::vector<std::string>& UnmatchedTexts() const { return m_unmatched; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Tfrm_Main& m_presenter;
    Quorvex::QtCompilationEditor* m_editor;
    QStackedWidget* m_pages;
    QToolBar* m_toolbar;
    QComboBox* m_drive;
    QComboBox* m_speed;
    Quorvex::QtRunPanel* m_panel;
    bool m_shown = false;
    bool m_filling = false;
    std::vector<std::string> m_unmatched;
};

} // namespace Velmora
