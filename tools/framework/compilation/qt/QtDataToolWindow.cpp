/*
 * Assembles the main window the data tools share and relays calls between its widgets and the
 * presenter. The constructor builds the pages first, then the toolbar and the list's popup menu,
 * then applies the texts and last restores the geometry, because the later steps use pointers the
 * earlier ones set. At closing the geometry is collected into a state object and handed to the
 * presenter.
 */
#include "tools/framework/compilation/qt/QtDataToolWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "tools/framework/compilation/DataToolTexts.h"
#include "tools/framework/compilation/qt/QtCompilationEditor.h"
#include "tools/framework/compilation/qt/QtCompilationPages.h"
#include "tools/framework/qt/forms/QtRunPanel.h"
#include "tools/framework/qt/forms/QtToolWindow.h"
#include "tools/framework/qt/forms/QtWindowGeometry.h"

namespace Quorvex {

QtDataToolWindow::QtDataToolWindow(TDataToolMainForm& presenter,
                                   const std::function<void(QWidget& page, QVBoxLayout& layout)>& belowEditor)
    : QtRecorderView(presenter.Actions()), m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Main"));
    const CompilationPages built = AddCompilationPages(*this, presenter, belowEditor);
    m_pages = built.pages;
    m_editor = built.editor;
    m_panel = built.panel;
    BuildToolbar();
    if (auto* list = m_editor->findChild<QTreeWidget*>(QStringLiteral("lw_Files")))
        AttachPopupMenu(*this, *list, kDataToolPopupMenu);
    const FormServices& services = presenter.Services();
    ApplyTexts(*this, presenter.Actions().Texts(services));
    ApplyTexts(*this, ApplyTranslation(services));
    m_editor->SetTexts(ApplyTranslation(services));

    // The file list is looked up by the same object name here and in WindowClosing, so that both
    // work on one widget; a new name for the list has to be entered in both places and at the
    // popup menu above.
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

void QtDataToolWindow::WindowClosing()
{
    DataToolWindowState state;
    TakeGeometry(*this, m_editor->findChild<QTreeWidget*>(QStringLiteral("lw_Files")), state);
    m_presenter.Closing(state);
}

void QtDataToolWindow::ShowProcessPanel(bool shown)
{
    ShowRunPage(*this, *m_pages, *m_toolbar, shown);
}

void QtDataToolWindow::SetDiscItems(const std::vector<std::string>& items)
{
    RenameDiscEntries(*m_editor, items);
}

// Refers to the panel created in the constructor, so the reference is good only as long as the
// window's pages exist.
IRunPanelView& QtDataToolWindow::RunPanelView()
{
    return *m_panel;
}

} // namespace Quorvex
