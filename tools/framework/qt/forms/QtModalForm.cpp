/*
 * Ends a dialog on request, even one not yet visible: the request is then kept until the first
 * showEvent.
 */
#include "tools/framework/qt/forms/QtModalForm.h"

#include <QTimer>

namespace Quorvex {

QtModalForm::QtModalForm(QWidget* parent) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false); // the runner owns it
}

void QtModalForm::CloseForm()
{
    if (!isVisible()) {
        m_closeRequested = true;
        return;
    }
    done(QDialog::Accepted);
}

void QtModalForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_wasShown)
        return;
    m_wasShown = true;
    if (m_shown)
        m_shown();
    // exec() starts its loop after showing the window; done() called right here would come before
    // there is a loop to end.
    if (m_closeRequested)
        QTimer::singleShot(0, this, [this] { done(QDialog::Accepted); });
}

} // namespace Quorvex
