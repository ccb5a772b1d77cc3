// Quentil's main window: menus, the toolbar, the compilation editor, and
// the progress panel of a build.
#pragma once

#include <QMainWindow>

#include "tools/image/quentil/QuentilMain.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolBar;

namespace Quorvex {

class QtCompilationEditor;
class QtLogView;

namespace Quentil {

class QtQuentilWindow : public QMainWindow, public IQuentilView {
public:
    explicit QtQuentilWindow(Tfrm_Main& presenter);

    void SetCaption(const std::string& text) override;
    void SetDriveItems(const std::vector<std::string>&, int) override {}
    void SetSpeedItems(const std::vector<std::string>&, int) override {}
    int SelectedSpeed() const override { return -1; }
    void ShowProcessPanel(bool shown) override;
    void SetBootTool(bool boot) override;
    void SetDiscItems(const std::vector<std::string>& items) override;
    void SetAction(const std::string& text) override;
    void SetDiscProgress(int value) override;
    void SetWritten(const std::string& text) override;
    void SetElapsed(const std::string& text) override;
    void SetRemaining(const std::string& text) override;
    void SetCancel(bool visible, bool enabled) override;
    bool CancelEnabled() const override;
    void SetAdvanceVisible(bool visible) override;
    void SetOptionsVisible(bool visible) override;
    bool ShutDownChecked() const override;
    ILogView& Log() override;
    void ClearLog() override;
    void Beep(bool error) override;
    void ApplyTheme(const std::string& styleSheetFile) override;
    void ApplyIcons(IconSet set) override;
    void Close() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildProcessPanel();

    Tfrm_Main& m_presenter;
    QtCompilationEditor* m_editor;
    QStackedWidget* m_pages;
    QToolBar* m_toolbar;
    QLabel* m_action;
    QtLogView* m_log;
    QLabel* m_written;
    QProgressBar* m_disc;
    QLabel* m_elapsed;
    QLabel* m_remaining;
    QWidget* m_options;
    QCheckBox* m_shutDown;
    QPushButton* m_cancel;
    QPushButton* m_advance;
    bool m_shown = false;
};

} // namespace Quentil
} // namespace Quorvex
