// The windows of the compilation item dialogs: the add dialog's file
// browser, the properties of one or several entries, the one-line prompt.
#pragma once

#include "tools/framework/forms/ItemDialogs.h"
#include "tools/framework/qt/forms/QtModalForm.h"

#include <initializer_list>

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

class QtAddDialog : public QtModalView<IAddView> {
public:
    QtAddDialog(QWidget* parent, Tfrm_Add& presenter);

    void SetButtonTexts(const std::string& add, const std::string& finish) override;
    void SetViewItems(const std::vector<std::string>& items) override;
    void SetFilterItems(const std::vector<std::string>& items, int selected) override;
    void SetViewStyle(int style) override;
    void SetSize(int width, int height) override;
    int Width() const override { return width(); }
    int Height() const override { return height(); }
    void ShowFolder(const std::vector<Breadcrumb>& crumbs, const std::vector<BrowserEntry>& entries) override;
    void SetAddEnabled(bool enabled) override;

protected:
    // QDialog's accept() and reject() and the base's CloseForm all end here, so this one override
    // sees the dialog end whichever of them was used.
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
    // The one member with a starting value here; the pointers above have none and must be set by
    // the constructor before a view call uses them.
    bool m_filling = false;
};

// What both properties dialogs show alike: a picture beside the name box,
// labelled read-only rows of those names, the priority and hidden choices
// and OK. Escape answers OK; the close box leaves everything as it was.
template <class View, class Presenter>
class QtPropertiesWindow : public QtModalView<View> {
public:
    void SetPriorityItems(const std::vector<std::string>& items) override;
    void SetPriority(int index) override;
    int Priority() const override;
    // Both dialogs can be asked for this choice, but just QtPropertiesDialog declares a call that
    // sets it beforehand.
    bool Hidden() const override;

protected:
    // The array behind the list lives only until the constructor call ends, so the names must be
    // read there and the list not stored.
    QtPropertiesWindow(QWidget* parent, Presenter& presenter, std::initializer_list<const char*> rows);

    // QDialog turns Escape into reject(), the same way the close box takes, so telling the two
    // apart has to happen at the key press, before the base class gets it.
    void keyPressEvent(QKeyEvent* event) override;
    // The labels in order, then the hidden box's and OK's texts.
    void SetChoiceTexts(const std::vector<std::string>& labels, const std::string& hidden, const std::string& ok);
    // The name first, then the rows in order.
    void SetFieldTexts(const std::vector<std::string>& values);

    Presenter& m_presenter;
    QLabel* m_picture;
    std::vector<QLabel*> m_labels;
    // Filled by position: a list of five texts means the name box and four rows, so its order must
    // follow that of the rows given to the constructor.
    std::vector<QLineEdit*> m_fields;
    QLabel* m_priorityLabel;
    QComboBox* m_priority;
    QCheckBox* m_hidden;
    QPushButton* m_ok;
};

// The member bodies are not in this header; these two lines promise them from a source file. A
// dialog with another view and presenter needs its own instantiation there.
extern template class QtPropertiesWindow<IPropertiesView, Tfrm_Properties>;
extern template class QtPropertiesWindow<IMultiPropertiesView, Tfrm_MultiProperties>;

class QtPropertiesDialog : public QtPropertiesWindow<IPropertiesView, Tfrm_Properties> {
public:
    QtPropertiesDialog(QWidget* parent, Tfrm_Properties& presenter);

    void SetTexts(const std::vector<std::string>& labels, const std::string& hidden, const std::string& ok) override;
    void SetFields(const std::string& name, const std::string& source, const std::string& size, const std::string& type,
                   const std::string& modified) override;
    void SetHidden(bool hidden) override;
    void SetIconFor(const std::string& path, bool folder) override;
};

class QtMultiPropertiesDialog : public QtPropertiesWindow<IMultiPropertiesView, Tfrm_MultiProperties> {
public:
    QtMultiPropertiesDialog(QWidget* parent, Tfrm_MultiProperties& presenter);

    void SetTexts(const std::vector<std::string>& labels, const std::string& priority, const std::string& hidden,
                  const std::string& ok) override;
    void SetFields(const std::string& name, const std::string& files, const std::string& folders,
                   const std::string& size) override;
};

class QtInputDialog : public QtModalView<IInputView> {
public:
    QtInputDialog(QWidget* parent, Tfrm_Input& presenter);

    void SetLabel(const std::string& text) override;
    void SetText(const std::string& text) override;
    // Under RunDialog the window is a local that is gone once that call returns, so a presenter
    // has to fetch the text before then.
    std::string Text() const override;
    void SetButtonTexts(const std::string& ok, const std::string& cancel) override;

protected:
    // Escape and the close box come through here. The presenter's Close does not: CloseForm calls
    // done() directly, so closing on the presenter's word never enters this override.
    void reject() override;

private:
    Tfrm_Input& m_presenter;
    QLabel* m_label;
    QLineEdit* m_edit;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace Quorvex
