/*
 * Builds the burner's main window as two stacked pages, a track list with its gauge and a run
 * panel, and ties both to the presenter. Widget signals, drops and filtered events end in
 * presenter calls; the setters bring the results back to the screen. Setters that refill a box or
 * the list raise m_filling, so that the disc and selection handlers do not report such changes as
 * the user's. Construction order matters: pages and toolbar first, texts by object name next, the
 * presenter's Attach last.
 */
#include "tools/multimedia/selvaro/qt/QtSelvaroWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "tools/framework/qt/forms/QtRunPanel.h"
#include "tools/framework/qt/forms/QtToolWindow.h"
#include "tools/framework/qt/forms/QtWindowGeometry.h"

namespace Selvaro {

using namespace Quorvex;

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Files dropped from outside go to the presenter; rows dragged inside the
// list are moved by it, never by the view itself.
class TrackListWidget : public QTreeWidget {
public:
    TrackListWidget(QWidget* parent, Tfrm_Main& presenter) : QTreeWidget(parent), m_presenter(presenter)
    {
        setAcceptDrops(true);
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->source() == this || event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    // Qt asks again while the drag moves over the list, so the test made on entry is needed here
    // too.
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (event->source() == this || event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        if (event->source() == this) {
            // A drop below the last row finds no index. With three rows, a drop on the second
            // sends 1 and one in the empty space sends -1.
            const QModelIndex at = indexAt(event->position().toPoint());
            // After a drag that ends as MoveAction the view would delete the dragged rows itself.
            // IgnoreAction prevents that, and plain accept() keeps it, whereas
            // acceptProposedAction() would set the proposed action again.
            event->setDropAction(Qt::IgnoreAction);
            event->accept();
            m_presenter.RowsDropped(at.isValid() ? at.row() : -1);
            return;
        }
        // Links that are not local files are left out, so the presenter can receive an empty list,
        // for example when just a web address was dragged in.
        std::vector<std::string> files;
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile())
                files.push_back(url.toLocalFile().toStdString());
        event->acceptProposedAction();
        m_presenter.FilesDropped(files);
    }

private:
    Tfrm_Main& m_presenter;
};

} // namespace

QtSelvaroWindow::QtSelvaroWindow(Tfrm_Main& presenter) : QtRecorderView(presenter.Actions()), m_presenter(presenter)
{
    setObjectName(QStringLiteral("frm_Main"));
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(BuildProjectPanel());
    m_panel = new QtRunPanel(m_pages);
    m_pages->addWidget(m_panel);
    // This burner offers no read-back: only the shut-down choice.
    for (const char* name : {"chk_Verify", "lbl_Verify"})
        if (auto* widget = m_panel->findChild<QWidget*>(QString::fromLatin1(name)))
            widget->hide();
    m_panel->OnCancel([this] { m_presenter.CancelClicked(); });
    m_panel->OnAdvance([this] { m_presenter.AdvanceClicked(); });
    setCentralWidget(m_pages);
    BuildToolbar();
    const FormServices& services = presenter.Services();
    // ApplyTexts finds its targets by object name, so the pages and the toolbar must be built
    // before this. Names without an object are collected for UnmatchedTexts.
    m_unmatched = ApplyTexts(*this, presenter.Actions().Texts(services));
    const auto T = [&services](const char* section, const char* key, const char* text) {
        return services.Translate(section, key, text);
    };
    m_list->setHeaderLabels({Q(T("Captions", "AudioColumn1", "Title")), Q(T("Captions", "AudioColumn2", "Track")),
                             Q(T("Captions", "AudioColumn3", "Length")), Q(T("Captions", "AudioColumn4", "Source"))});
    const std::vector<std::string> unmatched =
        ApplyTexts(*this, {{"lbl_Note", T("v3.0", "ClickTracks", "Click here to add tracks")},
                           {"lbl_Shutdown", T("v8.9", "Shutdown", "Shutdown when done")},
                           {"lbl_DiscProgress", T("Captions", "DiscProgress", "Disc progress:")},
                           {"lbl_Buffer", T("v3.0", "Buffer", "Buffer") + ":"},
                           {"lbl_TimeElapsed", T("Strings", "Elapsed", "Time elapsed:")},
                           {"lbl_TimeRemaining", T("v3.0", "Remaining", "Time remaining:")},
                           {"btn_Cancel", T("Buttons", "Cancel", "Cancel")},
                           {"btn_Advance", T("v2.2", "Advance", "Advance")}});
    m_unmatched.insert(m_unmatched.end(), unmatched.begin(), unmatched.end());
    // Setters may run from here on, and they use the list, boxes and labels without null checks.
    presenter.Attach(*this);
}

QWidget* QtSelvaroWindow::BuildProjectPanel()
{
    auto* project = new QWidget(m_pages);
    project->setObjectName(QStringLiteral("pnl_Project"));
    auto* layout = new QVBoxLayout(project);
    m_list = new TrackListWidget(project, m_presenter);
    m_list->setObjectName(QStringLiteral("lw_Files"));
    m_list->setColumnCount(4);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->header()->setSectionsClickable(true);
    // This just shows the arrow. View sorting is not switched on, so rows stay in the order
    // SetRows gave them and a row number means the same to the view and the presenter.
    m_list->header()->setSortIndicatorShown(true);
    layout->addWidget(m_list, 1);
    AttachPopupMenu(*this, *m_list, kPopupMenu);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        // SetRows clears the list and selects rows one by one, which can emit this signal at each
        // step. Without the guard the presenter would be sent half-built selections.
        if (m_filling)
            return;
        std::vector<bool> selected(static_cast<std::size_t>(m_list->topLevelItemCount()));
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            selected[static_cast<std::size_t>(i)] = m_list->topLevelItem(i)->isSelected();
        m_presenter.SelectionChanged(selected);
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { m_presenter.PlayClicked(); });
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // The presenter goes first because the direction is read back from its track list
        // afterwards. For the Track column no arrow is set here.
        m_presenter.ColumnClicked(column);
        if (column != static_cast<int>(SortColumn::Track))
            m_list->header()->setSortIndicator(column, m_presenter.Tracks().SortedDescending() ? Qt::DescendingOrder
                                                                                               : Qt::AscendingOrder);
    });
    m_list->installEventFilter(this);

    // As a child of the viewport the note floats over the rows outside any layout, which is why
    // PlaceNote has to position it by hand. A label has no click signal, so its clicks come
    // through eventFilter.
    m_note = new QLabel(m_list->viewport());
    m_note->setObjectName(QStringLiteral("lbl_Note"));
    m_note->setStyleSheet(QStringLiteral("color: #808080; text-decoration: underline;"));
    m_note->setCursor(Qt::PointingHandCursor);
    m_note->installEventFilter(this);

    auto* bottom = new QHBoxLayout();
    m_gauge = new QProgressBar(project);
    m_gauge->setObjectName(QStringLiteral("prg_Data"));
    m_gauge->setRange(0, 100);
    m_gauge->setCursor(Qt::PointingHandCursor);
    m_gauge->installEventFilter(this);
    bottom->addWidget(m_gauge, 2);
    m_total = new QLabel(project);
    m_total->setObjectName(QStringLiteral("lbl_Total"));
    bottom->addWidget(m_total);
    m_free = new QLabel(project);
    m_free->setObjectName(QStringLiteral("lbl_Free"));
    bottom->addWidget(m_free);
    m_disc = new QComboBox(project);
    m_disc->setObjectName(QStringLiteral("cb_Disc"));
    bottom->addWidget(m_disc);
    m_current = new QLabel(project);
    m_current->setObjectName(QStringLiteral("lbl_Current"));
    bottom->addWidget(m_current, 1);
    layout->addLayout(bottom);
    connect(m_disc, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            m_presenter.DiscChanged(index);
    });
    return project;
}

void QtSelvaroWindow::BuildToolbar()
{
    const RecorderBar bar = AddRecorderBar(*this, m_presenter, "pnl_Toolbar", 220, true);
    m_toolbar = bar.toolbar;
    m_drive = bar.drive;
    m_speed = bar.speed;
}

// Handles events of the three widgets that BuildProjectPanel registered: the list, the note and
// the gauge. Returning true ends the event here; whatever is not consumed goes on to QMainWindow.
bool QtSelvaroWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_note) {
            m_presenter.AddTracksClicked();
            return true;
        }
        if (watched == m_gauge) {
            m_presenter.GaugeClicked();
            return true;
        }
    }
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_presenter.PlayClicked();
            return true;
        }
    }
    if (watched == m_list && event->type() == QEvent::Resize)
        PlaceNote();
    return QMainWindow::eventFilter(watched, event);
}

void QtSelvaroWindow::PlaceNote()
{
    // The label first takes the size of its present text, because the centring uses it. A 600 by
    // 400 viewport and a 160 by 20 note give 220 and 190.
    m_note->adjustSize();
    const QSize area = m_list->viewport()->size();
    m_note->move((area.width() - m_note->width()) / 2, (area.height() - m_note->height()) / 2);
}

void QtSelvaroWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    PlaceNote();
}

void QtSelvaroWindow::FirstShown()
{
    m_presenter.Shown();
    PlaceNote();
}

void QtSelvaroWindow::WindowClosing()
{
    SelvaroWindow state;
    TakeGeometry(*this, m_list, state);
    m_presenter.Closing(state);
}

void QtSelvaroWindow::SetDriveItems(const std::vector<std::string>& items, int selected)
{
    m_filling = true;
    FillComboBox(*m_drive, items, selected);
    m_filling = false;
}

void QtSelvaroWindow::SetSpeedItems(const std::vector<std::string>& items, int selected)
{
    m_filling = true;
    FillComboBox(*m_speed, items, selected);
    m_filling = false;
}

void QtSelvaroWindow::SetDiscItems(const std::vector<std::string>& items, int selected)
{
    // Refilling changes the current index, and the handler in BuildProjectPanel skips that while
    // the flag is up. Otherwise the presenter would get its own update back as DiscChanged.
    m_filling = true;
    FillComboBox(*m_disc, items, selected);
    m_filling = false;
}

// Rebuilds the list from scratch, so item pointers from before the call are invalid afterwards.
// The selection comes from the rows, not from what was selected on screen.
void QtSelvaroWindow::SetRows(const std::vector<TrackRow>& rows)
{
    m_filling = true;
    m_list->clear();
    for (const TrackRow& row : rows) {
        auto* item =
            new QTreeWidgetItem(m_list, {Q(row.fileName), Q(row.display), Q(row.lengthText), Q(row.sourcePath)});
        item->setSelected(row.selected);
    }
    m_filling = false;
}

void QtSelvaroWindow::SetGauge(const GaugeDisplay& gauge)
{
    // QProgressBar ignores a value outside the 0 to 100 range set at creation and stays at the old
    // one.
    m_gauge->setValue(gauge.percent);
    m_gauge->setToolTip(Q(gauge.hint));
    // The low byte is red, the next green, the third blue: 0x0080FF gives 255, 128, 0, which
    // name() writes as #ff8000 for the style sheet.
    const QColor color(static_cast<int>(gauge.color & 0xFF), static_cast<int>((gauge.color >> 8) & 0xFF),
                       static_cast<int>((gauge.color >> 16) & 0xFF));
    m_gauge->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: %1; }").arg(color.name()));
    m_total->setText(Q(gauge.total));
    m_free->setText(Q(gauge.free));
}

void QtSelvaroWindow::SetNoteVisible(bool visible)
{
    m_note->setVisible(visible);
    PlaceNote();
}

void QtSelvaroWindow::SetSelectionSummary(const std::string& text)
{
    m_current->setText(Q(text));
}

void QtSelvaroWindow::SetCommandEnabled(const std::string& name, bool enabled)
{
    // A name that no action carries is passed over silently.
    if (auto* action = findChild<QAction*>(Q(name)))
        action->setEnabled(enabled);
}

void QtSelvaroWindow::ApplyWindowSettings(const SelvaroWindow& window)
{
    // The size is applied before maximizing, so the window has this size to return to. columns
    // must hold at least four widths, one per list column.
    ResizeWithinScreen(*this, window.width, window.height);
    for (int i = 0; i < 4; ++i)
        m_list->setColumnWidth(i, window.columns[i]);
    if (window.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void QtSelvaroWindow::ShowProcessPanel(bool shown)
{
    ShowRunPage(*this, *m_pages, *m_toolbar, shown);
}

IRunPanelView& QtSelvaroWindow::RunPanelView()
{
    return *m_panel;
}

} // namespace Selvaro
