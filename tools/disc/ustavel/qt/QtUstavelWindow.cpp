/*
 * Builds the window's widgets and carries clicks and choices to the presenter, which in turn reads
 * and sets their state through the short view methods at the end. The constructor creates the main
 * widgets, lays them out, attaches itself to the presenter, has the actions and texts applied, and
 * connects the signals last. The presenter is held by reference, so it must outlive the window.
 */
#include "tools/disc/ustavel/qt/QtUstavelWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "tools/framework/qt/forms/QtToolWindow.h"

namespace Quorvex {

namespace {

QLabel* Note(QWidget* parent, const char* name)
{
    auto* label = NamedWidget<QLabel>(parent, name);
    label->setWordWrap(true);
    // Grey text of the desktop's palette, so a dark theme stays readable.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

QtUstavelWindow::QtUstavelWindow(Ustavel::Tfrm_Main& presenter)
    : QtRecorderView(presenter.Actions()), m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Main"));
    setWindowTitle(QStringLiteral("Ustavel"));
    auto* central = new QWidget(this);
    setCentralWidget(central);
    m_drive = NamedWidget<QComboBox>(central, "cb_Drive");
    m_speed = NamedWidget<QComboBox>(central, "cb_WriteSpeed");
    m_quick = NamedWidget<QRadioButton>(central, "chk_Erase");
    m_format = NamedWidget<QRadioButton>(central, "chk_Format");
    m_eject = NamedWidget<QCheckBox>(central, "chk_Eject");
    auto* erase = NamedWidget<QPushButton>(central, "btn_Erase");
    m_close = NamedWidget<QPushButton>(central, "btn_Close");
    for (QRadioButton* choice : {m_quick, m_format}) {
        QFont bold = choice->font();
        bold.setBold(true);
        choice->setFont(bold);
    }

    auto* boxes = new QGridLayout;
    boxes->addWidget(NamedWidget<QLabel>(central, "lbl_Drive"), 0, 0);
    boxes->addWidget(m_drive, 0, 1);
    boxes->addWidget(NamedWidget<QLabel>(central, "lbl_Write"), 1, 0);
    boxes->addWidget(m_speed, 1, 1);
    boxes->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(erase);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(boxes);
    layout->addWidget(m_quick);
    layout->addWidget(Note(central, "lbl_Erase"));
    layout->addWidget(m_format);
    layout->addWidget(Note(central, "lbl_Format"));
    layout->addWidget(m_eject);
    layout->addStretch();
    layout->addLayout(buttons);

    // Attached only once the widgets exist, since the presenter can reach them through the view
    // from here on. No signal is connected yet, so a drive or speed entry set before the connects
    // below does not come back to the presenter as a user's choice.
    m_presenter.Attach(*this);
    BuildActions(*this, nullptr, m_presenter.Actions());
    ApplyTexts(*this, m_presenter.Texts());
    setFixedSize(455, 357);

    connect(m_drive, &QComboBox::currentIndexChanged, this, [this](int index) { m_presenter.DriveChanged(index); });
    // activated comes from a choice by the user alone, while currentIndexChanged above also fires
    // when the program changes the entry.
    connect(m_speed, &QComboBox::activated, this, [this] { m_presenter.WriteSpeedChosen(); });
    connect(m_quick, &QRadioButton::clicked, this, [this] { m_presenter.QuickClicked(); });
    connect(m_format, &QRadioButton::clicked, this, [this] { m_presenter.FormatClicked(); });
    connect(erase, &QPushButton::clicked, this, [this] { m_presenter.EraseClicked(); });
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

bool QtUstavelWindow::QuickChecked() const
{
    return m_quick->isChecked();
}

void QtUstavelWindow::SetQuickChecked(bool quick)
{
    // Both buttons share one parent, so Qt keeps them exclusive and ignores a call that unchecks
    // the checked one. With quick false the first call may therefore do nothing; the second checks
    // m_format, and that clears m_quick. setChecked emits no clicked, so this does not call back
    // into the presenter's click handlers.
    m_quick->setChecked(quick);
    m_format->setChecked(!quick);
}

bool QtUstavelWindow::EjectChecked() const
{
    return m_eject->isChecked();
}

void QtUstavelWindow::FocusClose()
{
    m_close->setFocus();
}

} // namespace Quorvex
