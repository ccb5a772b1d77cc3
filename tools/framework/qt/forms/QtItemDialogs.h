// The windows of the compilation item dialogs: the add dialog's file
// browser, the properties of one or several entries, the one-line prompt.
#pragma once

#include "tools/framework/forms/ItemDialogs.h"
#include "tools/framework/qt/forms/QtModalForm.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QItemSelectionModel;
class QTreeView;

namespace Quorvex {

class QtAddDialog : public QtModalForm, public IAddView {
public:
    QtAddDialog(QWidget* parent, Tfrm_Add& presenter);

    void SetCaption(const std::string& text) override;
    void SetButtonTexts(const std::string& add, const std::string& finish) override;
    void SetViewItems(const std::vector<std::string>& items) override;
    void SetFilterItems(const std::vector<std::string>& items, int selected) override;
    void SetViewStyle(int style) override;
    void SetSize(int width, int height) override;
    int Width() const override { return width(); }
    int Height() const override { return height(); }
    void ShowFolder(const std::vector<Breadcrumb>& crumbs, const std::vector<BrowserEntry>& entries) override;
    void SetAddEnabled(bool enabled) override;
    void Close() override { CloseForm(); }

protected:
    void done(int result) override;

private:
    void SelectionChanged();

    Tfrm_Add& m_presenter;
    QHBoxLayout* m_crumbs;
    QStandardItemModel* m_model;
    QItemSelectionModel* m_selection;
    QStackedWidget* m_views;
    QListView* m_list;
    QTreeView* m_details;
    QComboBox* m_viewStyle;
    QComboBox* m_filterBox;
    QPushButton* m_add;
    QPushButton* m_finish;
    bool m_filling = false;
};

class QtPropertiesDialog : public QtModalForm, public IPropertiesView {
public:
    QtPropertiesDialog(QWidget* parent, Tfrm_Properties& presenter);

    void SetCaption(const std::string& text) override;
    void SetTexts(const std::vector<std::string>& labels, const std::string& hidden, const std::string& ok) override;
    void SetPriorityItems(const std::vector<std::string>& items) override;
    void SetFields(const std::string& name, const std::string& source, const std::string& size, const std::string& type,
                   const std::string& modified) override;
    void SetPriority(int index) override;
    int Priority() const override;
    void SetHidden(bool hidden) override;
    bool Hidden() const override;
    void SetIconFor(const std::string& path, bool folder) override;
    void Close() override { CloseForm(); }

protected:
    // Escape answers OK; the close box leaves everything as it was.
    void keyPressEvent(QKeyEvent* event) override;

private:
    Tfrm_Properties& m_presenter;
    QLabel* m_icon;
    std::vector<QLabel*> m_labels;
    std::vector<QLineEdit*> m_fields;
    QComboBox* m_priority;
    QCheckBox* m_hidden;
    QPushButton* m_ok;
};

class QtMultiPropertiesDialog : public QtModalForm, public IMultiPropertiesView {
public:
    QtMultiPropertiesDialog(QWidget* parent, Tfrm_MultiProperties& presenter);

    void SetCaption(const std::string& text) override;
    void SetTexts(const std::vector<std::string>& labels, const std::string& priority, const std::string& hidden,
                  const std::string& ok) override;
    void SetPriorityItems(const std::vector<std::string>& items) override;
    void SetFields(const std::string& name, const std::string& files, const std::string& folders,
                   const std::string& size) override;
    void SetPriority(int index) override;
    int Priority() const override;
    bool Hidden() const override;
    void Close() override { CloseForm(); }

protected:
    // Escape answers OK; the close box leaves everything as it was.
    void keyPressEvent(QKeyEvent* event) override;

private:
    Tfrm_MultiProperties& m_presenter;
    std::vector<QLabel*> m_labels;
    std::vector<QLineEdit*> m_fields;
    QLabel* m_priorityLabel;
    QComboBox* m_priority;
    QCheckBox* m_hidden;
    QPushButton* m_ok;
};

class QtInputDialog : public QtModalForm, public IInputView {
public:
    QtInputDialog(QWidget* parent, Tfrm_Input& presenter);

    void SetCaption(const std::string& text) override;
    void SetLabel(const std::string& text) override;
    void SetText(const std::string& text) override;
    std::string Text() const override;
    void SetButtonTexts(const std::string& ok, const std::string& cancel) override;
    void Close() override { CloseForm(); }

protected:
    void reject() override;

private:
    Tfrm_Input& m_presenter;
    QLabel* m_label;
    QLineEdit* m_edit;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace Quorvex
