/*
 * Builds two modal windows from Qt widgets and joins each to its presenter. A constructor makes
 * the widgets, attaches the window to the presenter and then registers the handler for being
 * shown. After that the presenter fills the window through the setters, and clicks go back to it,
 * so what a button means is decided there and not here.
 */
#include "tools/framework/qt/forms/QtDiscDialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "tools/framework/qt/forms/QtFormServices.h"
#include "tools/framework/qt/forms/QtLogView.h"

namespace Quorvex {

namespace {

// Works on a copy of the label's font and changes just the weight, so family and size stay those
// of the desktop.
QLabel* BoldLabel(QWidget* parent, const char* name)
{
    auto* label = NamedWidget<QLabel>(parent, name);
    label->setWordWrap(true);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// The icon comes from the parent's style. 48 x 48 is an upper bound: QIcon may give a smaller
// pixmap but does not scale one up.
QLabel* Picture(QWidget* parent, QStyle::StandardPixmap which)
{
    auto* picture = new QLabel(parent);
    picture->setPixmap(parent->style()->standardIcon(which).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);
    return picture;
}

} // namespace

// ---- QtInitFixDialog

QtInitFixDialog::QtInitFixDialog(QWidget* parent, Tfrm_InitFix& presenter) : QtModalView(parent)
{
    resize(385, 247);
    m_message = BoldLabel(this, "lbl_Message");
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("btn_Close"));
    // The log takes the close button in its constructor, so the button has to exist first.
    m_log = new QtLogView(this, m_close);
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* grid = new QGridLayout(this);
    grid->addWidget(Picture(this, QStyle::SP_MessageBoxCritical), 0, 0, 2, 1);
    grid->addWidget(m_message, 0, 1);
    grid->addWidget(m_log, 1, 1);
    grid->addWidget(m_close, 2, 1, Qt::AlignRight);
    connect(m_close, &QPushButton::clicked, this, [&presenter] { presenter.CloseClicked(); });
    // Attached after the widgets are made: the setters dereference them without a check.
    presenter.Attach(*this);
    SetShownHandler([&presenter] { presenter.Shown(); });
}

void QtInitFixDialog::SetMessage(const std::string& text)
{
    m_message->setText(DisplayText(text));
}

void QtInitFixDialog::SetCloseText(const std::string& text)
{
    m_close->setText(QString::fromStdString(text));
}

ILogView& QtInitFixDialog::Log()
{
    return *m_log;
}

// ---- QtInsertDialog

QtInsertDialog::QtInsertDialog(QWidget* parent, Tfrm_Insert& presenter) : QtModalView(parent), m_presenter(presenter)
{
    // A single border without system buttons: the form ends by its buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_message = BoldLabel(this, "lbl_Message");
    m_media = NamedWidget<QLabel>(this, "lbl_Media");
    const OkCancelRow buttons = AddOkCancel(*this, presenter);
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    auto* text = new QVBoxLayout;
    text->addWidget(m_message);
    text->addWidget(m_media, 1);
    auto* grid = new QGridLayout(this);
    grid->addWidget(Picture(this, QStyle::SP_DriveCDIcon), 0, 0);
    grid->addLayout(text, 0, 1);
    grid->addLayout(buttons.row, 1, 0, 1, 2);
    // About 384 x 185, grown to what the texts need: a long medium line (a
    // translation, a larger font) is never cut.
    grid->setColumnMinimumWidth(1, 300);
    grid->setRowMinimumHeight(0, 110);
    // The window follows the layout's size hint: the user can't resize it, and it adapts when a
    // setter changes a text.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    presenter.Attach(*this);
    SetShownHandler([this] { m_presenter.Shown(); });
}

void QtInsertDialog::SetMessage(const std::string& text)
{
    m_message->setText(DisplayText(text));
}

void QtInsertDialog::SetMedia(const std::string& text)
{
    m_media->setText(DisplayText(text));
}

void QtInsertDialog::SetButtonTexts(const std::string& ok, const std::string& cancel)
{
    m_ok->setText(QString::fromStdString(ok));
    m_cancel->setText(QString::fromStdString(cancel));
}

void QtInsertDialog::SetCancelEnabled(bool enabled)
{
    // This also switches Escape, since reject() asks the button for its state.
    m_cancel->setEnabled(enabled);
}

// Escape is Cancel, and like Cancel only once the tray is open.
void QtInsertDialog::reject()
{
    // The base reject() is not called, so Escape alone never closes the window.
    if (m_cancel->isEnabled())
        m_presenter.CancelClicked();
}

} // namespace Quorvex
