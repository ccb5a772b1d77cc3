/*
 * Builds the widgets of the recorder window and puts the presenter's view interface on top of
 * them. Input runs one way: clicks on browse and cancel, dropped files and the first show go
 * straight to the presenter, and no decision is taken here. Output runs the other way: the
 * presenter sets texts, rows, statuses and the idle or running look through the overrides. The
 * widgets themselves hold the image path, the check boxes and the row ticks, which the presenter
 * reads back when it needs them.
 */
#include "tools/multidrive/zephrane/qt/QtZephraneWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "tools/framework/qt/forms/QtToolWindow.h"

namespace Zephrane {

using namespace Quorvex;

namespace {

// Also the base of the list's column widths: 714 / 2 = 357 for the recorder and 714 / 3 = 238 for
// the status.
constexpr int kWidth = 714;
constexpr int kHeight = 556;
// Object names by which EnableControls finds the menus again.
constexpr const char* kMenus[] = {SharedActions::kFileMenu, SharedActions::kRecorderMenu, SharedActions::kHelpMenu};

} // namespace

QtZephraneWindow::QtZephraneWindow(Zephrane::Tfrm_Main& presenter)
    : QtMainView(presenter.Actions()), m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Main"));
    setWindowTitle(QStringLiteral("Zephrane"));
    setAcceptDrops(true);
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("pnl_Toolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setIconSize(QSize(24, 24));
    addToolBar(m_toolbar);

    auto* central = new QWidget(this);
    setCentralWidget(central);
    m_top = NamedWidget<QWidget>(central, "pnl_Top");
    m_image = NamedWidget<QLineEdit>(m_top, "txt_Image");
    auto* browse = NamedWidget<QPushButton>(m_top, "btn_Browse");
    m_eject = NamedWidget<QCheckBox>(m_top, "chk_Eject");
    m_aspi = NamedWidget<QCheckBox>(m_top, "chk_ASPI");
    auto* path = new QHBoxLayout;
    path->addWidget(NamedWidget<QLabel>(m_top, "lbl_Path"));
    path->addWidget(m_image, 1);
    path->addWidget(browse);
    auto* top = new QVBoxLayout(m_top);
    top->setContentsMargins(0, 0, 0, 0);
    top->addLayout(path);
    top->addWidget(m_eject);
    top->addWidget(m_aspi);

    m_devices = NamedWidget<QTreeWidget>(central, "lw_Devices");
    m_devices->setColumnCount(2);
    m_devices->setRootIsDecorated(false);
    m_devices->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_devices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_devices->setColumnWidth(0, kWidth / 2);
    m_devices->setColumnWidth(1, kWidth / 3);

    m_cancelPanel = NamedWidget<QWidget>(central, "pnl_Cancel");
    auto* cancel = NamedWidget<QPushButton>(m_cancelPanel, "btn_Cancel");
    m_cancel = cancel;
    auto* cancelRow = new QHBoxLayout(m_cancelPanel);
    cancelRow->addStretch();
    cancelRow->addWidget(cancel);
    // Hidden from the start, as the window opens in its idle look; EnableControls swaps this panel
    // with the toolbar and the path panel.
    m_cancelPanel->hide();

    auto* layout = new QVBoxLayout(central);
    layout->addWidget(m_top);
    layout->addWidget(m_devices, 1);
    layout->addWidget(m_cancelPanel);

    // The scan's small panel over the list, as long as the scan lasts.
    m_scan = NamedWidget<QLabel>(central, "pnl_Scan");
    m_scan->setAlignment(Qt::AlignCenter);
    m_scan->setFrameShape(QFrame::Box);
    m_scan->setAutoFillBackground(true);
    m_scan->setBackgroundRole(QPalette::Base);
    // No layout holds this label, so its size is fixed here and ShowScanning works out its
    // position.
    m_scan->setFixedSize(350, 64);
    m_scan->hide();

    BuildActions(*this, m_toolbar, m_presenter.Actions());
    // Set before the presenter is attached, so that a value it sets while attaching wins over this
    // default.
    m_eject->setChecked(true);
    // Needs every widget above to exist, because the presenter may call the view's setters from
    // here on.
    m_presenter.AttachView(*this);
    setFixedSize(kWidth, kHeight);

    connect(browse, &QPushButton::clicked, this, [this] { m_presenter.BrowseClicked(); });
    connect(cancel, &QPushButton::clicked, this, [this] { m_presenter.CancelClicked(); });
}

void QtZephraneWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers no drop unless the drag was accepted on entry. Any URL passes here; dropEvent
    // sorts out those that are not local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void QtZephraneWindow::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    m_presenter.FilesDropped(paths);
    event->acceptProposedAction();
}

void QtZephraneWindow::SetTexts(const std::map<std::string, std::string>& texts)
{
    // The column titles belong to header sections, not to named objects, so they are taken out of
    // a copy before ApplyTexts looks for the rest. Otherwise they would be left among the
    // unmatched names. A missing title is inserted empty by the lookup and gives a blank header.
    std::map<std::string, std::string> others = texts;
    QStringList columns;
    for (const char* column : {Controls::kRecorderColumn, Controls::kStatusColumn}) {
        columns << QString::fromStdString(others[column]);
        others.erase(column);
    }
    m_devices->setHeaderLabels(columns);
    m_unmatched = ApplyTexts(*this, others);
}

void QtZephraneWindow::AddRow(const std::string& caption)
{
    auto* item = new QTreeWidgetItem(m_devices, {QString::fromStdString(caption), QString()});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // The item shows a check box only once it has a check state. Rows are numbered in the order
    // they are added, from 0.
    item->setCheckState(0, Qt::Checked);
}

int QtZephraneWindow::RowCount() const
{
    return m_devices->topLevelItemCount();
}

bool QtZephraneWindow::RowChecked(int row) const
{
    const QTreeWidgetItem* item = m_devices->topLevelItem(row);
    // A row outside the list has no item and counts as unchecked.
    return item && item->checkState(0) == Qt::Checked;
}

void QtZephraneWindow::SetRowStatus(int row, const std::string& text, bool failed)
{
    QTreeWidgetItem* item = m_devices->topLevelItem(row);
    if (!item)
        return;
    item->setText(1, QString::fromStdString(text));
    // An empty QVariant removes the colour set by an earlier failure, so the row returns to the
    // palette's own text colour.
    for (int column : {0, 1})
        item->setData(column, Qt::ForegroundRole, failed ? QVariant(QColor(Qt::red)) : QVariant());
}

std::string QtZephraneWindow::ImagePath() const
{
    return m_image->text().toStdString();
}

void QtZephraneWindow::SetImagePath(const std::string& path)
{
    m_image->setText(QString::fromStdString(path));
}

bool QtZephraneWindow::EjectAfterBurn() const
{
    return m_eject->isChecked();
}

void QtZephraneWindow::SetEjectAfterBurn(bool on)
{
    m_eject->setChecked(on);
}

bool QtZephraneWindow::UseAspi() const
{
    return m_aspi->isChecked();
}

void QtZephraneWindow::SetUseAspi(bool on)
{
    m_aspi->setChecked(on);
}

void QtZephraneWindow::EnableControls(bool enabled, bool cancelEnabled)
{
    // The menus' commands go too, so their keys start nothing while a run lasts.
    for (const char* name : kMenus)
        if (auto* menu = findChild<QMenu*>(QString::fromLatin1(name))) {
            menu->menuAction()->setEnabled(enabled);
            for (QAction* action : menu->actions())
                action->setEnabled(enabled);
        }
    // Separate from the panel's visibility: with both arguments false the panel shows, but its
    // button is greyed.
    m_cancel->setEnabled(cancelEnabled);
    m_top->setVisible(enabled);
    m_toolbar->setVisible(enabled);
    m_cancelPanel->setVisible(!enabled);
}

void QtZephraneWindow::ShowScanning(const std::string& text)
{
    m_scan->setText(QString::fromStdString(text));
    // Centred anew at each call from the current size: a central widget 714 wide gives x = (714 -
    // 350) / 2 = 182.
    m_scan->move((centralWidget()->width() - m_scan->width()) / 2, (centralWidget()->height() - m_scan->height()) / 2);
    // The list is a sibling in the same area, so the label must be lifted above it to be seen.
    m_scan->raise();
    m_scan->show();
}

void QtZephraneWindow::EndScanning()
{
    m_scan->hide();
}

} // namespace Zephrane
