/*
 * Puts the session list into a fixed-size Qt dialog and runs both session forms modally over the
 * main window. The dialog holds no logic: OK, a double click and Escape go to the presenter, which
 * answers through the view methods. The constructor builds the widgets and then attaches itself,
 * after which the shown handler lets the presenter fill the list.
 */
#include "tools/data/sessions/qt/QtSessionDialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "tools/framework/qt/forms/QtWaitPanel.h"

namespace Quorvex {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

QtMultisessionDialog::QtMultisessionDialog(QWidget* parent, Tfrm_Multisession& presenter)
    : QtModalView(parent), m_presenter(presenter)
{
    setFixedSize(385, 275);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lbl_Message"));
    QFont bold = m_message->font();
    bold.setBold(true);
    m_message->setFont(bold);
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveCDIcon).pixmap(32, 32));
    m_sessions = NamedWidget<QListWidget>(this, "lb_Sessions");
    m_media = NamedWidget<QLabel>(this, "lbl_Media");
    m_media->setWordWrap(true);
    const OkCancelRow buttons = AddOkCancel(*this, presenter);
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(m_message, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_sessions, 1);
    layout->addWidget(m_media);
    layout->addLayout(buttons.row);

    // The first click of a double click has already selected the line, so OkClicked reads the
    // right one.
    connect(m_sessions, &QListWidget::itemDoubleClicked, this, [this] { m_presenter.OkClicked(); });
    SetShownHandler([this] { m_presenter.Shown(); });
    // Must stay last: Attach calls SetTexts at once, which writes to the labels and buttons
    // created above.
    presenter.Attach(*this);
}

void QtMultisessionDialog::SetTexts(const std::string& message, const std::string& media, const std::string& ok,
                                    const std::string& cancel)
{
    m_message->setText(Q(message));
    QString lines = Q(media);
    // The presenter separates lines with '\r', while a QLabel breaks plain text at '\n'.
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_media->setText(lines);
    m_ok->setText(Q(ok));
    m_cancel->setText(Q(cancel));
}

void QtMultisessionDialog::AddSession(const std::string& line)
{
    m_sessions->addItem(Q(line));
}

void QtMultisessionDialog::SelectSession(int index)
{
    // In the list's default single-selection mode this selects the row too, so SelectedSession
    // finds it without a click.
    m_sessions->setCurrentRow(index);
}

int QtMultisessionDialog::SelectedSession() const
{
    const QList<QListWidgetItem*> selected = m_sessions->selectedItems();
    return selected.isEmpty() ? -1 : m_sessions->row(selected.first());
}

void QtMultisessionDialog::keyPressEvent(QKeyEvent* event)
{
    // Handled here and not passed on, so Escape records a Cancel answer instead of whatever the
    // base form does with the key.
    if (event->key() == Qt::Key_Escape) {
        m_presenter.CancelClicked();
        return;
    }
    QtModalForm::keyPressEvent(event);
}

void QtSessionDialogRunner::Run(Tfrm_Multisession& form)
{
    // The close box ends the loop without an answer: both fields stay.
    RunDialog<QtMultisessionDialog>(m_mainWindow, form);
}

// The import needs no dialog class of its own, since its view is just a status line.
void QtSessionDialogRunner::Run(Tfrm_Import& form)
{
    RunWaitPanel(m_mainWindow, form, QStringLiteral("pnl_Scan"));
}

} // namespace Quorvex
