#include "tools/image/quentil/qt/QtQuentilWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>

#include "tools/framework/compilation/DataToolTexts.h"
#include "tools/framework/compilation/qt/QtCompilationEditor.h"
#include "tools/framework/qt/forms/QtRunPanel.h"
#include "tools/framework/qt/forms/QtToolWindow.h"
#include "tools/framework/qt/forms/QtWindowGeometry.h"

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

QtQuentilWindow::QtQuentilWindow(Tfrm_Main& presenter) : QtMainView(presenter.Actions()), m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Main"));
    m_pages = new QStackedWidget(this);
    m_editor = new QtCompilationEditor(m_pages, presenter.Editor());
    m_pages->addWidget(m_editor);
    m_panel = new QtRunPanel(m_pages);
    m_panel->ShowBufferAndVerify(false);
    m_panel->OnCancel([this] { m_presenter.CancelClicked(); });
    m_panel->OnAdvance([this] { m_presenter.AdvanceClicked(); });
    m_pages->addWidget(m_panel);
    setCentralWidget(m_pages);
    if (auto* name = m_editor->findChild<QLineEdit*>(QStringLiteral("txt_DiscName")))
        connect(name, &QLineEdit::textEdited, this,
                [this](const QString& text) { m_presenter.DiscNameEdited(text.toStdString()); });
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
    ApplyTexts(*this, {{"lbl_DiscProgress", services.Translate("Captions", "ImageProgress", "Image progress:")}});
    m_editor->SetTexts(ApplyTranslation(services));

    RestoreGeometry(*this, FileList(*m_editor), presenter.Window().geometry, QSize(880, 680));
    presenter.Attach(*this);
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
    TakeGeometry(*this, FileList(*m_editor), state);
    m_presenter.Closing(state);
    event->accept();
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

IRunPanelView& QtQuentilWindow::RunPanelView()
{
    return *m_panel;
}

} // namespace Quorvex::Quentil
