#include "tools/framework/compilation/qt/QtDataToolWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "tools/framework/compilation/DataToolTexts.h"
#include "tools/framework/compilation/qt/QtCompilationEditor.h"
#include "tools/framework/qt/forms/QtRunPanel.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

namespace Quorvex {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

QtDataToolWindow::QtDataToolWindow(DataToolMain& presenter,
                                   const std::function<void(QWidget& page, QVBoxLayout& layout)>& belowEditor)
    : m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Main"));
    m_pages = new QStackedWidget(this);
    auto* project = new QWidget(m_pages);
    auto* projectLayout = new QVBoxLayout(project);
    projectLayout->setContentsMargins(0, 0, 0, 0);
    m_editor = new QtCompilationEditor(project, presenter.Editor());
    projectLayout->addWidget(m_editor, 1);
    if (belowEditor)
        belowEditor(*project, *projectLayout);
    m_pages->addWidget(project);
    m_panel = new QtRunPanel(m_pages);
    m_pages->addWidget(m_panel);
    m_panel->OnCancel([this] { m_presenter.CancelClicked(); });
    m_panel->OnAdvance([this] { m_presenter.AdvanceClicked(); });
    setCentralWidget(m_pages);
    if (auto* name = m_editor->findChild<QLineEdit*>(QStringLiteral("txt_DiscName")))
        connect(name, &QLineEdit::textEdited, this,
                [this](const QString& text) { m_presenter.DiscNameEdited(text.toStdString()); });
    BuildToolbar();
    if (auto* list = m_editor->findChild<QTreeWidget*>(QStringLiteral("lw_Files"))) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
            if (QMenu* popup = PopupMenu(*this, kDataToolPopupMenu))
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
}

// The menus and the toolbar's buttons come from the presenter's action
// table; the drive and speed boxes follow the buttons.
void QtDataToolWindow::BuildToolbar()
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
    connect(m_drive, &QComboBox::currentIndexChanged, this, [this](int index) { m_presenter.DriveChanged(index); });
    connect(m_speed, &QComboBox::currentIndexChanged, this, [this] { m_presenter.WriteSpeedChosen(); });
}

void QtDataToolWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_presenter.Shown();
}

void QtDataToolWindow::closeEvent(QCloseEvent* event)
{
    if (!m_presenter.CloseQuery()) {
        event->ignore();
        return;
    }
    DataToolWindowState state;
    state.maximized = isMaximized();
    const QSize size = SavedSize(*this);
    state.height = size.height();
    state.width = size.width();
    if (auto* list = m_editor->findChild<QTreeWidget*>(QStringLiteral("lw_Files")))
        for (int i = 0; i < 4; ++i)
            state.columns[static_cast<std::size_t>(i)] = list->columnWidth(i);
    m_presenter.Closing(state);
    event->accept();
}

void QtDataToolWindow::SetCaption(const std::string& text)
{
    setWindowTitle(Q(text));
}

void QtDataToolWindow::SetDriveItems(const std::vector<std::string>& items, int selected)
{
    FillBox(*m_drive, items, selected);
}

void QtDataToolWindow::SetSpeedItems(const std::vector<std::string>& items, int selected)
{
    FillBox(*m_speed, items, selected);
}

int QtDataToolWindow::SelectedSpeed() const
{
    return m_speed->currentIndex();
}

void QtDataToolWindow::ShowProcessPanel(bool shown)
{
    ShowRunPage(*this, *m_pages, *m_toolbar, shown);
}

void QtDataToolWindow::SetDiscItems(const std::vector<std::string>& items)
{
    auto* disc = m_editor->findChild<QComboBox*>(QStringLiteral("cb_Disc"));
    if (!disc)
        return;
    const QSignalBlocker block(disc);
    for (int i = 0; i < disc->count() && i < static_cast<int>(items.size()); ++i)
        disc->setItemText(i, Q(items[static_cast<std::size_t>(i)]));
}

IRunPanelView& QtDataToolWindow::RunPanelView()
{
    return *m_panel;
}

void QtDataToolWindow::ApplyIcons(IconSet set)
{
    ApplyIconSet(*this, m_presenter.Actions(), set);
}

void QtDataToolWindow::ApplyTheme(const std::string& styleSheetFile)
{
    ApplyStyleSheetFile(*this, styleSheetFile);
}

void QtDataToolWindow::Close()
{
    // Closing from inside an event or timer would free what is still running.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

} // namespace Quorvex
