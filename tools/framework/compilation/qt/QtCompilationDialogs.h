// The windows of the compilation tools' dialogs: adding, preparing and the
// options, each a thin view over its presenter.
#pragma once

#include <map>

#include "tools/framework/compilation/AddingDialog.h"
#include "tools/framework/compilation/OptionsDialog.h"
#include "tools/framework/compilation/PrepareDialog.h"
#include "tools/framework/qt/forms/QtModalForm.h"

// Forward declarations are enough here because the classes below hold these widgets only by
// pointer.
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

namespace Quorvex {

// The presenter is kept by reference, so it must outlive the dialog.
class QtAddingDialog : public QtModalView<IAddingView> {
public:
    QtAddingDialog(QWidget* parent, Tfrm_Adding& presenter);

    void SetTexts(const std::vector<std::string>& labels, const std::string& cancel) override;
    void SetName(const std::string& text) override;
    void SetPath(const std::string& text) override;
    void SetFileCount(const std::string& text) override;
    void SetWarningCount(const std::string& text) override;
    // The answer is the return value, so the call has to wait until the question is settled.
    ReplaceAnswer AskReplace(const std::string& text) override;

protected:
    void reject() override;

private:
    Tfrm_Adding& m_presenter;
    std::vector<QLabel*> m_labels;
    QLabel* m_name;
    QLabel* m_path;
    QLabel* m_files;
    QLabel* m_warnings;
    QPushButton* m_cancel;
};

// Joins the modal form and the view interface itself, where the other two dialogs get both from
// QtModalView.
class QtPrepareDialog : public QtModalForm, public IPrepareView {
public:
    QtPrepareDialog(QWidget* parent, Tfrm_Prepare& presenter);

    void SetCancelText(const std::string& text) override;
    void SetStatus(const std::string& text) override;
    void SetCancelEnabled(bool enabled) override;
    // Part of the view interface; it hands over to the form's own CloseForm, so the presenter can
    // end the dialog without knowing about Qt.
    void Close() override { CloseForm(); }

protected:
    void reject() override;

private:
    Tfrm_Prepare& m_presenter;
    QLabel* m_status;
    QPushButton* m_cancel;
};

// Pages, combos and other controls are addressed by string name, so the presenter needs no widget
// types. A name used by the presenter has to match one known here.
class QtOptionsDialog : public QtModalView<IOptionsView> {
public:
    QtOptionsDialog(QWidget* parent, IOptionsPresenter& presenter, DataTool tool);

    void SetTexts(const std::map<std::string, std::string>& texts) override;
    void SetItems(const std::string& combo, const std::vector<std::string>& items) override;
    void SetPageVisible(const std::string& page, bool visible) override;
    void SetEnabled(const std::string& control, bool enabled) override;
    void SetChecked(const std::string& control, bool checked) override;
    bool Checked(const std::string& control) const override;
    void SetIndex(const std::string& combo, int index) override;
    int Index(const std::string& combo) const override;
    void SetText(const std::string& control, const std::string& text) override;
    std::string Text(const std::string& control) const override;
    void SetDateTime(const std::string& control, TDateTime value) override;
    TDateTime DateTime(const std::string& control) const override;
    void InsertAtCaret(const std::string& control, const std::string& text) override;

private:
    // Gives back a plain QWidget, so code that needs a check state, an index or a text must first
    // cast to the concrete widget type.
    QWidget* Control(const std::string& name) const;

    IOptionsPresenter& m_presenter;
    QTabWidget* m_pages;
    // Pages and their titles are kept under string keys beside the tab widget, because a tab index
    // shifts as soon as a tab before it is inserted or removed.
    std::map<std::string, QWidget*> m_pageWidgets;
    std::map<std::string, QString> m_pageTitles;
};

} // namespace Quorvex
