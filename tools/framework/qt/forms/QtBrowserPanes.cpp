/*
 * Builds the tree, list, status line and loading panel of a browser window and connects them to
 * the presenter's handlers. User actions go out through BrowserPaneHandlers; the presenter answers
 * with the Set and Select methods, which refill or move the widgets. Those changes make Qt emit
 * the same signals as a user would, so m_filling is raised around them to keep them from being
 * reported back. Rows of the list match the presenter's entries by index, and tree folders are
 * named by their captions below the root.
 */
#include "tools/framework/qt/forms/QtBrowserPanes.h"

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>

#include "tools/framework/qt/forms/QtFileIcons.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

namespace Quorvex {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Tracks and sessions are not files with a name of their own to look up, so a fixed file name
// picks their icon.
QIcon IconOfEntry(const SessionEntry& entry, const QStyle* style)
{
    switch (entry.icon) {
    case EntryIcon::Folder: return IconForName({}, true, style);
    case EntryIcon::Track: return IconForName(QStringLiteral("track.wav"), false, style);
    case EntryIcon::Session: return IconForName(QStringLiteral("session.iso"), false, style);
    default: return IconForName(Q(entry.caption), false, style);
    }
}

} // namespace

NumberFormat LocaleNumberFormat()
{
    // The locale's separators are wrapped in QString first, which accepts them as a single
    // character or as a string.
    NumberFormat format;
    const QLocale locale;
    format.thousands = QString(locale.groupSeparator()).toStdString();
    format.decimal = QString(locale.decimalPoint()).toStdString();
    return format;
}

QToolBar* BuildBrowserFrame(QMainWindow& window, const ActionTable& actions, const char* toolbarName, int iconSize)
{
    window.setObjectName(QStringLiteral("frm_Main"));
    window.setMinimumSize(408, 320);
    window.resize(872, 634);
    QToolBar* toolbar = window.addToolBar(QStringLiteral("Toolbar"));
    toolbar->setObjectName(QString::fromLatin1(toolbarName));
    toolbar->setMovable(false);
    toolbar->setIconSize(QSize(iconSize, iconSize));
    BuildActions(window, toolbar, actions);
    return toolbar;
}

FileTypeNamer DesktopFileTypes()
{
    return [](const std::string& name, bool folder) { return TypeNameFor(Q(name), folder).toStdString(); };
}

void SetActionEnabled(QWidget& window, const std::string& name, bool enabled)
{
    if (auto* action = window.findChild<QAction*>(Q(name)))
        action->setEnabled(enabled);
}

bool ActionEnabled(const QWidget& window, const std::string& name)
{
    const auto* action = window.findChild<QAction*>(Q(name));
    return action && action->isEnabled();
}

// The window is the parent, so Qt deletes the panes with it and the reference to the window stays
// valid for their life.
QtBrowserPanes::QtBrowserPanes(QMainWindow& window, BrowserPaneHandlers handlers)
    : QObject(&window), m_window(window), m_handlers(std::move(handlers))
{
    m_splitter = new QSplitter(&window);
    m_tree = new QTreeWidget(m_splitter);
    m_tree->setObjectName(QStringLiteral("tv_Content"));
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(19);
    m_list = new QTreeWidget(m_splitter);
    m_list->setObjectName(QStringLiteral("lw_Files"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setColumnCount(4);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Return, Backspace and focus changes have no signal used here, so eventFilter catches them on
    // both widgets.
    m_list->installEventFilter(this);
    m_tree->installEventFilter(this);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_list);
    // Extra width goes to the list when the window grows. The two sizes add up to 872, the width
    // that BuildBrowserFrame gives the window, and 180 is also the starting value of m_treeWidth.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({180, 692});
    window.setCentralWidget(m_splitter);
    const int widths[] = {300, 100, 150, 120};
    for (int i = 0; i < 4; ++i)
        m_list->setColumnWidth(i, widths[i]);

    m_status = new QLabel(&window);
    m_status->setObjectName(QStringLiteral("lbl_Status"));
    m_totals = new QLabel(&window);
    m_totals->setObjectName(QStringLiteral("lbl_Selected"));
    m_totals->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    window.statusBar()->addWidget(m_status, 1);
    window.statusBar()->addPermanentWidget(m_totals);
    // A frameless window of its own rather than a part of the layout, so ShowLoading places it in
    // screen coordinates.
    m_loading = new QLabel(&window, Qt::Tool | Qt::FramelessWindowHint);
    m_loading->setObjectName(QStringLiteral("pnl_Scan"));
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setFixedSize(350, 64);
    m_loading->setAutoFillBackground(true);
    m_loading->hide();

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The item is null when the tree loses its current item, for example when it is emptied.
        if (!m_filling && item && m_handlers.treeChanged)
            m_handlers.treeChanged(PathOf(item));
    });
    // Qt only tells that the selection changed, so the rows are compared with the entries' own
    // flags and the differences reported. Moving the selection from row 1 to row 2 gives (1,
    // false) and (2, true). This relies on the presenter updating its flags, or the same
    // difference is reported again next time.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_filling || !m_handlers.entries || !m_handlers.selectionChanged)
            return;
        const auto& entries = m_handlers.entries();
        // Both limits are needed, as the list and the entries may differ in length for a moment.
        for (int i = 0; i < m_list->topLevelItemCount() && i < static_cast<int>(entries.size()); ++i) {
            const bool selected = m_list->topLevelItem(i)->isSelected();
            if (selected != entries[static_cast<std::size_t>(i)].selected)
                m_handlers.selectionChanged(i, selected);
        }
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_handlers.activated)
            m_handlers.activated();
    });
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (m_handlers.columnClicked)
            m_handlers.columnClicked(column);
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The point is relative to the viewport, not to the whole widget with its header, so it is
        // mapped from there.
        if (m_handlers.popup)
            m_handlers.popup(m_list->viewport()->mapToGlobal(at));
    });
}

// Climbs from the item to its root, whose caption is left out: B inside A gives {"A", "B"} and a
// root gives an empty path. SelectTreeNode reads paths in the same form.
std::vector<std::string> QtBrowserPanes::PathOf(QTreeWidgetItem* item) const
{
    std::vector<std::string> path;
    for (; item && item->parent(); item = item->parent())
        path.insert(path.begin(), item->text(0).toStdString());
    return path;
}

bool QtBrowserPanes::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_handlers.activated) {
            m_handlers.activated();
            // Returning true keeps the key from the list's own handling. Without a handler the key
            // goes on to the list as usual.
            return true;
        }
        if (key == Qt::Key_Backspace && m_handlers.backspace) {
            m_handlers.backspace();
            return true;
        }
    }
    // Focus changes are only reported and then passed on, since the widgets still need them.
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_tree && m_handlers.treeEntered)
            m_handlers.treeEntered();
        else if (watched == m_list && m_handlers.listEntered)
            m_handlers.listEntered();
    }
    return QObject::eventFilter(watched, event);
}

void QtBrowserPanes::SetTreeVisible(bool visible)
{
    // The width is taken before hiding, as the splitter gives a hidden pane no width. A pane
    // dragged shut has width 0 and leaves the remembered value alone. WindowState uses that value
    // while the tree is hidden.
    if (!visible && !m_tree->isHidden() && m_splitter->sizes().value(0, 0) > 0)
        m_treeWidth = m_splitter->sizes().value(0);
    m_tree->setVisible(visible);
}

void QtBrowserPanes::SetHeaderTexts(const FormServices& services)
{
    // The order must match the texts that SetEntries gives each row.
    m_list->setHeaderLabels({Q(services.Translate("Captions2", "DataColumn1", "Name")),
                             Q(services.Translate("Captions2", "DataColumn2", "Size")),
                             Q(services.Translate("Captions2", "DataColumn3", "Type")),
                             Q(services.Translate("Captions2", "DataColumn4", "Modified"))});
    m_list->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
}

void QtBrowserPanes::SetTree(const std::vector<FolderNode>& roots, const QIcon& rootIcon)
{
    // Clearing the tree and making a root current both change the current item, which would
    // otherwise call treeChanged.
    m_filling = true;
    m_tree->clear();
    const QIcon folder = IconForName({}, true, m_window.style());
    // Held in a std::function so that the lambda can call itself for the folders below each child.
    const std::function<void(QTreeWidgetItem*, const FolderNode&)> add = [&](QTreeWidgetItem* parent,
                                                                             const FolderNode& node) {
        for (const FolderNode& child : node.children) {
            auto* item = new QTreeWidgetItem(parent, {Q(child.caption)});
            item->setIcon(0, folder);
            add(item, child);
        }
    };
    for (const FolderNode& root : roots) {
        auto* item = new QTreeWidgetItem(m_tree, {Q(root.caption)});
        item->setIcon(0, rootIcon);
        add(item, root);
        m_tree->setCurrentItem(item);
    }
    m_filling = false;
}

void QtBrowserPanes::SelectTreeNode(const std::vector<std::string>& path)
{
    // Follows the captions down from the first root, taking the first child that matches; an empty
    // path selects the root itself. Once a caption is not found, item stays null for the rest of
    // the path and the selection is left as it was.
    QTreeWidgetItem* item = m_tree->topLevelItem(0);
    for (const std::string& caption : path) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; item && i < item->childCount() && !next; ++i)
            if (item->child(i)->text(0) == Q(caption))
                next = item->child(i);
        item = next;
    }
    if (!item)
        return;
    m_filling = true;
    m_tree->setCurrentItem(item);
    item->setExpanded(true);
    m_tree->scrollToItem(item);
    m_filling = false;
}

void QtBrowserPanes::SetEntries(const std::vector<SessionEntry>& entries)
{
    m_filling = true;
    // Holds back painting until the rows and their selection are in place, so the user does not
    // see the list being rebuilt.
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    for (const SessionEntry& entry : entries) {
        auto* item = new QTreeWidgetItem(
            {Q(entry.caption), Q(entry.columns[ecSizeText]), Q(entry.columns[ecType]), Q(entry.columns[ecDate])});
        item->setIcon(0, IconOfEntry(entry, m_window.style()));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        items.push_back(item);
    }
    m_list->addTopLevelItems(items);
    // The selection is set only now because an item has no selection state before it belongs to a
    // tree widget.
    for (std::size_t i = 0; i < entries.size(); ++i)
        items[static_cast<int>(i)]->setSelected(entries[i].selected);
    m_list->setUpdatesEnabled(true);
    m_filling = false;
}

void QtBrowserPanes::SetCurrentEntry(int index)
{
    // An index outside the list gives a null item and changes nothing.
    if (QTreeWidgetItem* item = m_list->topLevelItem(index)) {
        m_filling = true;
        // NoUpdate moves the current row without touching the selection, which would otherwise
        // stop matching the entries' flags.
        m_list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        m_list->scrollToItem(item);
        m_filling = false;
    }
}

void QtBrowserPanes::SetStatus(const std::string& text)
{
    m_status->setText(Q(text));
}

void QtBrowserPanes::SetTotals(const std::string& text)
{
    m_totals->setText(Q(text));
}

void QtBrowserPanes::SetSortArrow(int column, bool descending)
{
    // Only draws the arrow. The rows keep the order of SetEntries, on which the index passed to
    // selectionChanged depends.
    m_list->header()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void QtBrowserPanes::ShowLoading(const std::string& text, bool shown)
{
    // A disabled window takes no clicks or keys while the panel is up.
    m_window.setEnabled(!shown);
    if (!shown) {
        m_loading->hide();
        return;
    }
    m_loading->setText(Q(text));
    // Half of the panel's fixed 350 by 64 centres it: a window centred on (500, 400) puts its
    // corner at (325, 368). Changing the fixed size means changing this too.
    m_loading->move(m_window.geometry().center() - QPoint(175, 32));
    m_loading->show();
}

void QtBrowserPanes::SetBusy(bool busy)
{
    // Qt keeps override cursors on a stack, so each call with true needs one with false.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtBrowserPanes::ApplyWindowSettings(const BrowserWindowSettings& settings)
{
    // A size that was not saved keeps its present value. The resize comes before the splitter,
    // whose sizes are worked out from the new window width.
    if (settings.width || settings.height)
        ResizeWithinScreen(m_window, settings.width.value_or(m_window.width()),
                           settings.height.value_or(m_window.height()));
    if (settings.treeWidth)
        m_treeWidth = *settings.treeWidth;
    // The list gets the rest but at least 100: a tree of 200 in a window of 872 leaves 672, and in
    // one of 250 leaves 100 instead of 50.
    if (settings.treeWidth)
        m_splitter->setSizes({*settings.treeWidth, std::max(100, m_window.width() - *settings.treeWidth)});
    for (int i = 0; i < 4; ++i)
        if (settings.columns[static_cast<std::size_t>(i)])
            m_list->setColumnWidth(i, *settings.columns[static_cast<std::size_t>(i)]);
    // Comes last, so the normal size is already set when the window is maximized.
    if (settings.maximized)
        m_window.setWindowState(m_window.windowState() | Qt::WindowMaximized);
}

BrowserWindowState QtBrowserPanes::WindowState() const
{
    BrowserWindowState state;
    state.maximized = m_window.isMaximized();
    const QSize size = SavedSize(m_window);
    state.height = size.height();
    state.width = size.width();
    // A hidden tree reports the width kept by SetTreeVisible or the settings, so it is saved with
    // a usable width.
    state.treeWidth = m_tree->isHidden() ? m_treeWidth : m_splitter->sizes().value(0, m_treeWidth);
    for (int i = 0; i < 4; ++i)
        state.columns[static_cast<std::size_t>(i)] = m_list->columnWidth(i);
    return state;
}

} // namespace Quorvex
