/*
 * Builds a small frameless dialog that the user cannot dismiss and whose single line of text
 * changes while work goes on. RunWaitPanel attaches a presenter, starts its work once the panel is
 * shown and blocks in exec until the form is closed. Escape and close events are both swallowed.
 */
#include "tools/framework/qt/forms/QtWaitPanel.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>

namespace Quorvex {

QtWaitPanel::QtWaitPanel(QWidget* parent, const QString& panelName) : QtModalForm(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(350, 64);
    auto* panel = new QWidget(this);
    panel->setObjectName(panelName);
    panel->setAutoFillBackground(true);
    // The light panel of the platform's look, in the desktop palette's roles.
    QPalette light = panel->palette();
    // An auto-filled widget paints its Window role, so the Base colour is copied there; the label
    // inherits the matching text colour.
    light.setColor(QPalette::Window, light.color(QPalette::Base));
    light.setColor(QPalette::WindowText, light.color(QPalette::Text));
    panel->setPalette(light);
    auto* picture = new QLabel(panel);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveCDIcon).pixmap(32, 32));
    m_text = new QLabel(panel);
    m_text->setObjectName(panelName + QStringLiteral("_text"));
    auto* row = new QHBoxLayout(panel);
    row->addWidget(picture);
    row->addWidget(m_text, 1);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
}

void QtWaitPanel::SetText(const std::string& text)
{
    m_text->setText(QString::fromStdString(text));
}

QString QtWaitPanel::Text() const
{
    return m_text->text();
}

// The work behind the panel decides when it closes: Escape does not.
void QtWaitPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QtModalForm::keyPressEvent(event);
}

// Also makes QWidget::close return false, which ends the closing loop in QtUnattendedRun if this
// panel is the active modal widget.
void QtWaitPanel::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

} // namespace Quorvex
