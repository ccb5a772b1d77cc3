// Selvaro's window: menus and toolbar from the action table with the drive
// and speed boxes, the track list with its note and the disc-time gauge,
// and the progress panel of a burn run; its dialogs (adding progress,
// options, CD-Text) as modal windows over it.
#pragma once

#include "tools/multimedia/selvaro/SelvaroMain.h"
#include "tools/framework/qt/forms/QtMainView.h"
#include "tools/framework/qt/forms/QtModalForm.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QToolBar;
class QTreeWidget;

namespace Quorvex {
class QtRunPanel;
}

namespace Selvaro {

class QtSelvaroDialogs : public ISelvaroDialogs, public Quorvex::QtDialogParent {
public:
    void Run(Tfrm_Progress& form) override;
    void Run(Tfrm_Options& form) override;
    void Run(Tfrm_CDText& form) override;
    bool ChooseColor(std::uint32_t& color) override;
    void ShowFileProperties(const std::string& path) override;
};

class QtSelvaroWindow : public Quorvex::QtRecorderView<ISelvaroView> {
public:
    explicit QtSelvaroWindow(Tfrm_Main& presenter);

    void SetDriveItems(const std::vector<std::string>& items, int selected) override;
    void SetSpeedItems(const std::vector<std::string>& items, int selected) override;
    void ShowProcessPanel(bool shown) override;
    void SetDiscItems(const std::vector<std::string>& items, int selected) override;
    void SetRows(const std::vector<TrackRow>& rows) override;
    void SetGauge(const GaugeDisplay& gauge) override;
    void SetNoteVisible(bool visible) override;
    void SetSelectionSummary(const std::string& text) override;
    void SetCommandEnabled(const std::string& name, bool enabled) override;
    void ApplyWindowSettings(const SelvaroWindow& window) override;
    Quorvex::IRunPanelView& RunPanelView() override;

    // Object names that a text was meant for but no object carries.
    const std::vector<std::string>& UnmatchedTexts() const { return m_unmatched; }

protected:
    void FirstShown() override;
    bool CloseAllowed() override { return m_presenter.CloseQuery(); }
    void WindowClosing() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolbar();
    QWidget* BuildProjectPanel();
    void PlaceNote();

    Tfrm_Main& m_presenter;
    QStackedWidget* m_pages = nullptr;
    QToolBar* m_toolbar = nullptr;
    QComboBox* m_disc = nullptr;
    QTreeWidget* m_list = nullptr;
    QLabel* m_note = nullptr;
    QProgressBar* m_gauge = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_free = nullptr;
    QLabel* m_current = nullptr;
    Quorvex::QtRunPanel* m_panel = nullptr;
    bool m_filling = false;
    std::vector<std::string> m_unmatched;
};

} // namespace Selvaro
