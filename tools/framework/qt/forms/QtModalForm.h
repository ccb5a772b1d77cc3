// The base of the shared forms' windows: a dialog that tells its presenter
// when it is first shown and may be closed by it at any time, even before
// its modal loop has started.
#pragma once

#include <QDialog>

#include <functional>
#include <utility>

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

// Shows the window made for the presenter (with any further arguments of
// its own) modally over the parent.
template <class Dialog, class Presenter, class... Extra>
void RunDialog(QWidget* parent, Presenter& form, Extra&&... extra)
{
    Dialog dialog(parent, form, std::forward<Extra>(extra)...);
    dialog.exec();
}

} // namespace Quorvex
