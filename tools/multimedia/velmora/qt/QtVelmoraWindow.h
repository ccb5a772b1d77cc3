// Velmora's main window: menus, the toolbar with the drive and speed boxes,
// the compilation editor with the kind's disc sizes, and the progress panel
// of a burn run.
#pragma once

#include <memory>

#include "tools/multimedia/velmora/VelmoraMain.h"
#include "tools/framework/qt/forms/QtMainView.h"
#include "tools/framework/qt/forms/QtModalForm.h"

class QComboBox;
class QStackedWidget;
class QToolBar;

namespace Quorvex {
class QtCompilationEditor;
class QtRunPanel;
} // namespace Quorvex

namespace Velmora {

// The adding, prepare and options dialogs as modal windows.
class QtMediaDialogs : public IMediaDialogs, public Quorvex::QtDialogParent {
public:
    void Run(Quorvex::Tfrm_Adding& form) override;
    void Run(Quorvex::Tfrm_Prepare& form) override;
    void Run(MediaOptionsForm& form) override;
};

class QtVelmoraWindow : public Quorvex::QtRecorderView<IVelmoraView> {
public:
    explicit QtVelmoraWindow(Tfrm_Main& presenter);

    void ShowProcessPanel(bool shown) override;
    void SetDiscItems(const std::vector<std::string>& items) override;
    Quorvex::IRunPanelView& RunPanelView() override;
    // Names of the text tables no object of the window carries.
    const std::vector<std::string>& UnmatchedTexts() const { return m_unmatched; }

protected:
    void FirstShown() override { m_presenter.Shown(); }
    bool CloseAllowed() override { return m_presenter.CloseQuery(); }
    void WindowClosing() override;

private:
    Tfrm_Main& m_presenter;
    Quorvex::QtCompilationEditor* m_editor;
    QStackedWidget* m_pages;
    QToolBar* m_toolbar;
    Quorvex::QtRunPanel* m_panel;
    bool m_filling = false;
    std::vector<std::string> m_unmatched;
};

} // namespace Velmora
