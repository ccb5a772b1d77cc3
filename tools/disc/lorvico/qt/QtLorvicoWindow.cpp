/*
 * Lays out the window with its three tabs and shows what the presenter hands over. The constructor
 * builds all widgets, attaches itself to the presenter, applies the texts and connects the signals
 * last. After that the presenter pushes finished DiscTab, DriveTab and summary values, and the
 * methods here copy them into widgets without working anything out. Each of these methods replaces
 * what its widgets held, so it can be called again for another drive.
 */
#include "tools/disc/lorvico/qt/QtLorvicoWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "tools/framework/qt/forms/QtInfoDialogs.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

namespace Quorvex {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A read-only report list without headers.
QTreeWidget* ReportList(QWidget* parent, const char* name, int columns, int firstWidth)
{
    auto* list = NamedWidget<QTreeWidget>(parent, name);
    list->setColumnCount(columns);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    // The first column starts at the given width and the last one takes up what is left.
    list->header()->resizeSection(0, firstWidth);
    list->header()->setStretchLastSection(true);
    return list;
}

} // namespace

QtLorvicoWindow::QtLorvicoWindow(Lorvico::Tfrm_Main& presenter)
    : QtRecorderView(presenter.Actions()), m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Main"));
    setWindowTitle(QStringLiteral("Lorvico"));
    auto* central = new QWidget(this);
    setCentralWidget(central);

    auto* top = NamedWidget<QWidget>(central, "pnl_Top");
    m_drive = NamedWidget<QComboBox>(top, "cb_Drive");
    m_speed = NamedWidget<QComboBox>(top, "cb_WriteSpeed");
    m_speed->setFixedWidth(65);
    auto* topLayout = new QHBoxLayout(top);
    // The object names are more than labels: the presenter's Texts() uses them as keys, so a
    // widget renamed here but not there would miss its translated text.
    topLayout->addWidget(NamedWidget<QLabel>(top, "lbl_Drive"));
    topLayout->addWidget(m_drive, 1);
    topLayout->addWidget(NamedWidget<QLabel>(top, "lbl_Write"));
    topLayout->addWidget(m_speed);

    auto* tabs = NamedWidget<QTabWidget>(central, "pc_Main");
    QWidget* disc = BuildDiscPage();
    QWidget* drive = BuildDrivePage();
    m_summary = NamedWidget<QPlainTextEdit>(central, "mem_Summary");
    m_summary->setReadOnly(true);
    m_summary->setObjectName(QStringLiteral("mem_Summary"));
    auto* summary = NamedWidget<QWidget>(central, "tab_Summary");
    (new QVBoxLayout(summary))->addWidget(m_summary);
    // addTab gives each page a new parent inside the tab widget, so the parents passed when the
    // pages were made matter only up to here. The English titles stand until ApplyTexts runs.
    tabs->addTab(disc, QStringLiteral("Disc"));
    tabs->addTab(drive, QStringLiteral("Drive"));
    tabs->addTab(summary, QStringLiteral("Summary"));

    auto* bottom = NamedWidget<QWidget>(central, "pnl_Bottom");
    auto* refresh = NamedWidget<QPushButton>(bottom, "btn_Refresh");
    auto* copy = NamedWidget<QPushButton>(bottom, "btn_Copy");
    auto* closeButton = NamedWidget<QPushButton>(bottom, "btn_Close");
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->addWidget(refresh);
    bottomLayout->addStretch();
    bottomLayout->addWidget(copy);
    bottomLayout->addWidget(closeButton);

    auto* layout = new QVBoxLayout(central);
    layout->addWidget(top);
    layout->addWidget(tabs, 1);
    layout->addWidget(bottom);

    // The widgets must exist by now: from Attach on the presenter holds this view, and the methods
    // it calls use the widget pointers without testing them.
    m_presenter.Attach(*this);
    BuildActions(*this, nullptr, m_presenter.Actions());
    ApplyTexts(*this, m_presenter.Texts());
    setFixedSize(581, 529);

    // Also emitted when code changes the index, not just on the user's choice, so a change made
    // while filling the box can start a reading too.
    connect(m_drive, &QComboBox::currentIndexChanged, this, [this](int index) { m_presenter.DriveChanged(index); });
    connect(refresh, &QPushButton::clicked, this, [this] { m_presenter.RefreshClicked(); });
    connect(copy, &QPushButton::clicked, this, [this] {
        // The selection is just for the eye. The text that reaches the clipboard comes from the
        // presenter's m_summary, not from this widget.
        m_summary->selectAll();
        m_presenter.CopyClicked();
    });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

QWidget* QtLorvicoWindow::BuildDiscPage()
{
    auto* page = NamedWidget<QWidget>(this, "tab_Disc");
    auto* panel = NamedWidget<QWidget>(page, "Panel1");
    // The list and the wheel keep this height, so extra room on the page goes to the tree below
    // them.
    panel->setFixedHeight(120);
    m_info = ReportList(panel, "lw_Info", 2, 100);
    // No range is set, because QProgressBar's default of 0 to 100 already suits a value in
    // percent.
    m_used = NamedWidget<QProgressBar>(panel, "prg_Data");
    m_used->setFixedSize(110, 110);
    m_used->setOrientation(Qt::Vertical);
    m_used->setTextVisible(false);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(m_info, 1);
    panelLayout->addWidget(m_used);
    m_disc = NamedWidget<QTreeWidget>(page, "tv_Disc");
    m_disc->setHeaderHidden(true);
    m_disc->setRootIsDecorated(false);
    m_disc->setIndentation(27);
    // Picks by the logical resolution: at 144 dpi the icons stay at 16 pixels, at 192 dpi they are
    // 32.
    const int iconSize = logicalDpiX() > 150 ? 32 : 16;
    m_disc->setIconSize(QSize(iconSize, iconSize));
    auto* splitter = NamedWidget<QSplitter>(page, "Splitter2");
    splitter->setOrientation(Qt::Vertical);
    splitter->addWidget(panel);
    splitter->addWidget(m_disc);
    (new QVBoxLayout(page))->addWidget(splitter);
    return page;
}

QWidget* QtLorvicoWindow::BuildDrivePage()
{
    auto* page = NamedWidget<QWidget>(this, "tab_Drive");
    m_driveInfo = ReportList(page, "lw_DriveInfo", 2, 150);
    m_driveInfo->setMinimumWidth(289);
    m_media = ReportList(page, "lw_ReadWrite", 3, 90);
    // The read and write columns as wide as their words, the media names
    // in what is left, so no column hides behind the scroll bar.
    m_media->header()->setStretchLastSection(false);
    // A mode can be set only for a section that exists; ReportList has already given this list its
    // three columns.
    m_media->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_media->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_media->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    auto* splitter = NamedWidget<QSplitter>(page, "Splitter3");
    splitter->addWidget(m_driveInfo);
    splitter->addWidget(m_media);
    (new QVBoxLayout(page))->addWidget(splitter);
    return page;
}

void QtLorvicoWindow::ClearTabs()
{
    // Empties the disc widgets and the summary.
    m_info->clear();
    m_disc->clear();
    m_summary->clear();
    m_used->setValue(0);
}

void QtLorvicoWindow::ShowDiscTab(const DiscTab& tab)
{
    // An item created with the list as its parent joins that list and belongs to it, so clear()
    // also deletes the items of the last call and nothing else needs to free them.
    m_info->clear();
    for (const auto& [caption, value] : tab.rows)
        new QTreeWidgetItem(m_info, {Q(caption), Q(value)});
    // With no disc there is no root to show, and the tree of the disc before it has to be removed
    // here.
    if (tab.hasTree)
        FillDiscTree(*m_disc, tab.root);
    else
        m_disc->clear();
    m_used->setValue(tab.percent);
    m_used->setToolTip(Q(tab.hint));
}

void QtLorvicoWindow::ShowDriveTab(const DriveTab& tab)
{
    // Both lists are emptied before they are filled; without that, each change of drive would add
    // its rows below the old ones.
    m_driveInfo->clear();
    for (const auto& [caption, value] : tab.rows)
        new QTreeWidgetItem(m_driveInfo, {Q(caption), Q(value)});
    m_media->clear();
    for (const MediaRow& row : tab.media) {
        // A separating row has three empty texts and so appears as a blank line. The medium's name
        // keeps its default alignment, while the read and write columns are centred.
        auto* item = new QTreeWidgetItem(m_media, {Q(row.caption), Q(row.read), Q(row.write)});
        item->setTextAlignment(1, Qt::AlignCenter);
        item->setTextAlignment(2, Qt::AlignCenter);
    }
}

void QtLorvicoWindow::SetSummary(const std::vector<std::string>& lines)
{
    // Replaces the whole text. The lines are joined, so no line feed follows the last one, and an
    // empty entry shows as a blank line.
    QStringList text;
    for (const std::string& line : lines)
        text << Q(line);
    m_summary->setPlainText(text.join(QLatin1Char('\n')));
}

} // namespace Quorvex
