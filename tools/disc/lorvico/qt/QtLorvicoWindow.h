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

class QtLorvicoWindow : public QtMainView<ILorvicoMainView> {
public:
    explicit QtLorvicoWindow(Lorvico::Tfrm_Main& presenter);

    void SetDriveItems(const std::vector<std::string>& items, int selected) override;
    void SetSpeedItems(const std::vector<std::string>& items, int selected) override;
    int SelectedSpeed() const override;
    void Close() override { close(); }
    void ClearTabs() override;
    void ShowDiscTab(const DiscTab& tab) override;
    void ShowDriveTab(const DriveTab& tab) override;
    void SetSummary(const std::vector<std::string>& lines) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildDiscPage();
    QWidget* BuildDrivePage();

    Lorvico::Tfrm_Main& m_presenter;
    QComboBox* m_drive;
    QComboBox* m_speed;
    QTreeWidget* m_info;
    QProgressBar* m_used;
    QTreeWidget* m_disc;
    QTreeWidget* m_driveInfo;
    QTreeWidget* m_media;
    QPlainTextEdit* m_summary;
    bool m_shown = false;
};

} // namespace Quorvex
