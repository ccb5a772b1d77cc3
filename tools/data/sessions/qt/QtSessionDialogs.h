// The windows of the multisession dialog and the session import, and the
// runner that shows them modally over a main window.
#pragma once

#include "tools/data/sessions/SessionDialogs.h"
#include "tools/framework/qt/forms/QtModalForm.h"

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace Quorvex {

class QtMultisessionDialog : public QtModalView<IMultisessionView> {
public:
    QtMultisessionDialog(QWidget* parent, Tfrm_Multisession& presenter);

    void SetTexts(const std::string& message, const std::string& media, const std::string& ok,
                  const std::string& cancel) override;
    void AddSession(const std::string& line) override;
    void SelectSession(int index) override;
    int SelectedSession() const override;

protected:
    // Escape is the Cancel button; the close box answers nothing.
    void keyPressEvent(QKeyEvent* event) override;

private:
    Tfrm_Multisession& m_presenter;
    QLabel* m_message;
    QListWidget* m_sessions;
    QLabel* m_media;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

class QtSessionDialogRunner : public ISessionDialogRunner {
public:
    explicit QtSessionDialogRunner(QWidget* mainWindow = nullptr) : m_mainWindow(mainWindow) {}

    void Run(Tfrm_Multisession& form) override;
    // The borderless "pnl_Scan" wait panel with the status line.
    void Run(Tfrm_Import& form) override;

private:
    QWidget* m_mainWindow;
};

} // namespace Quorvex
