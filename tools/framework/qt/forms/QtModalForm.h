// The base of the shared forms' windows: a dialog that tells its presenter
// when it is first shown and may be closed by it at any time, even before
// its modal loop has started.
#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

#include <QString>

#include <functional>
#include <string>
#include <utility>

#include "tools/framework/qt/forms/QtToolWindow.h"

namespace Quorvex {

class QtModalForm : public QDialog {
public:
    explicit QtModalForm(QWidget* parent = nullptr);

    void SetShownHandler(std::function<void()> handler) { m_shown = std::move(handler); }
    // Ends the modal loop; before the form is shown it closes right after.
    void CloseForm();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<void()> m_shown;
    bool m_wasShown = false;
    bool m_closeRequested = false;
};

// A shared form's window for its view: the caption is the window's title
// and the presenter's Close ends the modal loop.
template <class View>
class QtModalView : public QtModalForm, public View {
public:
    explicit QtModalView(QWidget* parent) : QtModalForm(parent) {}

    void SetCaption(const std::string& text) override { setWindowTitle(QString::fromStdString(text)); }
    void Close() override { CloseForm(); }
};

// What runs a window's own dialogs keeps: the window they stand over, set
// once the window is made.
class QtDialogParent {
public:
    explicit QtDialogParent(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }

protected:
    QWidget* m_parent;
};

// A dialog's "btn_OK" (the default button) and "btn_Cancel" at the right
// of a row, each telling the presenter.
struct OkCancelRow {
    QHBoxLayout* row;
    QPushButton* ok;
    QPushButton* cancel;
};
template <class Presenter>
OkCancelRow AddOkCancel(QWidget& dialog, Presenter& presenter)
{
    OkCancelRow buttons{new QHBoxLayout, NamedWidget<QPushButton>(&dialog, "btn_OK"),
                        NamedWidget<QPushButton>(&dialog, "btn_Cancel")};
    buttons.ok->setDefault(true);
    buttons.row->addStretch();
    buttons.row->addWidget(buttons.ok);
    buttons.row->addWidget(buttons.cancel);
    QObject::connect(buttons.ok, &QPushButton::clicked, &dialog, [&presenter] { presenter.OkClicked(); });
    QObject::connect(buttons.cancel, &QPushButton::clicked, &dialog, [&presenter] { presenter.CancelClicked(); });
    return buttons;
}

// Shows the window made for the presenter (with any further arguments of
// its own) modally over the parent.
template <class Dialog, class Presenter, class... Extra>
void RunDialog(QWidget* parent, Presenter& form, Extra&&... extra)
{
    Dialog dialog(parent, form, std::forward<Extra>(extra)...);
    dialog.exec();
}

} // namespace Quorvex
