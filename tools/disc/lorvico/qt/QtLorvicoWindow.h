// Lorvico's window: drive and speed boxes over three tabs (Disc, Drive,
// Summary) and the Refresh, Copy and Close buttons.
#pragma once

#include "tools/disc/lorvico/LorvicoMain.h"
#include "tools/framework/qt/forms/QtMainView.h"

class QComboBox;
class QPlainTextEdit;
class QProgressBar;
class QTreeWidget;

namespace Quorvex {

class QtLorvicoWindow : public QtRecorderView<ILorvicoMainView> {
public:
    explicit QtLorvicoWindow(Lorvico::Tfrm_Main& presenter);

    void Close() override { close(); }
    void ClearTabs() override;
    void ShowDiscTab(const DiscTab& tab) override;
    void ShowDriveTab(const DriveTab& tab) override;
    void SetSummary(const std::vector<std::string>& lines) override;

protected:
    void FirstShown() override { m_presenter.Shown(); }

private:
    QWidget* BuildDiscPage();
    QWidget* BuildDrivePage();

    Lorvico::Tfrm_Main& m_presenter;
    QTreeWidget* m_info;
    QProgressBar* m_used;
    QTreeWidget* m_disc;
    QTreeWidget* m_driveInfo;
    QTreeWidget* m_media;
    QPlainTextEdit* m_summary;
};

} // namespace Quorvex
