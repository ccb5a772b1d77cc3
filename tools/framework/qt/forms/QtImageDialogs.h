// The windows of the browsers' shared forms: the extraction dialog, the
// verify dialog and the read-only properties of one list entry.
#pragma once

#include "tools/framework/forms/BrowserPaneView.h"
#include "tools/framework/forms/EntryPropertiesForm.h"
#include "tools/framework/forms/ExtractForm.h"
#include "tools/framework/forms/VerifyForm.h"
#include "tools/framework/qt/forms/QtModalForm.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTextEdit;

namespace Quorvex {

// The presenter is held by reference, so it must outlive the window. Each setter overrides one of
// IExtractView, through which the presenter can drive the window without knowing any Qt class.
class QtExtractDialog : public QtModalView<IExtractView> {
public:
    QtExtractDialog(QWidget* parent, Tfrm_ExtractAudio& presenter);

    void SetTexts(const std::string& total, const std::string& cancel) override;
    void SetEntryName(const std::string& text) override;
    void SetEntryProgress(int percent, const std::string& text) override;
    void SetTotalProgress(int position, int maximum) override;
    void SetPosition(const std::string& text) override;
    void SetElapsed(const std::string& text) override;
    void SetCancelEnabled(bool enabled) override;
    void AddNote(const std::string& text) override;
    void Close() override;

protected:
    // QDialog sends both Escape and the title bar's close button to reject(), so this override
    // takes the place of the default closing in both cases.
    void reject() override;

private:
    Tfrm_ExtractAudio& m_presenter;
    QLabel *m_name, *m_percent, *m_total, *m_of, *m_elapsed;
    QProgressBar *m_entryBar, *m_totalBar;
    QListWidget* m_notes;
    QPushButton* m_cancel;
};

class QtEntryVerifyDialog : public QtModalView<IVerifyView> {
public:
    QtEntryVerifyDialog(QWidget* parent, Tfrm_Verify& presenter);

    void AddLine(const std::string& text, std::uint32_t color) override;
    void SetName(const std::string& text) override;
    void SetFiles(const std::string& text) override;
    void SetErrors(const std::string& text) override;
    void SetButton(const std::string& text, bool enabled, bool focused) override;
    void Close() override;

protected:
    // As in the extraction dialog, Escape and the close button end up here rather than in
    // QDialog's own reject().
    void reject() override;

private:
    Tfrm_Verify& m_presenter;
    QLabel *m_name, *m_files, *m_errors;
    QTextEdit* m_log;
    QPushButton* m_button;
};

class QtEntryPropertiesDialog : public QtModalView<IEntryPropertiesView> {
public:
    QtEntryPropertiesDialog(QWidget* parent, Tfrm_EntryProperties& presenter);

    void SetTexts(const std::string& type, const std::string& source, const std::string& size,
                  const std::string& modified, const std::string& ok) override;
    void SetFields(const std::string& name, const std::string& type, const std::string& source, const std::string& size,
                   const std::string& modified) override;
    void SetIconFor(const std::string& name, bool folder) override;
    void Close() override;

private:
    QLabel* m_icon;
    // One caption each for type, source, size and modified, the four that SetTexts passes. The
    // name is the fifth field and gets no caption text.
    QLabel* m_labels[4];
    QLineEdit *m_name, *m_type, *m_source, *m_size, *m_modified;
    QPushButton* m_ok;
};

// The browsers' dialogs run modally over the main window; Dialogs is the
// tool's dialog interface.
template <class Dialogs>
class QtBrowserDialogs : public Dialogs, public QtDialogParent {
public:
    using QtDialogParent::QtDialogParent;
    // The three overrides differ only in the dialog class they name. This works because each of
    // these classes has a constructor taking a parent and its own presenter; a new dialog needs
    // the same shape. Dialogs must declare the three methods virtual with these signatures, or the
    // instantiation does not compile.
    void RunExtract(Tfrm_ExtractAudio& form) override { RunDialog<QtExtractDialog>(m_parent, form); }
    void RunVerify(Tfrm_Verify& form) override { RunDialog<QtEntryVerifyDialog>(m_parent, form); }
    void RunProperties(Tfrm_EntryProperties& form) override { RunDialog<QtEntryPropertiesDialog>(m_parent, form); }

protected:
    // Gives a tool's derived class the same parent window for dialogs of its own.
    QWidget* Parent() const { return m_parent; }
};

} // namespace Quorvex
