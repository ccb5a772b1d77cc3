/*
 * Builds the progress panel of a recording run and passes the presenter's texts, numbers and
 * button states on to its widgets. The constructor makes the widgets once and the setters only
 * change them, so no setter has to test for a missing part. Clicks travel the other way, through
 * the handlers given to OnCancel and OnAdvance. The rules for showing and focusing the two buttons
 * are free functions, so they can be applied to buttons outside the panel too.
 */
#include "tools/framework/qt/forms/QtRunPanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "tools/framework/qt/forms/QtLogView.h"

namespace Quorvex {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// Both states are set before the focus is asked for, because Qt refuses it to a disabled widget.
void ShowCancelButton(QPushButton& cancel, bool visible, bool enabled)
{
    cancel.setVisible(visible);
    cancel.setEnabled(enabled);
    if (visible && enabled)
        cancel.setFocus();
}

bool CancelButtonUsable(const QPushButton& cancel)
{
    // isVisible() is true only when the parents are shown too, so a button set visible and enabled
    // in a panel not yet on screen still answers no.
    return cancel.isVisible() && cancel.isEnabled();
}

void ShowAdvanceButton(QPushButton& advance, bool visible)
{
    advance.setVisible(visible);
    if (visible)
        advance.setFocus();
}

QtRunPanel::QtRunPanel(QWidget* parent) : QWidget(parent)
{
    QWidget* panel = this;
    setObjectName(QStringLiteral("pnl_Process"));
    auto* layout = new QVBoxLayout(panel);
    m_action = new QLabel(panel);
    m_action->setObjectName(QStringLiteral("pnl_Action"));
    QFont bold = m_action->font();
    bold.setBold(true);
    m_action->setFont(bold);
    layout->addWidget(m_action);
    m_log = new QtLogView(panel);
    m_log->setObjectName(QStringLiteral("mem_MainLog"));
    // The stretch of 1 gives the log the spare height; the other rows keep their own.
    layout->addWidget(m_log, 1);

    auto* grid = new QGridLayout();
    auto label = [panel](const char* name, const QString& text) {
        auto* l = new QLabel(text, panel);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    m_discLabel = label("lbl_DiscProgress", QStringLiteral("Disc progress:"));
    m_written = label("lbl_Written", QString());
    m_disc = new QProgressBar(panel);
    m_disc->setObjectName(QStringLiteral("prg_Disc"));
    m_bufferLabel = label("lbl_Buffer", QStringLiteral("Buffer:"));
    m_usage = label("lbl_UsageValue", QStringLiteral("0%"));
    m_buffer = new QProgressBar(panel);
    m_buffer->setObjectName(QStringLiteral("prg_Buffer"));
    m_buffer->setTextVisible(false);
    m_elapsed = label("lbl_TimeElapsedValue", QStringLiteral("..."));
    m_remaining = label("lbl_TimeRemainingValue", QStringLiteral("..."));
    grid->addWidget(m_discLabel, 0, 0);
    grid->addWidget(m_written, 0, 1, Qt::AlignRight);
    grid->addWidget(m_disc, 1, 0, 1, 2);
    grid->addWidget(m_bufferLabel, 2, 0);
    grid->addWidget(m_usage, 2, 1, Qt::AlignRight);
    grid->addWidget(m_buffer, 3, 0, 1, 2);
    grid->addWidget(label("lbl_TimeElapsed", QStringLiteral("Time elapsed:")), 4, 0);
    grid->addWidget(m_elapsed, 4, 1, Qt::AlignRight);
    grid->addWidget(label("lbl_TimeRemaining", QStringLiteral("Time remaining:")), 5, 0);
    grid->addWidget(m_remaining, 5, 1, Qt::AlignRight);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout();
    // The end options share one parent, so SetOptionsVisible hides them together with a single
    // call.
    m_options = new QWidget(panel);
    m_options->setObjectName(QStringLiteral("pnl_Options"));
    auto* options = new QHBoxLayout(m_options);
    options->setContentsMargins(0, 0, 0, 0);
    // Each check box with its text beside it, as the window's texts name them.
    m_verify = new QCheckBox(m_options);
    m_verify->setObjectName(QStringLiteral("chk_Verify"));
    m_verifyText = new QLabel(QStringLiteral("Verify disc"), m_options);
    m_verifyText->setObjectName(QStringLiteral("lbl_Verify"));
    m_verifyText->setBuddy(m_verify);
    m_shutDown = new QCheckBox(m_options);
    m_shutDown->setObjectName(QStringLiteral("chk_ShutDown"));
    // The box's own caption; the label beside it shows the translated text.
    m_shutDown->setAccessibleName(QStringLiteral("Shut down PC after burn"));
    auto* shutDownText = new QLabel(QStringLiteral("Shutdown when done"), m_options);
    shutDownText->setObjectName(QStringLiteral("lbl_Shutdown"));
    shutDownText->setBuddy(m_shutDown);
    options->addWidget(m_verify);
    options->addWidget(m_verifyText);
    options->addSpacing(12);
    options->addWidget(m_shutDown);
    options->addWidget(shutDownText);
    buttons->addWidget(m_options);
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), panel);
    m_cancel->setObjectName(QStringLiteral("btn_Cancel"));
    m_advance = new QPushButton(QStringLiteral("Advance"), panel);
    m_advance->setObjectName(QStringLiteral("btn_Advance"));
    // Hidden explicitly, or showing the panel would show this button as well.
    m_advance->hide();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_advance);
    layout->addLayout(buttons);
    // The handler is looked up at the click, so it may be set or replaced after construction; an
    // empty std::function would throw if called, hence the test.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_cancelled)
            m_cancelled();
    });
    connect(m_advance, &QPushButton::clicked, this, [this] {
        if (m_advanced)
            m_advanced();
    });
}

void QtRunPanel::ShowBufferAndVerify(bool shown)
{
    // The verify box and its text sit inside m_options. Hidden here, they stay hidden when
    // SetOptionsVisible(true) shows that parent again, and only the shut-down choice appears.
    for (QWidget* part : std::initializer_list<QWidget*>{m_bufferLabel, m_usage, m_buffer, m_verify, m_verifyText})
        part->setVisible(shown);
}

void QtRunPanel::SetAction(const std::string& text)
{
    if (m_action->text() != Q(text))
        m_action->setText(Q(text));
}

void QtRunPanel::SetDiscProgress(int value, int maximum)
{
    // The maximum must go first, as QProgressBar ignores a value beyond its range. With the
    // maximum still at 100, setting 150 of 200 the other way round would drop the 150 and leave
    // the bar where it was. A maximum of 0 turns the bar into a busy indicator.
    m_disc->setMaximum(maximum);
    m_disc->setValue(value);
}

void QtRunPanel::SetBufferProgress(int value, int maximum)
{
    // Moves the bar alone; the percentage above it is a separate text that arrives through
    // SetUsage.
    m_buffer->setMaximum(maximum);
    m_buffer->setValue(value);
}

void QtRunPanel::SetDiscProgressLabel(const std::string& text)
{
    m_discLabel->setText(Q(text));
}

void QtRunPanel::SetBufferLabel(const std::string& text)
{
    m_bufferLabel->setText(Q(text));
}

void QtRunPanel::SetUsage(const std::string& text)
{
    m_usage->setText(Q(text));
}

void QtRunPanel::SetWritten(const std::string& text)
{
    if (m_written->text() != Q(text))
        m_written->setText(Q(text));
}

void QtRunPanel::SetElapsed(const std::string& text)
{
    m_elapsed->setText(Q(text));
}

void QtRunPanel::SetRemaining(const std::string& text)
{
    m_remaining->setText(Q(text));
}

void QtRunPanel::SetCancel(bool visible, bool enabled)
{
    ShowCancelButton(*m_cancel, visible, enabled);
}

bool QtRunPanel::CancelEnabled() const
{
    return CancelButtonUsable(*m_cancel);
}

void QtRunPanel::SetAdvanceVisible(bool visible)
{
    ShowAdvanceButton(*m_advance, visible);
}

void QtRunPanel::SetOptionsVisible(bool visible)
{
    m_options->setVisible(visible);
}

bool QtRunPanel::VerifyChecked() const
{
    // The tick survives hiding: after ShowBufferAndVerify(false) this still answers what the box
    // last held.
    return m_verify->isChecked();
}

void QtRunPanel::SetVerifyChecked(bool checked)
{
    m_verify->setChecked(checked);
}

bool QtRunPanel::ShutDownChecked() const
{
    return m_shutDown->isChecked();
}

ILogView& QtRunPanel::Log()
{
    return *m_log;
}

void QtRunPanel::ClearLog()
{
    // The log's own Clear is needed here: QTextEdit's clear() would leave m_hasLines set, and the
    // next line would start below an empty one.
    m_log->Clear();
}

} // namespace Quorvex
