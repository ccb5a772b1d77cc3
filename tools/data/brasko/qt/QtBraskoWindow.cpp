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
#include "tools/framework/qt/forms/QtRunPanel.h"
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
            if (QMenu* popup = PopupMenu(*this, kBraskoPopupMenu))
                popup->exec(list->viewport()->mapToGlobal(at));
        });
    }
    const FormServices& services = presenter.Services();
    ApplyTexts(*this, presenter.Actions().Texts(services));
    ApplyTexts(*this, ApplyTranslation(services));
    m_editor->SetTexts(ApplyTranslation(services));

    const BraskoWindowSettings& settings = presenter.WindowSettings();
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
    BraskoWindowState state;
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

IRunPanelView& QtBraskoWindow::RunPanelView()
{
    return *m_panel;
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
