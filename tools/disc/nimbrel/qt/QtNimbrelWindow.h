// Nimbrel's window: a drive box with Verify over the list of unreadable
// files and a status line; and its read-back progress window.
#pragma once

#include "tools/disc/nimbrel/NimbrelMain.h"
#include "tools/framework/qt/forms/QtModalForm.h"
#include "tools/framework/qt/forms/QtMainView.h"

// Declares the Qt side of the verify tool: a main window, a progress dialog, and the runner that
// connects them. The main presenter knows the runner only as INimbrelForms, so it can open the
// dialog without depending on Qt. Both windows keep a reference to their presenter, which must
// outlive them, and implement the view interface it calls back.
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace Quorvex {

class QtVerifyDialog : public QtModalView<Nimbrel::IVerifyView> {
public:
    QtVerifyDialog(QWidget* parent, Nimbrel::Tfrm_Verify& presenter);

    void SetLabels(const std::string& name, const std::string& size, const std::string& files,
                   const std::string& errors, const std::string& cancel) override;
    void SetFile(const std::string& path) override;
    void SetSize(const std::string& text) override;
    void SetFilesCount(std::int64_t count) override;
    void SetErrorCount(std::int64_t count) override;
    void SetCancelEnabled(bool enabled) override;

protected:
    // Replaces the default closing on Esc with a request to cancel.
    void reject() override;

private:
    Nimbrel::Tfrm_Verify& m_presenter;
    // Captions and values are separate labels: SetLabels writes the captions once, while the other
    // setters change the values during the walk.
    QLabel* m_nameLabel;
    QLabel* m_file;
    QLabel* m_sizeLabel;
    QLabel* m_size;
    QLabel* m_filesLabel;
    QLabel* m_files;
    QLabel* m_errorsLabel;
    QLabel* m_errors;
    QPushButton* m_cancel;
};

class QtNimbrelForms : public INimbrelForms, public QtDialogParent {
public:
    // The caller's form is used by reference and must stay alive until the dialog is done.
    void Run(Nimbrel::Tfrm_Verify& form) override;
};

class QtNimbrelWindow : public QtRecorderView<INimbrelView> {
public:
    explicit QtNimbrelWindow(Nimbrel::Tfrm_Main& presenter);

    void Close() override { close(); }
    void SetColumnTexts(const std::array<std::string, 3>& texts) override;
    void SetRows(const std::vector<Nimbrel::VerifyResultRow>& rows) override;
    void SetStatus(const std::string& text) override;
    void ShowSortArrow(int column, bool descending) override;
    void ApplyWindowSettings(const NimbrelWindowSettings& settings) override;
    NimbrelWindowSettings WindowState() const override;

protected:
    // Comes after the constructor has attached the view, as the presenter's Shown requires.
    void FirstShown() override { m_presenter.Shown(); }
    void WindowClosing() override { m_presenter.Closing(); }

private:
    Nimbrel::Tfrm_Main& m_presenter;
    // Created as children of the central widget, so Qt deletes the list and the status label with
    // the window.
    QTreeWidget* m_files;
    QLabel* m_status;
};

} // namespace Quorvex
