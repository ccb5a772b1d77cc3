#include "tools/image/quentil/qt/QtQuentilWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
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
#include "tools/data/compilation/qt/QtCompilationEditor.h"
#include "tools/framework/qt/forms/QtLogView.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

namespace Quorvex::Quentil {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QTreeWidget* FileList(QWidget& editor)
{
    return editor.findChild<QTreeWidget*>(QStringLiteral("lw_Files"));
}

} // namespace

QtQuentilWindow::QtQuentilWindow(Tfrm_Main& presenter) : m_presenter(presenter)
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
    m_toolbar = addToolBar(QStringLiteral("Main"));
    m_toolbar->setObjectName(QStringLiteral("pnl_Toolbar"));
    m_toolbar->setMovable(false);
    BuildActions(*this, m_toolbar, presenter.Actions());
    if (QTreeWidget* list = FileList(*m_editor)) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
            if (QMenu* popup = PopupMenu(*this, "mnu_Popup"))
                popup->exec(list->viewport()->mapToGlobal(at));
        });
    }
    const FormServices& services = presenter.Services();
    // The data tools' texts first: Quentil's own commands and labels win.
    ApplyTexts(*this, ApplyTranslation(services));
    ApplyTexts(*this, presenter.Actions().Texts(services));
    ApplyTexts(*this, {{"lbl_DiscProgress", services.Translate("Captions", "ImageProgress", "Image progress:")}});
    m_editor->SetTexts(ApplyTranslation(services));

    const WindowGeometry& geometry = presenter.Window().geometry;
    ResizeWithinScreen(*this, geometry.width.value_or(880), geometry.height.value_or(680));
    if (QTreeWidget* list = FileList(*m_editor))
        for (int i = 0; i < 4; ++i)
            if (geometry.columns[static_cast<std::size_t>(i)])
                list->setColumnWidth(i, *geometry.columns[static_cast<std::size_t>(i)]);
    if (geometry.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    presenter.Attach(*this);
}

QWidget* QtQuentilWindow::BuildProcessPanel()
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
    m_written = label("lbl_Written", QString());
    m_disc = new QProgressBar(panel);
    m_disc->setObjectName(QStringLiteral("prg_Disc"));
    m_disc->setRange(0, 100);
    m_elapsed = label("lbl_TimeElapsedValue", QStringLiteral("..."));
    m_remaining = label("lbl_TimeRemainingValue", QStringLiteral("..."));
    grid->addWidget(label("lbl_DiscProgress", QStringLiteral("Image progress:")), 0, 0);
    grid->addWidget(m_written, 0, 1, Qt::AlignRight);
    grid->addWidget(m_disc, 1, 0, 1, 2);
    grid->addWidget(label("lbl_TimeElapsed", QStringLiteral("Time elapsed:")), 2, 0);
    grid->addWidget(m_elapsed, 2, 1, Qt::AlignRight);
    grid->addWidget(label("lbl_TimeRemaining", QStringLiteral("Time remaining:")), 3, 0);
    grid->addWidget(m_remaining, 3, 1, Qt::AlignRight);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout();
    m_options = new QWidget(panel);
    m_options->setObjectName(QStringLiteral("pnl_Options"));
    auto* options = new QHBoxLayout(m_options);
    options->setContentsMargins(0, 0, 0, 0);
    m_shutDown = new QCheckBox(m_options);
    m_shutDown->setObjectName(QStringLiteral("chk_ShutDown"));
    auto* shutDownText = new QLabel(QStringLiteral("Shutdown when done"), m_options);
    shutDownText->setObjectName(QStringLiteral("lbl_Shutdown"));
    shutDownText->setBuddy(m_shutDown);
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

void QtQuentilWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_presenter.Shown();
}

void QtQuentilWindow::closeEvent(QCloseEvent* event)
{
    if (!m_presenter.CloseQuery()) {
        event->ignore();
        return;
    }
    WindowState state;
    state.maximized = isMaximized();
    state.height = height();
    state.width = width();
    if (QTreeWidget* list = FileList(*m_editor))
        for (int i = 0; i < 4; ++i)
            state.columns[static_cast<std::size_t>(i)] = list->columnWidth(i);
    m_presenter.Closing(state);
    event->accept();
}

void QtQuentilWindow::SetCaption(const std::string& text)
{
    if (windowTitle() != Q(text))
        setWindowTitle(Q(text));
}

void QtQuentilWindow::ShowProcessPanel(bool shown)
{
    ShowRunPage(*this, *m_pages, *m_toolbar, shown);
}

void QtQuentilWindow::SetBootTool(bool boot)
{
    if (auto* fileSystem = m_editor->findChild<QComboBox*>(QStringLiteral("cb_FS")))
        fileSystem->setVisible(!boot);
}

void QtQuentilWindow::SetDiscItems(const std::vector<std::string>& items)
{
    auto* disc = m_editor->findChild<QComboBox*>(QStringLiteral("cb_Disc"));
    if (!disc)
        return;
    const QSignalBlocker block(disc);
    for (int i = 0; i < disc->count() && i < static_cast<int>(items.size()); ++i)
        disc->setItemText(i, Q(items[static_cast<std::size_t>(i)]));
}

void QtQuentilWindow::SetAction(const std::string& text)
{
    if (m_action->text() != Q(text))
        m_action->setText(Q(text));
}

void QtQuentilWindow::SetDiscProgress(int value)
{
    m_disc->setValue(value);
}

void QtQuentilWindow::SetWritten(const std::string& text)
{
    if (m_written->text() != Q(text))
        m_written->setText(Q(text));
}

void QtQuentilWindow::SetElapsed(const std::string& text)
{
    m_elapsed->setText(Q(text));
}

void QtQuentilWindow::SetRemaining(const std::string& text)
{
    m_remaining->setText(Q(text));
}

void QtQuentilWindow::SetCancel(bool visible, bool enabled)
{
    m_cancel->setVisible(visible);
    m_cancel->setEnabled(enabled);
    if (visible && enabled)
        m_cancel->setFocus();
}

bool QtQuentilWindow::CancelEnabled() const
{
    return m_cancel->isVisible() && m_cancel->isEnabled();
}

void QtQuentilWindow::SetAdvanceVisible(bool visible)
{
    m_advance->setVisible(visible);
    if (visible)
        m_advance->setFocus();
}

void QtQuentilWindow::SetOptionsVisible(bool visible)
{
    m_options->setVisible(visible);
}

bool QtQuentilWindow::ShutDownChecked() const
{
    return m_shutDown->isChecked();
}

ILogView& QtQuentilWindow::Log()
{
    return *m_log;
}

void QtQuentilWindow::ClearLog()
{
    m_log->Clear();
}

void QtQuentilWindow::Beep(bool)
{
    QApplication::beep();
}

void QtQuentilWindow::ApplyTheme(const std::string& styleSheetFile)
{
    ApplyStyleSheetFile(*this, styleSheetFile);
}

void QtQuentilWindow::ApplyIcons(IconSet set)
{
    ApplyIconSet(*this, m_presenter.Actions(), set);
}

void QtQuentilWindow::Close()
{
    // Closing from inside an event or timer would free what is still running.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

} // namespace Quorvex::Quentil
