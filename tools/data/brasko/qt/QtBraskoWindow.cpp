#include "tools/data/brasko/qt/QtBraskoWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "tools/data/compilation/DataToolTexts.h"
#include "tools/data/compilation/qt/QtCompilationDialogs.h"
#include "tools/data/compilation/qt/QtCompilationEditor.h"
#include "tools/framework/qt/forms/QtLogView.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

namespace Quorvex {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

template <class Dialog, class Presenter>
void RunDialog(QWidget* parent, Presenter& form)
{
    Dialog dialog(parent, form);
    dialog.exec();
}

} // namespace

void QtBraskoDialogs::Run(Tfrm_Adding& form)
{
    RunDialog<QtAddingDialog>(m_parent, form);
}

void QtBraskoDialogs::Run(Tfrm_Prepare& form)
{
    RunDialog<QtPrepareDialog>(m_parent, form);
}

void QtBraskoDialogs::Run(Tfrm_Options& form)
{
    QtOptionsDialog dialog(m_parent, form, DataTool::Brasko);
    dialog.exec();
}

QtBraskoWindow::QtBraskoWindow(Tfrm_Main& presenter) : m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Main"));
    m_pages = new QStackedWidget(this);
    m_editor = new QtCompilationEditor(m_pages, presenter.Editor());
    m_pages->addWidget(m_editor);
    m_pages->addWidget(BuildProcessPanel());
    setCentralWidget(m_pages);
    if (auto* name = m_editor->findChild<QLineEdit*>(QStringLiteral("txt_DiscName")))
        connect(name, &QLineEdit::textEdited, this,
                [this](const QString& text) { m_presenter.DiscNameEdited(text.toStdString()); });
    BuildToolbar();
    if (auto* list = m_editor->findChild<QTreeWidget*>(QStringLiteral("lw_Files"))) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
            if (QMenu* popup = PopupMenu(*this, kBraskoPopupMenu))
                popup->exec(list->viewport()->mapToGlobal(at));
        });
    }
    const FormServices& services = presenter.Services();
    ApplyTexts(*this, presenter.Actions().Texts(services));
    ApplyTexts(*this, ApplyTranslation(services));
    m_editor->SetTexts(ApplyTranslation(services));

    const DataToolWindowSettings& settings = presenter.WindowSettings();
    ResizeWithinScreen(*this, settings.width.value_or(880), settings.height.value_or(680));
    if (auto* list = m_editor->findChild<QTreeWidget*>(QStringLiteral("lw_Files")))
        for (int i = 0; i < 4; ++i)
            if (settings.columns[static_cast<std::size_t>(i)])
                list->setColumnWidth(i, *settings.columns[static_cast<std::size_t>(i)]);
    if (settings.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    presenter.Attach(*this);
}

// The menus and the toolbar's buttons come from the presenter's action
// table; the drive and speed boxes follow the buttons.
void QtBraskoWindow::BuildToolbar()
{
    m_toolbar = addToolBar(QStringLiteral("Main"));
    m_toolbar->setObjectName(QStringLiteral("tb_Main"));
    m_toolbar->setMovable(false);
    BuildActions(*this, m_toolbar, m_presenter.Actions());
    m_drive = new QComboBox(m_toolbar);
    m_drive->setObjectName(QStringLiteral("cb_Drive"));
    m_drive->setMinimumWidth(220);
    m_toolbar->addWidget(m_drive);
    m_speed = new QComboBox(m_toolbar);
    m_speed->setObjectName(QStringLiteral("cb_WriteSpeed"));
    m_toolbar->addWidget(m_speed);
    connect(m_drive, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            m_presenter.DriveChanged(index);
    });
    connect(m_speed, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            m_presenter.WriteSpeedChosen();
    });
}

QWidget* QtBraskoWindow::BuildProcessPanel()
{
    auto* panel = new QWidget(m_pages);
    panel->setObjectName(QStringLiteral("pnl_Process"));
    auto* layout = new QVBoxLayout(panel);
    m_action = new QLabel(panel);
    m_action->setObjectName(QStringLiteral("pnl_Action"));
    QFont bold = m_action->font();
    bold.setBold(true);
    m_action->setFont(bold);
    layout->addWidget(m_action);
    m_log = new QtLogView(panel);
    m_log->setObjectName(QStringLiteral("mem_MainLog"));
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
    m_options = new QWidget(panel);
    m_options->setObjectName(QStringLiteral("pnl_Options"));
    auto* options = new QHBoxLayout(m_options);
    options->setContentsMargins(0, 0, 0, 0);
    // Each check box with its text beside it, as the window's texts name them.
    m_verify = new QCheckBox(m_options);
    m_verify->setObjectName(QStringLiteral("chk_Verify"));
    auto* verifyText = new QLabel(QStringLiteral("Verify disc"), m_options);
    verifyText->setObjectName(QStringLiteral("lbl_Verify"));
    verifyText->setBuddy(m_verify);
    m_shutDown = new QCheckBox(m_options);
    m_shutDown->setObjectName(QStringLiteral("chk_ShutDown"));
    auto* shutDownText = new QLabel(QStringLiteral("Shutdown when done"), m_options);
    shutDownText->setObjectName(QStringLiteral("lbl_Shutdown"));
    shutDownText->setBuddy(m_shutDown);
    options->addWidget(m_verify);
    options->addWidget(verifyText);
    options->addSpacing(12);
    options->addWidget(m_shutDown);
    options->addWidget(shutDownText);
    buttons->addWidget(m_options);
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), panel);
    m_cancel->setObjectName(QStringLiteral("btn_Cancel"));
    m_advance = new QPushButton(QStringLiteral("Advance"), panel);
    m_advance->setObjectName(QStringLiteral("btn_Advance"));
    m_advance->hide();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_advance);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_presenter.CancelClicked(); });
    connect(m_advance, &QPushButton::clicked, this, [this] { m_presenter.AdvanceClicked(); });
    return panel;
}

void QtBraskoWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_presenter.Shown();
}

void QtBraskoWindow::closeEvent(QCloseEvent* event)
{
    if (!m_presenter.CloseQuery()) {
        event->ignore();
        return;
    }
    DataToolWindowState state;
    state.maximized = isMaximized();
    state.height = height();
    state.width = width();
    if (auto* list = m_editor->findChild<QTreeWidget*>(QStringLiteral("lw_Files")))
        for (int i = 0; i < 4; ++i)
            state.columns[static_cast<std::size_t>(i)] = list->columnWidth(i);
    m_presenter.Closing(state);
    event->accept();
}

void QtBraskoWindow::SetCaption(const std::string& text)
{
    setWindowTitle(Q(text));
}

void QtBraskoWindow::SetDriveItems(const std::vector<std::string>& items, int selected)
{
    m_filling = true;
    m_drive->clear();
    for (const std::string& item : items)
        m_drive->addItem(Q(item));
    m_drive->setCurrentIndex(selected);
    m_filling = false;
}

void QtBraskoWindow::SetSpeedItems(const std::vector<std::string>& items, int selected)
{
    m_filling = true;
    m_speed->clear();
    for (const std::string& item : items)
        m_speed->addItem(Q(item));
    m_speed->setCurrentIndex(selected);
    m_filling = false;
}

int QtBraskoWindow::SelectedSpeed() const
{
    return m_speed->currentIndex();
}

void QtBraskoWindow::ShowProcessPanel(bool shown)
{
    m_pages->setCurrentIndex(shown ? 1 : 0);
    // Every command and its key is off while a run shows.
    for (QAction* menu : menuBar()->actions())
        menu->setEnabled(!shown);
    for (QAction* action : findChildren<QAction*>(Qt::FindDirectChildrenOnly))
        action->setEnabled(!shown);
    m_toolbar->setVisible(!shown);
}

void QtBraskoWindow::SetBootTool(bool boot)
{
    if (auto* fileSystem = m_editor->findChild<QComboBox*>(QStringLiteral("cb_FS")))
        fileSystem->setVisible(!boot);
}

void QtBraskoWindow::SetDiscItems(const std::vector<std::string>& items)
{
    auto* disc = m_editor->findChild<QComboBox*>(QStringLiteral("cb_Disc"));
    if (!disc)
        return;
    const QSignalBlocker block(disc);
    for (int i = 0; i < disc->count() && i < static_cast<int>(items.size()); ++i)
        disc->setItemText(i, Q(items[static_cast<std::size_t>(i)]));
}

void QtBraskoWindow::SetAction(const std::string& text)
{
    if (m_action->text() != Q(text))
        m_action->setText(Q(text));
}

void QtBraskoWindow::SetDiscProgress(int value, int maximum)
{
    m_disc->setMaximum(maximum);
    m_disc->setValue(value);
}

void QtBraskoWindow::SetBufferProgress(int value, int maximum)
{
    m_buffer->setMaximum(maximum);
    m_buffer->setValue(value);
}

void QtBraskoWindow::SetDiscProgressLabel(const std::string& text)
{
    m_discLabel->setText(Q(text));
}

void QtBraskoWindow::SetBufferLabel(const std::string& text)
{
    m_bufferLabel->setText(Q(text));
}

void QtBraskoWindow::SetUsage(const std::string& text)
{
    m_usage->setText(Q(text));
}

void QtBraskoWindow::SetWritten(const std::string& text)
{
    if (m_written->text() != Q(text))
        m_written->setText(Q(text));
}

void QtBraskoWindow::SetElapsed(const std::string& text)
{
    m_elapsed->setText(Q(text));
}

void QtBraskoWindow::SetRemaining(const std::string& text)
{
    m_remaining->setText(Q(text));
}

void QtBraskoWindow::SetCancel(bool visible, bool enabled)
{
    m_cancel->setVisible(visible);
    m_cancel->setEnabled(enabled);
}

bool QtBraskoWindow::CancelEnabled() const
{
    return m_cancel->isVisible() && m_cancel->isEnabled();
}

void QtBraskoWindow::SetAdvanceVisible(bool visible)
{
    m_advance->setVisible(visible);
    if (visible)
        m_advance->setFocus();
}

void QtBraskoWindow::SetOptionsVisible(bool visible)
{
    m_options->setVisible(visible);
}

bool QtBraskoWindow::VerifyChecked() const
{
    return m_verify->isChecked();
}

void QtBraskoWindow::SetVerifyChecked(bool checked)
{
    m_verify->setChecked(checked);
}

bool QtBraskoWindow::ShutDownChecked() const
{
    return m_shutDown->isChecked();
}

ILogView& QtBraskoWindow::Log()
{
    return *m_log;
}

void QtBraskoWindow::ClearLog()
{
    m_log->Clear();
}

void QtBraskoWindow::ApplyTheme(const std::string& styleSheetFile)
{
    ApplyStyleSheetFile(*this, styleSheetFile);
}

void QtBraskoWindow::Close()
{
    // Closing from inside an event or timer would free what is still running.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

} // namespace Quorvex
