/*
 * Builds the main window from shared page and toolbar helpers and passes events between its
 * widgets and the presenter. The constructor creates the widgets, applies texts and stored
 * geometry, and only then attaches the presenter, whose later calls rely on the pointers set
 * there. Widgets inside the editor are looked up by object name, and a lookup that finds nothing
 * skips its step. On closing, the window's size and column widths go back to the presenter.
 */
#include "tools/multimedia/velmora/qt/QtVelmoraWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QMenu>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>

#include "tools/framework/compilation/CompilationWindow.h"
#include "tools/framework/compilation/DataToolTexts.h"
#include "tools/framework/compilation/qt/QtCompilationDialogs.h"
#include "tools/framework/compilation/qt/QtCompilationEditor.h"
#include "tools/framework/compilation/qt/QtCompilationPages.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/forms/RunLog.h"
#include "tools/framework/qt/forms/QtModalForm.h"
#include "tools/framework/qt/forms/QtRunPanel.h"
#include "tools/framework/qt/forms/QtToolWindow.h"
#include "tools/framework/qt/forms/QtWindowGeometry.h"

namespace Velmora {

using namespace Quorvex;

namespace {

// The bytes are read as UTF-8, so text in another encoding must be converted before it gets here.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

void QtMediaDialogs::Run(Tfrm_Adding& form)
{
    RunDialog<QtAddingDialog>(m_parent, form);
}

void QtMediaDialogs::Run(Tfrm_Prepare& form)
{
    RunDialog<QtPrepareDialog>(m_parent, form);
}

void QtMediaDialogs::Run(MediaOptionsForm& form)
{
    RunDialog<QtOptionsDialog>(m_parent, form, DataTool::Velmora);
}

QtVelmoraWindow::QtVelmoraWindow(Tfrm_Main& presenter) : QtRecorderView(presenter.Actions()), m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Main"));
    const CompilationPages built = AddCompilationPages(*this, presenter);
    m_pages = built.pages;
    m_editor = built.editor;
    m_panel = built.panel;
    // The file system box stays hidden: each kind has its own file system.
    if (auto* fileSystem = m_editor->findChild<QComboBox*>(QStringLiteral("cb_FS")))
        fileSystem->setVisible(false);
    if (auto* disc = m_editor->findChild<QComboBox*>(QStringLiteral("cb_Disc")))
        connect(disc, &QComboBox::currentIndexChanged, this, [this](int index) {
            // Qt reports index -1 when the box loses its selection, as when it is emptied, and
            // that is not a choice to pass on.
            if (!m_filling && index >= 0)
                m_presenter.DiscSizeChosen(index);
        });

    const RecorderBar bar = AddRecorderBar(*this, m_presenter, "pnl_Toolbar", 220, true);
    m_toolbar = bar.toolbar;
    m_drive = bar.drive;
    m_speed = bar.speed;

    if (auto* list = m_editor->findChild<QTreeWidget*>(QStringLiteral("lw_Files")))
        AttachPopupMenu(*this, *list, "mnu_Popup");
    const FormServices& services = presenter.Services();
    m_unmatched = ApplyTexts(*this, presenter.Actions().Texts(services));
    // The text fields (str_...) and list columns are the editor's, not objects.
    for (const std::string& name : ApplyTexts(*this, ApplyTranslation(services)))
        if (name.rfind("str_", 0) != 0 && name.rfind("lw_Files.", 0) != 0)
            m_unmatched.push_back(name);
    m_editor->SetTexts(ApplyTranslation(services));

    TSettingsFile settings(services.settingsPath);
    settings.Load();
    RestoreGeometry(*this, m_editor->findChild<QTreeWidget*>(QStringLiteral("lw_Files")), ReadWindowGeometry(settings),
                    QSize(880, 680));
    // Attaching comes last because the overrides dereference m_editor, m_pages, m_toolbar and
    // m_panel without a check.
    presenter.Attach(*this);
}

void QtVelmoraWindow::WindowClosing()
{
    // The widths start at zero and stay so if the list isn't found.
    std::array<int, 4> columns{};
    if (auto* list = m_editor->findChild<QTreeWidget*>(QStringLiteral("lw_Files")))
        for (int i = 0; i < 4; ++i)
            columns[static_cast<std::size_t>(i)] = list->columnWidth(i);
    const QSize size = SavedSize(*this);
    // Height goes before width here, the reverse of QSize's order.
    m_presenter.Closing(isMaximized(), size.height(), size.width(), columns);
}

void QtVelmoraWindow::ShowProcessPanel(bool shown)
{
    ShowRunPage(*this, *m_pages, *m_toolbar, shown);
}

void QtVelmoraWindow::SetDiscItems(const std::vector<std::string>& items)
{
    auto* disc = m_editor->findChild<QComboBox*>(QStringLiteral("cb_Disc"));
    if (!disc)
        return;
    // Clearing and refilling would otherwise fire currentIndexChanged and reach DiscSizeChosen, so
    // the presenter isn't told of the index set below.
    const QSignalBlocker block(disc);
    const int current = disc->currentIndex();
    disc->clear();
    for (const std::string& item : items)
        disc->addItem(Q(item));
    // Keeps the old position where the new list allows it: with two items, index 3 becomes 1 and
    // -1 becomes 0. An empty list gives -1, which is no selection.
    disc->setCurrentIndex(std::min(std::max(current, 0), disc->count() - 1));
}

IRunPanelView& QtVelmoraWindow::RunPanelView()
{
    return *m_panel;
}

} // namespace Velmora
