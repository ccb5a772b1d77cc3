// Pellova's main window: menus, the toolbar with the source drive box, the
// disc panel with the destination box, and the progress panel of a copy;
// and the options dialog.
#pragma once

#include <QDialog>

#include "tools/data/pellova/PellovaMain.h"
#include "tools/data/pellova/PellovaOptions.h"
#include "tools/framework/qt/forms/QtMainView.h"
#include "tools/framework/qt/forms/QtModalForm.h"
#include "tools/framework/qt/forms/QtOptionPages.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolBar;

namespace Quorvex {

class QtLogView;

// Takes and returns its settings as one CopyOptionsValues: SetValues fills the controls and Values
// reads them back. What the controls mean to a copy stays with the Tfrm_CopyOptions presenter.
class QtCopyOptionsDialog : public QtRetryOptionsDialog<ICopyOptionsView> {
public:
    QtCopyOptionsDialog(QWidget* parent, Tfrm_CopyOptions& presenter);

    void SetTexts(const std::map<std::string, std::string>& texts) override;
    void SetValues(const CopyOptionsValues& values) override;
    CopyOptionsValues Values() const override;
    void SetReadModeEnabled(bool enabled) override;

private:
    // None of these pointers has an initialiser, so the constructor has to assign each one before
    // SetTexts, SetValues or Values may run.
    QCheckBox* m_burnProof;
    QCheckBox* m_direct;
    QCheckBox* m_eject;
    QCheckBox* m_opc;
    QComboBox* m_read;
    QSpinBox* m_copies;
    QLineEdit* m_temp;
    QCheckBox* m_retry;
    QCheckBox* m_blank;
};

// Implements the presenter side's dialog interface with Qt windows, so code that opens the options
// through IPellovaDialogs needs no Qt types.
class QtPellovaDialogs : public IPellovaDialogs, public QtDialogParent {
public:
    void Run(Tfrm_CopyOptions& form) override;
};

// The window is the passive side of Tfrm_Main. The presenter changes it through the IPellovaView
// overrides, and the window asks the presenter before it closes.
class QtPellovaWindow : public QtRecorderView<IPellovaView> {
public:
    explicit QtPellovaWindow(Pellova::Tfrm_Main& presenter);

    void SetDestinationItems(const std::vector<std::string>& items, int selected) override;
    void SetDiscPanel(const SourceDiscPanel& panel) override;
    void ShowProgressPanel(bool shown) override;
    void SetAction(const std::string& text) override;
    void SetImageProgress(int value) override;
    void SetDiscProgress(int value) override;
    void SetImageWritten(const std::string& text) override;
    void SetDiscWritten(const std::string& text) override;
    void SetImageRowEnabled(bool enabled) override;
    void SetElapsed(const std::string& text) override;
    void SetCancel(bool visible, bool enabled) override;
    bool CancelEnabled() const override;
    void SetAdvanceVisible(bool visible) override;
    void SetCopyEnabled(bool enabled) override;
    void SetInfoEnabled(bool enabled) override;
    void SetShutDownVisible(bool visible) override;
    bool ShutDownChecked() const override;
    ILogView& Log() override;
    void ClearLog() override;

protected:
    void FirstShown() override;
    // The decision to close belongs to the presenter; the window only passes on the answer of
    // CloseQuery.
    bool CloseAllowed() override { return m_presenter.CloseQuery(); }
    void WindowClosing() override { m_presenter.Closing(); }

private:
    QWidget* BuildDiscPanel();
    QWidget* BuildProcessPanel();

    // Held by reference and used again while closing, so the presenter must outlive the window.
    Pellova::Tfrm_Main& m_presenter;
    // The widget pointers from here down to m_advance start without a value. The constructor, with
    // the panels from BuildDiscPanel and BuildProcessPanel, must have set them before a presenter
    // call can reach them.
    QToolBar* m_toolbar;
    QComboBox* m_destination;
    QWidget* m_discPanel;
    QLabel* m_media;
    QLabel* m_status;
    QLabel* m_content;
    QLabel* m_label;
    QWidget* m_process;
    QLabel* m_action;
    QtLogView* m_log;
    QLabel* m_imageCaption;
    QProgressBar* m_image;
    QLabel* m_imageWritten;
    QProgressBar* m_disc;
    QLabel* m_discWritten;
    QLabel* m_elapsed;
    QCheckBox* m_shutDown;
    QLabel* m_shutDownText;
    QPushButton* m_cancel;
    QPushButton* m_advance;
    // Unlike the pointers above, this has a defined value before the constructor body runs.
    bool m_filling = false;
};

} // namespace Quorvex
