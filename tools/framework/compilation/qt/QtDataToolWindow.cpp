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
#include "tools/framework/qt/forms/QtWindowGeometry.h"

namespace Quorvex {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

QtDataToolWindow::QtDataToolWindow(TDataToolMainForm& presenter,
                                   const std::function<void(QWidget& page, QVBoxLayout& layout)>& belowEditor)
    : QtMainView(presenter.Actions()), m_presenter(presenter)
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
    if (auto* list = m_editor->findChild<QTreeWidget*>(QStringLiteral("lw_Files")))
        AttachPopupMenu(*this, *list, kDataToolPopupMenu);
    const FormServices& services = presenter.Services();
    ApplyTexts(*this, presenter.Actions().Texts(services));
    ApplyTexts(*this, ApplyTranslation(services));
    m_editor->SetTexts(ApplyTranslation(services));

    RestoreGeometry(*this, m_editor->findChild<QTreeWidget*>(QStringLiteral("lw_Files")), presenter.WindowSettings(),
                    QSize(880, 680));
}

// The menus and the toolbar's buttons come from the presenter's action
// table; the drive and speed boxes follow the buttons.
void QtDataToolWindow::BuildToolbar()
{
    const RecorderBar bar = AddRecorderBar(*this, m_presenter, "tb_Main", 220, true);
    m_toolbar = bar.toolbar;
    m_drive = bar.drive;
    m_speed = bar.speed;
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
    TakeGeometry(*this, m_editor->findChild<QTreeWidget*>(QStringLiteral("lw_Files")), state);
    m_presenter.Closing(state);
    event->accept();
}

void QtDataToolWindow::SetDriveItems(const std::vector<std::string>& items, int selected)
{
    FillComboBox(*m_drive, items, selected);
}

void QtDataToolWindow::SetSpeedItems(const std::vector<std::string>& items, int selected)
{
    FillComboBox(*m_speed, items, selected);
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

} // namespace Quorvex
