// Tollinda's main window: menus, the toolbar with the drive and speed
// boxes, the compilation editor with the disc count, and the progress
// panel of a run; and the discs dialog.
#pragma once

#include <QMainWindow>

#include "tools/data/tollinda/DiscsDialog.h"
#include "tools/data/tollinda/TollindaMain.h"
#include "tools/framework/qt/forms/QtModalForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolBar;

namespace Quorvex {

class QtCompilationEditor;
class QtLogView;
class QtRunPanel;

class QtDiscsDialog : public QtModalForm, public IDiscsView {
public:
    QtDiscsDialog(QWidget* parent, Tfrm_Discs& presenter);

    void SetCaption(const std::string& text) override;
    void SetTexts(const std::vector<std::pair<std::string, std::string>>& texts) override;
    void SetLines(const std::vector<std::string>& lines) override;
    void SetChecked(int line, bool checked) override;
    bool Checked(int line) const override;
    void Close() override { CloseForm(); }

protected:
    void reject() override;

private:
    Tfrm_Discs& m_presenter;
    QListWidget* m_list;
};

// The spanning tool's dialogs as modal windows over the main window.
class QtTollindaDialogs : public ITollindaDialogs {
public:
    explicit QtTollindaDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }
    void Run(Tfrm_Adding& form) override;
    void Run(Tfrm_Prepare& form) override;
    void Run(Tfrm_Options& form) override;
    void Run(Tfrm_Discs& form) override;

private:
    QWidget* m_parent;
};

class QtTollindaWindow : public QMainWindow, public ITollindaView {
public:
    explicit QtTollindaWindow(TollindaMain& presenter);

    void SetCaption(const std::string& text) override;
    void SetDriveItems(const std::vector<std::string>& items, int selected) override;
    void SetSpeedItems(const std::vector<std::string>& items, int selected) override;
    int SelectedSpeed() const override;
    void ShowProcessPanel(bool shown) override;
    void SetDiscItems(const std::vector<std::string>& items) override;
    void SetRequired(const std::string& text) override;
    IRunPanelView& RunPanelView() override;
    void ApplyTheme(const std::string& styleSheetFile) override;
    void ApplyIcons(IconSet set) override;
    void Close() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildToolbar();

    TollindaMain& m_presenter;
    QtCompilationEditor* m_editor;
    QStackedWidget* m_pages;
    QToolBar* m_toolbar;
    QComboBox* m_drive;
    QComboBox* m_speed;
    QLabel* m_required;
    QtRunPanel* m_panel;
    bool m_shown = false;
    bool m_filling = false;
};

} // namespace Quorvex
