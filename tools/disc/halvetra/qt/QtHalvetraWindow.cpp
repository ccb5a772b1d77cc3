/*
 * Builds a Qt window around a presenter and carries traffic both ways: the signals of the two
 * boxes go to the presenter, and the presenter's calls fill the content box and the panes. The
 * constructor makes the widgets and panes first, connects the signals next and attaches the window
 * last. Texts and the presenter's own start wait for FirstShown.
 */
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

QtHalvetraWindow::QtHalvetraWindow(Halvetra::Tfrm_Main& presenter)
    : QtRecorderView(presenter.Actions()), m_presenter(presenter)
{
    // Dense screens get the large icons.
    m_toolbar = BuildBrowserFrame(*this, presenter.Actions(), "pnl_Toolbar", logicalDpiY() > 150 ? 48 : 24);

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
    // activated is emitted for the user's choice alone, while currentIndexChanged above also
    // reports changes made by code. Refilling the content box through SetContentItems therefore
    // does not come back as a ContentClicked.
    connect(m_content, &QComboBox::activated, this, [this](int index) { m_presenter.ContentClicked(index); });
    AttachBrowserWindow(*this, presenter);
}

void QtHalvetraWindow::FirstShown()
{
    // Captions and headers go in before Shown, so whatever the presenter puts on the window from
    // there on is not overwritten by them.
    ApplyTexts(*this, m_presenter.Actions().Texts(m_presenter.Services()));
    Panes().SetHeaderTexts(m_presenter.Services());
    m_presenter.Shown();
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
