// Ruskelt's window: the toolbar and menus from the action table, the drive
// box, the track list and the status line; the rip window and the options
// dialog as modal forms over it.
#pragma once

#include "tools/multimedia/ruskelt/RuskeltMain.h"
#include "tools/framework/qt/forms/QtMainView.h"

class QComboBox;
class QLabel;
class QTreeWidget;

namespace Ruskelt {

class QtRuskeltWindow : public Quorvex::QtRecorderView<IRuskeltView> {
public:
    explicit QtRuskeltWindow(Tfrm_Main& presenter);

    void SetRows(const std::vector<RowDisplay>& rows) override;
    void SetSelection(const std::vector<bool>& selected) override;
    void SetStatus(const std::string& text) override;
    void SetCommandStates(bool extractSelected, bool extractAll, bool saveImage, bool selectAll) override;
    void SetSortArrow(int column, bool reversed) override;
    void RunFill(Tfrm_Fill& form) override;
    void RunRip(Tfrm_ExtractAudio& form) override;
    void RunOptions(Tfrm_Options& form) override;

    // Object names that a text was meant for but no object carries.
    const std::vector<std::string>& UnmatchedTexts() const { return m_unmatched; }

protected:
    void FirstShown() override { m_presenter.Shown(); }
    void WindowClosing() override;

private:
    void SetEnabled(const char* name, bool enabled);

    Tfrm_Main& m_presenter;
    QTreeWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
    bool m_filling = false;
    std::vector<std::string> m_unmatched;
};

} // namespace Ruskelt
