// Draviko's main window: menus, the toolbar with the drive and speed
// boxes, the image view with its capacity display, and the progress view
// of a run.
#pragma once

#include "tools/image/draviko/DravikoMain.h"
#include "tools/framework/qt/forms/QtMainView.h"
#include "tools/framework/qt/forms/QtModalForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedWidget;
class QToolBar;

namespace Quorvex {

class QtRunPanel;

// Runs the presenter's dialogs as Qt windows over a parent widget. The type of the form picks the
// Run overload, and ChooseColor returns nothing when the user cancels.
class QtDravikoDialogs : public IDravikoDialogs, public QtDialogParent {
public:
    using QtDialogParent::QtDialogParent;
    void Run(Tfrm_DravikoOptions& form) override;
    void Run(Tfrm_ImagePrepare& form) override;
    std::optional<unsigned> ChooseColor(unsigned current) override;
};

// The presenter's view on the Qt side. It holds the presenter by reference, so the presenter has
// to outlive the window.
class QtDravikoWindow : public QtRecorderView<IDravikoView> {
public:
    explicit QtDravikoWindow(Draviko::Tfrm_Main& presenter);

    void ShowProcessPanel(bool shown) override;
    void SetImagePath(const std::string& path) override;
    void SetDiscItems(const std::vector<std::string>& items) override;
    void SelectDisc(int index) override;
    int SelectedDisc() const override;
    void SetDiscBoxEnabled(bool enabled) override;
    void SetCapacity(int percent, unsigned color, const std::string& hint) override;
    void SetTotal(const std::string& text) override;
    void SetFree(const std::string& text) override;
    IRunPanelView& RunPanelView() override;

protected:
    // This hook and the next just forward, so what happens on opening and whether closing is
    // allowed is decided in the presenter.
    void FirstShown() override { m_presenter.Shown(); }
    bool CloseAllowed() override { return m_presenter.CloseQuery(); }
    void WindowClosing() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolbar();
    QWidget* BuildImagePanel();

    Draviko::Tfrm_Main& m_presenter;
    // Page 0 is the image panel and page 1 the run panel, in the order the constructor adds them.
    QStackedWidget* m_pages;
    QToolBar* m_toolbar = nullptr;
    QLineEdit* m_image = nullptr;
    QProgressBar* m_wheel = nullptr;
    QComboBox* m_discSize = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_free = nullptr;
    QtRunPanel* m_panel = nullptr;
    // True while code fills or selects in m_discSize, so that its change signal is not taken for a
    // user's choice.
    bool m_filling = false;
};

} // namespace Quorvex
