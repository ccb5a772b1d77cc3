#include "tools/disc/halvetra/qt/QtHalvetraWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QMenu>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "tools/framework/qt/forms/QtBrowserPanes.h"
#include "tools/framework/qt/forms/QtFileIcons.h"
#include "tools/framework/qt/forms/QtImageDialogs.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

namespace Quorvex {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

QtHalvetraWindow::QtHalvetraWindow(Halvetra::Tfrm_Main& presenter)
    : QtMainView(presenter.Actions()), m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Main"));
    setMinimumSize(408, 320);
    resize(872, 634);
    m_toolbar = addToolBar(QStringLiteral("Toolbar"));
    m_toolbar->setObjectName(QStringLiteral("pnl_Toolbar"));
    m_toolbar->setMovable(false);
    // Dense screens get the large icons.
    const int icon = logicalDpiY() > 150 ? 48 : 24;
    m_toolbar->setIconSize(QSize(icon, icon));
    BuildActions(*this, m_toolbar, presenter.Actions());

    // The drive and content boxes sit in a bar of their own below the buttons.
    auto* boxes = new QToolBar(QStringLiteral("Content"), this);
    boxes->setObjectName(QStringLiteral("pnl_Content"));
    boxes->setMovable(false);
    addToolBarBreak();
    addToolBar(boxes);
    m_drive = new QComboBox(boxes);
    m_drive->setObjectName(QStringLiteral("cb_Drive"));
    // Wide enough for the drive's whole name.
    m_drive->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_content = new QComboBox(boxes);
    m_content->setObjectName(QStringLiteral("cb_Content"));
    QFont larger = m_content->font();
    larger.setPointSizeF(larger.pointSizeF() + 1);
    m_content->setFont(larger);
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    boxes->addWidget(m_drive);
    boxes->addWidget(m_content);

    SetPanes(*new QtBrowserPanes(*this, PresenterPaneHandlers(*this, m_presenter, HalvetraActions::kPopupMenu)));

    connect(m_drive, &QComboBox::currentIndexChanged, this, [this](int index) { m_presenter.DriveChanged(index); });
    connect(m_content, &QComboBox::activated, this, [this](int index) { m_presenter.ContentClicked(index); });
    if (auto* fileMenu = findChild<QMenu*>(QString::fromLatin1(SharedActions::kFileMenu)))
        connect(fileMenu, &QMenu::aboutToShow, this, [this] { m_presenter.FileMenuOpening(); });
    presenter.AttachView(*this);
    presenter.SetFileTypes(
        [](const std::string& name, bool folder) { return TypeNameFor(Q(name), folder).toStdString(); });
    presenter.SetNumberFormat(LocaleNumberFormat());
    presenter.Created();
}

void QtHalvetraWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    ApplyTexts(*this, m_presenter.Actions().Texts(m_presenter.Services()));
    Panes().SetHeaderTexts(m_presenter.Services());
    m_presenter.Shown();
}

void QtHalvetraWindow::closeEvent(QCloseEvent* event)
{
    m_presenter.Closing();
    event->accept();
}

void QtHalvetraWindow::SetDriveItems(const std::vector<std::string>& items, int selected)
{
    FillComboBox(*m_drive, items, selected);
}

void QtHalvetraWindow::SetContentItems(const std::vector<std::string>& items, int selected)
{
    FillComboBox(*m_content, items, selected);
}

void QtHalvetraWindow::SetTreeVisible(bool visible)
{
    Panes().SetTreeVisible(visible);
}

void QtHalvetraWindow::SetTree(const std::vector<FolderNode>& roots)
{
    Panes().SetTree(roots, IconForName(QStringLiteral("disc.iso"), false, style()));
}

} // namespace Quorvex
