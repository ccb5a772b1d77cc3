// Fennicor's window: menus, the toolbar with the drive box, the image path
// and the disc's description, and the shared progress panel of a backup;
// and the backup options dialog.
#pragma once

#include <QDialog>

#include "tools/disc/fennicor/FennicorMain.h"
#include "tools/framework/qt/forms/QtMainView.h"
#include "tools/framework/qt/forms/QtModalForm.h"
#include "tools/framework/qt/forms/QtOptionPages.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolBar;

namespace Quorvex {

class QtRunPanel;

class QtBackupOptionsDialog : public QtRetryOptionsDialog<IBackupOptionsView> {
public:
    QtBackupOptionsDialog(QWidget* parent, Tfrm_BackupOptions& presenter);

    void SetTexts(const std::map<std::string, std::string>& texts) override;
    void SetValues(const BackupOptions& values) override;
    BackupOptions Values() const override;
    void SetCacheText(const std::string& text) override;
    std::string CacheText() const override;

private:
    QCheckBox* m_fullCapacity;
    QCheckBox* m_lowest;
    QCheckBox* m_blank;
    QCheckBox* m_retry;
    QLineEdit* m_cache;
};

class QtFennicorDialogs : public IFennicorDialogs, public QtDialogParent {
public:
    void Run(Tfrm_BackupOptions& form) override;
};

class QtFennicorWindow : public QtRecorderView<IFennicorView> {
public:
    explicit QtFennicorWindow(Fennicor::Tfrm_Main& presenter);

    void SetDiscPanel(const SourceDiscPanel& panel) override;
    std::string ImagePath() const override;
    void SetImagePath(const std::string& path) override;
    void ShowProgressView(bool shown) override;
    void SetCopyEnabled(bool enabled) override;
    IRunPanelView& Panel() override;
    // The names of the texts no object of the window took.
    const std::vector<std::string>& UnmatchedTexts() const { return m_unmatched; }

protected:
    void FirstShown() override { m_presenter.Shown(); }
    bool CloseAllowed() override { return m_presenter.CloseQuery(); }

private:
    QWidget* BuildTopPanel();

    Fennicor::Tfrm_Main& m_presenter;
    QToolBar* m_toolbar;
    QWidget* m_top;
    QLineEdit* m_image;
    QLabel* m_media;
    QLabel* m_status;
    QLabel* m_content;
    QLabel* m_label;
    QtRunPanel* m_panel;
    std::vector<std::string> m_unmatched;
};

} // namespace Quorvex
