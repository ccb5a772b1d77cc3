/*
 * Builds the Qt side of the image maker's main window and ties it to the presenter, which holds
 * the logic. The constructor fills the window, applies texts and saved geometry, then attaches
 * itself; from then on the presenter drives the view through the overrides below. On closing, the
 * window's layout travels back the other way, as a WindowState given to the presenter.
 */
#include "tools/image/quentil/qt/QtQuentilWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>

#include "tools/framework/compilation/DataToolTexts.h"
#include "tools/framework/compilation/qt/QtCompilationEditor.h"
#include "tools/framework/compilation/qt/QtCompilationPages.h"
#include "tools/framework/qt/forms/QtRunPanel.h"
#include "tools/framework/qt/forms/QtToolWindow.h"
#include "tools/framework/qt/forms/QtWindowGeometry.h"

namespace Quorvex::Quentil {

namespace {

QTreeWidget* FileList(QWidget& editor)
{
    // Null if the editor has no tree of this name.
    return editor.findChild<QTreeWidget*>(QStringLiteral("lw_Files"));
}

} // namespace

QtQuentilWindow::QtQuentilWindow(Tfrm_Main& presenter) : QtMainView(presenter.Actions()), m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Main"));
    const CompilationPages built = AddCompilationPages(*this, presenter);
    m_pages = built.pages;
    m_editor = built.editor;
    m_panel = built.panel;
    m_panel->ShowBufferAndVerify(false);
    m_toolbar = addToolBar(QStringLiteral("Main"));
    m_toolbar->setObjectName(QStringLiteral("pnl_Toolbar"));
    m_toolbar->setMovable(false);
    BuildActions(*this, m_toolbar, presenter.Actions());
    if (QTreeWidget* list = FileList(*m_editor))
        AttachPopupMenu(*this, *list, "mnu_Popup");
    const FormServices& services = presenter.Services();
    // The data tools' texts first: Quentil's own commands and labels win.
    ApplyTexts(*this, ApplyTranslation(services));
    ApplyTexts(*this, presenter.Actions().Texts(services));
    // Must follow both calls above, or their text for this label could replace the image wording.
    ApplyTexts(*this, {{"lbl_DiscProgress", services.Translate("Captions", "ImageProgress", "Image progress:")}});
    m_editor->SetTexts(ApplyTranslation(services));

    RestoreGeometry(*this, FileList(*m_editor), presenter.Window().geometry, QSize(880, 680));
    // Attached last: the page, editor, panel and toolbar pointers are all set by now, so the
    // presenter may call any override.
    presenter.Attach(*this);
}

void QtQuentilWindow::WindowClosing()
{
    WindowState state;
    TakeGeometry(*this, FileList(*m_editor), state);
    m_presenter.Closing(state);
}

void QtQuentilWindow::ShowProcessPanel(bool shown)
{
    ShowRunPage(*this, *m_pages, *m_toolbar, shown);
}

void QtQuentilWindow::SetBootTool(bool boot)
{
    // Without such a box in the editor the call does nothing.
    if (auto* fileSystem = m_editor->findChild<QComboBox*>(QStringLiteral("cb_FS")))
        fileSystem->setVisible(!boot);
}

void QtQuentilWindow::SetDiscItems(const std::vector<std::string>& items)
{
    RenameDiscEntries(*m_editor, items);
}

IRunPanelView& QtQuentilWindow::RunPanelView()
{
    return *m_panel;
}

} // namespace Quorvex::Quentil
