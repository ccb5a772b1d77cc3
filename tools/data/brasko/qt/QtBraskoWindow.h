// Brasko's main window: menus, the toolbar with the drive and speed boxes,
// the compilation editor, and the progress panel of a burn run.
#pragma once

#include <QMainWindow>

#include "tools/data/brasko/BraskoMain.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolBar;

namespace Quorvex {

class QtCompilationEditor;
class QtLogView;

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
    void SetAction(const std::string& text) override;
    void SetDiscProgress(int value, int maximum) override;
    void SetBufferProgress(int value, int maximum) override;
    void SetDiscProgressLabel(const std::string& text) override;
    void SetBufferLabel(const std::string& text) override;
    void SetUsage(const std::string& text) override;
    void SetWritten(const std::string& text) override;
    void SetElapsed(const std::string& text) override;
    void SetRemaining(const std::string& text) override;
    void SetCancel(bool visible, bool enabled) override;
    bool CancelEnabled() const override;
    void SetAdvanceVisible(bool visible) override;
    void SetOptionsVisible(bool visible) override;
    bool VerifyChecked() const override;
    void SetVerifyChecked(bool checked) override;
    bool ShutDownChecked() const override;
    ILogView& Log() override;
    void ClearLog() override;
    void ApplyTheme(const std::string& styleSheetFile) override;
    void Close() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildToolbar();
    QWidget* BuildProcessPanel();

    Tfrm_Main& m_presenter;
    QtCompilationEditor* m_editor;
    QStackedWidget* m_pages;
    QToolBar* m_toolbar;
    QComboBox* m_drive;
    QComboBox* m_speed;
    QLabel* m_action;
    QtLogView* m_log;
    QLabel* m_discLabel;
    QLabel* m_written;
    QProgressBar* m_disc;
    QLabel* m_bufferLabel;
    QLabel* m_usage;
    QProgressBar* m_buffer;
    QLabel* m_elapsed;
    QLabel* m_remaining;
    QWidget* m_options;
    QCheckBox* m_verify;
    QCheckBox* m_shutDown;
    QPushButton* m_cancel;
    QPushButton* m_advance;
    bool m_shown = false;
    bool m_filling = false;
};

} // namespace Quorvex
